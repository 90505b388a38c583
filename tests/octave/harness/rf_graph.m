function [EDGES, NODES, PARENTS] = rf_graph (n, pairs, cols)
  % N singleton regions (size 1, rank 0, every range 1..1, features 0) and
  % one edge row {first id, second id, weight 0, ...} per row of PAIRS. Every
  % array has data of its own, so the plug-ins may write into it.
  if nargin < 3
    cols = 13;
  end
  NODES = zeros (n, cols);
  NODES(:, 2) = 1;
  NODES(:, 8:13) = 1;
  PARENTS = rf_own ((1:n)');
  EDGES = zeros (rows (pairs), max (3, columns (pairs)));
  EDGES(:, 1:columns (pairs)) = pairs;
  EDGES = rf_own (EDGES);
end

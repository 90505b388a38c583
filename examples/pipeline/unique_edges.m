function [EDGES, row, apart] = unique_edges(a, b, n)
% UNIQUE_EDGES  One EDGES row (weight 0) for every pair of distinct node ids
%   that occurs among the pairs (A(k), B(k)), whichever way round; N is the
%   largest id. Rows come sorted by their smaller id, then by the larger.
%   APART marks the pairs of distinct ids, and ROW gives the EDGES row of
%   each of them, in their order: what sums over the pairs need.
apart = a ~= b;
low = min(a(apart), b(apart));
high = max(a(apart), b(apart));
if nargout > 1
  [key, ~, row] = unique(low * (n + 1) + high);
  row = reshape(row, [], 1);
else
  key = unique(low * (n + 1) + high);
end
key = reshape(key, [], 1);                % a column also when empty
low = floor(key / (n + 1));
EDGES = [low, key - low * (n + 1), zeros(numel(key), 1)];
end

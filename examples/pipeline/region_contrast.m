function [EDGES, edge_sums, inner_sums] = region_contrast(EDGES, edge_sums, inner_sums, root, n)
% REGION_CONTRAST  The edges and contrast sums of boundary_contrast after
%   unions: ROOT(k) is the root of node k (ids 1 to N). EDGES comes back as
%   unique_edges gives it (one row per pair of roots, weight 0, sorted), with
%   EDGE_SUMS summed over the rows it replaces; the sums of an edge whose
%   two regions united, and the inner sums of every merged node, go to the
%   root's INNER_SUMS.
a = root(EDGES(:, 1));
b = root(EDGES(:, 2));
within = a == b;
moved = [accumarray(root(:), inner_sums(:, 1), [n 1]), accumarray(root(:), inner_sums(:, 2), [n 1])];
inner_sums = moved + [accumarray(a(within), edge_sums(within, 1), [n 1]), ...
                      accumarray(a(within), edge_sums(within, 2), [n 1])];
low = min(a(~within), b(~within));
high = max(a(~within), b(~within));
[key, ~, row] = unique(low * (n + 1) + high);
key = reshape(key, [], 1);
row = reshape(row, [], 1);
low = floor(key / (n + 1));
EDGES = [low, key - low * (n + 1), zeros(numel(key), 1)];
edge_sums = [accumarray(row, edge_sums(~within, 1), [numel(key) 1]), ...
             accumarray(row, edge_sums(~within, 2), [numel(key) 1])];
end

function [EDGES, edge_sums, inner_sums] = region_contrast(EDGES, edge_sums, inner_sums, root, n)
% REGION_CONTRAST  The edges and contrast sums of boundary_contrast after
%   unions: ROOT(k) is the root of node k (ids 1 to N). EDGES comes back as
%   unique_edges gives it (one row per pair of roots, weight 0, sorted), with
%   EDGE_SUMS summed over the rows it replaces; the sums of an edge whose
%   two regions united, and the inner sums of every merged node, go to the
%   root's INNER_SUMS.
a = root(EDGES(:, 1));
b = root(EDGES(:, 2));
[EDGES, row, apart] = unique_edges(a, b, n);
within = ~apart;
moved = [accumarray(root(:), inner_sums(:, 1), [n 1]), accumarray(root(:), inner_sums(:, 2), [n 1])];
inner_sums = moved + [accumarray(a(within), edge_sums(within, 1), [n 1]), ...
                      accumarray(a(within), edge_sums(within, 2), [n 1])];
edge_sums = [accumarray(row, edge_sums(apart, 1), [size(EDGES, 1) 1]), ...
             accumarray(row, edge_sums(apart, 2), [size(EDGES, 1) 1])];
end

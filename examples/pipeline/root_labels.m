function [labels, count, roots, root] = root_labels(NODESPARENTS)
% ROOT_LABELS  The region of every node of a union-find forest.
%   LABELS(k) numbers the root of node k from 1 to COUNT, in the order of the
%   roots' ids; ROOTS lists those ids and ROOT(k) is the id of node k's root.
%   The plug-ins shorten paths only at the nodes they look up, so parents
%   are followed here, for every node at once, until nothing moves.
root = NODESPARENTS(:) + 0;          % data of its own, never shared
next = root(root);
while any(next ~= root)
  root = next;
  next = root(root);
end
n = numel(root);
is_root = root == (1:n)';
roots = find(is_root);
count = numel(roots);
number = zeros(n, 1);
number(roots) = 1:count;
labels = number(root);
end

function [small, count] = crumb_regions(NODES, NODESPARENTS, min_voxels, short)
% CRUMB_REGIONS  Which rows of NODES are roots of fewer than MIN_VOXELS
%   voxels in all that last fewer than SHORT frames (NODES columns 2, 8 and
%   9), as a logical column; COUNT is the number of roots.
[~, count, roots] = root_labels(NODESPARENTS);
small = false(size(NODES, 1), 1);
small(roots) = NODES(roots, 2) < min_voxels & NODES(roots, 9) - NODES(roots, 8) + 1 < short;
end

function [labels, count, extents] = supervoxels(features, p)
% SUPERVOXELS  The finest level of the hierarchy: voxels merged into regions.
%   FEATURES is height x width x frames x channels (Lab colour / 100 per
%   voxel, already smoothed); P holds SCALE and the parameters of
%   merge_by_means (see segmentation_defaults).
%   LABELS   height x width x frames, the region of every voxel, 1 to COUNT
%   EXTENTS  COUNT x 7: size, timeMin, timeMax, span1Min, span1Max,
%            span2Min, span2Max of each region
%
%   fuseAlikeRegions walks the 6-connected voxel graph (build_voxel_graph;
%   voxel_regions forms it in pieces and walks it level of weight by level,
%   for the same unions in a fraction of the memory) lightest edge first
%   and unites two regions while their colour distance stays within each
%   one's internal difference plus SCALE over its mean frame area. A small
%   SCALE keeps these fragments inside object boundaries; merge_by_means
%   then grows them by their mean colours and absorbs the ones too small.
C = size(features, 4);
[labels, count, extents] = voxel_regions(features, p.SCALE, true, [], ...
    optional_parameter(p, 'MAX_SUPERVOXEL_SHARE', 0), optional_parameter(p, 'TIME_WEIGHT', 1));
[labels, count, extents] = merge_by_means(labels, count, extents, ...
    reshape(features, [], C), p);
end

function [EDGES, NODES, NODESPARENTS, HIST_COLUMNS] = ...
    build_region_graph(labels, count, extents, video, flow, p)
% BUILD_REGION_GRAPH  The region graph of a labelled video, ready to weight.
%   LABELS   height x width x frames, regions numbered 1 to COUNT
%   EXTENTS  COUNT x 7: size, timeMin, timeMax, span1Min, span1Max, span2Min,
%            span2Max of each region (the merging has kept them up to date)
%   VIDEO    height x width x 3 x frames, RGB doubles in [0, 1]
%   FLOW     its motion, from video_flow ([] without flow histograms)
%   P        BINS, FLOW_DIRECTIONS, TEXTURE_DIRECTIONS and the thresholds that go with
%            them (see segmentation_defaults and voxel_histogram_bins)
%   NODES carries one normalised histogram per feature in its feature
%   columns: L*, a*, b*, then optical flow and texture when their directions are
%   not 0. They are counted frame by frame with scatterAdd; a union then
%   averages two of them by size, which is the histogram of the united
%   region. HIST_COLUMNS names the columns of each histogram for scoreLinks,
%   which combines them. EDGES joins every pair of regions that touch along
%   y, x or t, once.
[H, W, T] = size(labels);
sizes = histogram_sizes(p);
ends = 13 + cumsum(sizes);
HIST_COLUMNS = [ends - sizes + 1; ends]';
NODES = zeros(count, ends(end));
NODES(:, [2 8:13]) = extents;
for t = 1:T
  [bins, counts] = voxel_histogram_bins(video, flow, t, p);
  lab = reshape(labels(:, :, t), [], 1);
  for k = 1:numel(sizes)
    % Column-major position of (region, histogram column) in NODES.
    scatterAdd(NODES, (HIST_COLUMNS(k, 1) + bins(:, k) - 2) * count + lab, counts(:, k));
  end
end
NODES(:, 14:end) = bsxfun(@rdivide, NODES(:, 14:end), NODES(:, 2));
EDGES = region_neighbours(labels, count);
NODESPARENTS = (1:count)';
end

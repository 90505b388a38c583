function [EDGES, NODES, NODESPARENTS, HIST_COLUMNS] = ...
    build_region_graph(labels, count, extents, colour, bins, ranges)
% BUILD_REGION_GRAPH  The region graph of a labelled video, ready to weight.
%   LABELS   height x width x frames, regions numbered 1 to COUNT
%   EXTENTS  COUNT x 7: size, timeMin, timeMax, span1Min, span1Max, span2Min,
%            span2Max of each region (the merging has kept them up to date)
%   COLOUR   one row per voxel (in the order of LABELS), one column per channel
%   BINS     histogram bins per channel; RANGES one [low high] row per channel
%   NODES carries one normalised histogram per channel in its feature
%   columns, counted with scatterAdd; a union then averages two of them by
%   size, which is the histogram of the united region. HIST_COLUMNS names
%   the columns of each histogram for scoreLinks. EDGES joins every pair of
%   regions that touch along y, x or t, once.
n = numel(labels);
channels = size(colour, 2);
NODES = zeros(count, 13 + channels * bins);
NODES(:, [2 8:13]) = extents;
HIST_COLUMNS = zeros(channels, 2);
lab = labels(:);
for c = 1:channels
  first = 14 + (c - 1) * bins;
  HIST_COLUMNS(c, :) = [first, first + bins - 1];
  span = ranges(c, 2) - ranges(c, 1);
  bin = floor((colour(:, c) - ranges(c, 1)) / span * bins) + 1;
  bin = min(bins, max(1, bin));
  % Column-major position of (region, histogram column) in NODES.
  scatterAdd(NODES, (first + bin - 2) * count + lab, ones(n, 1));
end
hist = 14:size(NODES, 2);
NODES(:, hist) = bsxfun(@rdivide, NODES(:, hist), NODES(:, 2));

[H, W, T] = size(labels);
a = [reshape(labels(1:H - 1, :, :), [], 1); reshape(labels(:, 1:W - 1, :), [], 1); ...
     reshape(labels(:, :, 1:T - 1), [], 1)];
b = [reshape(labels(2:H, :, :), [], 1); reshape(labels(:, 2:W, :), [], 1); ...
     reshape(labels(:, :, 2:T), [], 1)];
EDGES = unique_edges(a, b, count);
NODESPARENTS = zeros(count, 1);
NODESPARENTS(:) = 1:count;
end

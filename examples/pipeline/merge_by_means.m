function [labels, count, extents] = merge_by_means(labels, count, extents, values, p)
% MERGE_BY_MEANS  Fragments of a video grown into supervoxels by the
%   distance of their mean VALUES (one row per voxel), then the regions
%   below the minimums of P absorbed.
%   LABELS height x width x frames numbers the regions 1 to COUNT; EXTENTS is
%   COUNT x 7 (size and the six ranges), as the results are.
%   Each region's mean rides along in NODES, where a union averages it by
%   size, and every walk weighs the edges anew by the distance of the two
%   means, lightest first. A single voxel edge across a faint boundary no
%   longer joins two regions: their means must be close.
%   Growing: up to GROW_ROUNDS walks of fuseAlikeRegions with GROW_SCALE
%   over the lightest edge of each region, each walk starting from an
%   internal difference of 0: the threshold of a region is GROW_SCALE over
%   its mean frame area, and a large region cannot chain its way across a
%   boundary.
%   Absorbing: fuseMinorRegions with MIN_MEAN_SIZE, MIN_SPAN and
%   MIN_DURATION, for up to CLEANUP_ROUNDS walks: a region too small, too
%   narrow or too short joins the neighbour of the closest mean. Then, with
%   MIN_RELATIVE_SIZE, so does a region of few voxels in all that lasts
%   less than SHORT_SHARE of the frames.
[H, W, T] = size(labels);
C = size(values, 2);
NODES = zeros(count, 13 + C);
NODES(:, [2 8:13]) = extents;
for c = 1:C
  scatterAdd(NODES, (12 + c) * count + labels(:), values(:, c));
end
NODES(:, 14:end) = bsxfun(@rdivide, NODES(:, 14:end), NODES(:, 2));
EDGES = region_neighbours(labels, count);
NODESPARENTS = (1:count)';
for round = 1:p.GROW_ROUNDS
  NODES(:, 1) = 0;
  EDGES = weigh_by_means(EDGES, NODES);
  offered = lightest_edges(EDGES, count);
  before = root_labels(NODESPARENTS);
  fuseAlikeRegions(offered, NODES, NODESPARENTS, p.GROW_SCALE, 0, false);
  if isequal(root_labels(NODESPARENTS), before)
    break;
  end
  EDGES = current_edges(EDGES, NODESPARENTS, count);
end
for round = 1:p.CLEANUP_ROUNDS
  before = root_labels(NODESPARENTS);
  EDGES = weigh_by_means(EDGES, NODES);
  fuseMinorRegions(EDGES, NODES, NODESPARENTS, p.MIN_MEAN_SIZE, p.MIN_SPAN, ...
                   p.MIN_SPAN, p.MIN_DURATION, 0);
  if isequal(root_labels(NODESPARENTS), before)
    break;
  end
  EDGES = current_edges(EDGES, NODESPARENTS, count);
end
if isfield(p, 'MIN_RELATIVE_SIZE') && p.MIN_RELATIVE_SIZE > 0
  % A crumb that lasts a few frames passes the minimum per frame, yet it
  % counts as a region like any other and explains next to nothing: regions
  % of fewer voxels than MIN_RELATIVE_SIZE of the mean region that last
  % less than SHORT_SHARE of the frames join the neighbour of the closest
  % mean.
  short = optional_parameter(p, 'SHORT_SHARE', Inf) * T;
  [~, merged] = root_labels(NODESPARENTS);
  min_voxels = p.MIN_RELATIVE_SIZE * H * W * T / merged;
  for round = 1:p.CLEANUP_ROUNDS
    small = crumb_regions(NODES, NODESPARENTS, min_voxels, short);
    if isempty(EDGES) || ~any(small(EDGES(:, 1)) | small(EDGES(:, 2)))
      break;
    end
    EDGES = weigh_by_means(EDGES, NODES);
    fuseQuotaRegions(lightest_edges(EDGES, count, small), NODES, NODESPARENTS, Inf, 0);
    EDGES = current_edges(EDGES, NODESPARENTS, count);
  end
end
[number, count, roots] = root_labels(NODESPARENTS);
extents = NODES(roots, [2 8:13]);
labels = reshape(number(labels), H, W, T);
end

function EDGES = weigh_by_means(EDGES, NODES)
EDGES(:, 3) = sqrt(sum((NODES(EDGES(:, 1), 14:end) - NODES(EDGES(:, 2), 14:end)) .^ 2, 2));
[~, order] = sort(EDGES(:, 3));
EDGES = EDGES(order, :);
end

function EDGES = current_edges(EDGES, NODESPARENTS, count)
% The merging leaves rows naming absorbed regions: point them at the roots.
[~, ~, ~, root] = root_labels(NODESPARENTS);
EDGES = unique_edges(root(EDGES(:, 1)), root(EDGES(:, 2)), count);
end

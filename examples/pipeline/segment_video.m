function result = segment_video(video, p, report)
% SEGMENT_VIDEO  Hierarchical segmentation of VIDEO (height x width x 3 x
%   frames, RGB doubles in [0, 1]) with the parameters P (see
%   segmentation_defaults for their meaning; the defaults when P is missing
%   or empty). REPORT(stage, seconds, text), when given, is called after
%   each stage.
%
%   RESULT.levels(k) for k = 1 (the supervoxels) to the coarsest level:
%     labels  height x width x frames, the region of every voxel, 1 to count
%     ids     the same regions as ids that stay with a region while it grows
%             (a merged region keeps the id of the one that survived)
%     count   number of regions
%   RESULT.times(k): the name and the seconds of each stage.
if nargin < 2 || isempty(p)
  p = segmentation_defaults();
end
if nargin < 3
  report = [];
end
[H, W, ~, T] = size(video);
result.levels = struct('labels', {}, 'ids', {}, 'count', {});
result.times = struct('stage', {}, 'seconds', {});

% Voxel level: colour distance of neighbours, merged while it stays within
% each region's internal difference plus SCALE over its mean frame area.
started = tic;
colour = rgb_to_lab(reshape(permute(video, [1 2 4 3]), [], 3));
smoothed = rgb_to_lab(reshape(permute(smooth_frames(video, p.SIGMA), [1 2 4 3]), [], 3));
[EDGES, NODES, NODESPARENTS] = build_voxel_graph(reshape(smoothed, H, W, T, 3) / 100);
clear smoothed;
result = note(result, report, 'voxel graph', started, ...
              sprintf('%d voxels, %d edges sorted by colour distance', size(NODES, 1), size(EDGES, 1)));

started = tic;
fuseAlikeRegions(EDGES, NODES, NODESPARENTS, p.SCALE, 0, false);
[~, count] = root_labels(NODESPARENTS);
result = note(result, report, 'fuseAlikeRegions', started, sprintf('SCALE %g: %d regions', p.SCALE, count));

started = tic;
fuseMinorRegions(EDGES, NODES, NODESPARENTS, p.MIN_MEAN_SIZE, p.MIN_SPAN, ...
                 p.MIN_SPAN, p.MIN_DURATION, 0);
[labels, count, roots] = root_labels(NODESPARENTS);
result = note(result, report, 'fuseMinorRegions', started, sprintf('%d supervoxels', count));
extents = NODES(roots, [2 8:13]);
clear EDGES NODES NODESPARENTS;

% Region levels: one region graph, weighted by histogram distance and merged
% by a fixed fraction per level. NODES and NODESPARENTS go from call to
% call; the merged rows of NODES hold the united regions' histograms.
started = tic;
ranges = [0 100; -64 64; -64 64];
[EDGES, NODES, NODESPARENTS, HIST_COLUMNS] = ...
    build_region_graph(reshape(labels, H, W, T), count, extents, colour, p.BINS, ranges);
result = note(result, report, 'region graph', started, ...
              sprintf('%d regions, %d adjacencies, %d histogram columns', ...
                      count, size(EDGES, 1), size(NODES, 2) - 13));
supervoxel = labels;
result = keep_level(result, supervoxel, supervoxel, count, [H W T]);

for level = 2:p.LEVELS
  merges = floor(p.LEVEL_FRACTION * count);
  if merges < 1 || isempty(EDGES) || count <= p.MIN_REGIONS
    break;
  end
  merges = min(merges, count - p.MIN_REGIONS);
  started = tic;
  scoreLinks(EDGES, NODES, HIST_COLUMNS);
  [~, order] = sort(EDGES(:, 3));
  EDGES = EDGES(order, :);
  fuseQuotaRegions(EDGES, NODES, NODESPARENTS, merges, 0);
  [region_labels, count, ~, root] = root_labels(NODESPARENTS);
  % The rows after the last union still name regions that have since been
  % absorbed: point every row at its roots, and keep each pair once.
  EDGES = unique_edges(root(EDGES(:, 1)), root(EDGES(:, 2)), size(NODES, 1));
  result = keep_level(result, region_labels(supervoxel), root(supervoxel), count, [H W T]);
  result = note(result, report, sprintf('level %d', level), started, ...
                sprintf('scoreLinks, sort, fuseQuotaRegions: %d regions', count));
end

end

function result = keep_level(result, labels, ids, count, shape)
k = numel(result.levels) + 1;
result.levels(k).labels = reshape(labels, shape);
result.levels(k).ids = reshape(ids, shape);
result.levels(k).count = count;
end

function result = note(result, report, stage, started, text)
seconds = toc(started);
result.times(end + 1) = struct('stage', stage, 'seconds', seconds);
if ~isempty(report)
  report(stage, seconds, text);
end
end

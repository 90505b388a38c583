function result = segment_video(video, p, report)
% SEGMENT_VIDEO  Hierarchical segmentation of VIDEO (height x width x 3 x
%   frames, RGB doubles in [0, 1]) with the parameters P (see
%   segmentation_defaults for their meaning; the defaults when P is missing
%   or empty). REPORT(stage, seconds, text), when given, is called after
%   each stage.
%
%   RESULT.levels(k) for k = 1 (the supervoxels) to the coarsest level:
%     labels  height x width x frames uint32, the region of every voxel, 1 to count
%     ids     the same regions as ids that stay with a region while it grows
%             (a merged region keeps the id of the one that survived)
%     count   number of regions
%   With P.REGIONS set to a count, the adaptive levels go no lower than it
%   and the coarsest level has exactly that many regions (fuseQuotaRegions
%   from the last adaptive level, lightest histogram distance first).
%   RESULT.times(k): the name and the seconds of each stage.
if nargin < 2 || isempty(p)
  p = segmentation_defaults();
end
if nargin < 3
  report = [];
end
check_arguments(video, p);
[H, W, ~, T] = size(video);
result.levels = struct('labels', {}, 'ids', {}, 'count', {});
result.times = struct('stage', {}, 'seconds', {});

% Voxel level: supervoxels from the colour and the motion of each voxel.
% Motion tells apart what colour alone cannot: an object coloured like the
% ground it moves over.
started = tic;
flow = [];
if p.FLOW_WEIGHT > 0 || p.FLOW_DIRECTIONS > 0
  flow = video_flow(video, p.FLOW_WINDOW);
end
features = voxel_features(video, flow, p);
[labels, count, extents] = supervoxels(features, p);
clear features;
result = note(result, report, 'supervoxels', started, sprintf('SCALE %g: %d supervoxels', p.SCALE, count));

% Region levels: one region graph, weighted by histogram distance and
% merged by fuseAlikeRegions with a SCALE that grows from level to level;
% then each level absorbs its small regions. NODES and NODESPARENTS go from
% call to call; the merged rows of NODES hold the united regions' histograms.
started = tic;
[EDGES, NODES, NODESPARENTS, HIST_COLUMNS] = build_region_graph(labels, count, extents, video, flow, p);
clear flow;
% How the regions differ where they meet, and how long their boundaries are,
% follow the unions when a level is held to either.
limited = isfield(p, 'BOUNDARY_LOSS') && p.BOUNDARY_LOSS > 0;
contrasted = isfield(p, 'CONTRAST_RATIO') && p.CONTRAST_RATIO > 0;
tracked = limited || contrasted;
edge_sums = [];
inner_sums = [];
if tracked
  % The colour differences only when they are used: they cost the most.
  colours = [];
  if contrasted
    colours = video;
  end
  [edge_sums, inner_sums] = boundary_contrast(labels, count, colours, p.SIGMA, EDGES);
  clear colours;
  boundary = sum(edge_sums(:, 2));
end
result = note(result, report, 'region graph', started, ...
              sprintf('%d regions, %d adjacencies, %d histograms', ...
                      count, size(EDGES, 1), size(HIST_COLUMNS, 1)));
supervoxel = labels;
clear labels;
result = keep_level(result, supervoxel, supervoxel, count, [H W T]);
rows = size(NODES, 1);
voxels = H * W * T;
scale = p.REGION_SCALE;
requested = isfield(p, 'REGIONS') && ~isempty(p.REGIONS);
floor_count = p.MIN_REGIONS;
% small regions that last long stay (fish, birds)
short = optional_parameter(p, 'SHORT_SHARE', Inf) * T;
max_levels = p.LEVELS;
if requested
  floor_count = max(p.MIN_REGIONS, p.REGIONS);
  max_levels = p.LEVELS - 1;     % room for the requested level
end
% The graph as it was at the last level kept, for the requested level: a
% level that is not kept has changed NODES and NODESPARENTS in place already.
kept = {};
if requested
  kept = {NODES + 0, NODESPARENTS + 0, EDGES};
end
% The scale grows on through walks that unite nothing (the regions left may
% be too large for it yet); after this many in a row the hierarchy ends.
patience = 8;
idle = 0;
cap = p.MAX_WEIGHT;
while numel(result.levels) < max_levels && count > floor_count && ~isempty(EDGES) && idle < patience
  started = tic;
  % The running node count of every merging call starts at the rows of
  % NODES, not at the regions left: stop it MIN_REGIONS regions from the end.
  stop = rows - (count - floor_count);
  [EDGES, order] = weigh(EDGES, NODES, HIST_COLUMNS);
  sharp = false(size(EDGES, 1), 1);
  if tracked
    edge_sums = edge_sums(order, :);
    if contrasted
      sharp = sharp_edges(EDGES, edge_sums, inner_sums, p.CONTRAST_RATIO);
    end
  end
  if p.REGION_RESET
    NODES(:, 1) = 0;
  end
  % A region of more than MAX_SHARE of the voxels takes in no neighbour by
  % likeness any more: its threshold is -Inf.
  frozen = find(NODES(:, 2) > p.MAX_SHARE * voxels);
  NODES(frozen, 1) = -Inf;
  % Edges above MAX_WEIGHT join regions that hardly share a histogram bin:
  % however large the scale grows, they are not offered.
  % A sharp edge is a boundary in the colour, whatever the histograms say.
  offered = EDGES(EDGES(:, 3) <= cap & ~sharp, :);
  if isempty(offered) && cap < p.MAX_WEIGHT_LIMIT
    % Only heavier edges are left: grown regions share more of their
    % histograms than their parts did, so let the cap rise a step.
    cap = min(cap + p.MAX_WEIGHT_STEP, p.MAX_WEIGHT_LIMIT);
    offered = EDGES(EDGES(:, 3) <= cap & ~sharp, :);
  end
  if isfield(p, 'COST_RATIO') && p.COST_RATIO > 0 && ~isempty(offered)
    % Histograms alone let two large regions of alike spread but apart mean
    % colours unite before pairs that cost far less colour variance: an
    % edge whose union costs more than COST_RATIO times the median union
    % of this walk waits for a later level.
    cost = union_costs(offered, NODES, HIST_COLUMNS);
    offered = offered(cost <= p.COST_RATIO * median(cost), :);
  end
  held = [];
  if isfield(p, 'AREA_WEIGHT') && p.AREA_WEIGHT > 0
    % Two large regions too unlike for their size are not offered, and
    % neither takes in any neighbour in this walk: through a third region
    % the two would unite all the same.
    doubtful = doubtful_edges(offered, NODES, p.AREA_WEIGHT, H * W, ...
                              optional_parameter(p, 'PAIR_AREA_WEIGHT', 0));
    held = unique(reshape(offered(doubtful, 1:2), [], 1));
    before = NODES(held, 1);
    NODES(held, 1) = -Inf;
    offered = offered(~doubtful, :);
  end
  if p.REGION_LIGHTEST
    offered = lightest_edges(offered, rows);
  end
  fuseAlikeRegions(offered, NODES, NODESPARENTS, scale, stop, false);
  if ~isempty(held)
    NODES(held, 1) = before;       % held for this walk only
  end
  scale = scale * p.SCALE_GROWTH;
  [~, merged, ~, root] = root_labels(NODESPARENTS);
  [EDGES, edge_sums, inner_sums] = current_edges(EDGES, edge_sums, inner_sums, root, rows, tracked);
  min_size = p.LEVEL_MIN_SIZE * H * W / merged;
  [EDGES, order] = weigh(EDGES, NODES, HIST_COLUMNS);
  if tracked
    edge_sums = edge_sums(order, :);
  end
  fuseMinorRegions(EDGES, NODES, NODESPARENTS, min_size, p.MIN_SPAN, p.MIN_SPAN, ...
                   p.MIN_DURATION, rows - (merged - floor_count));
  [region_labels, merged, roots, root] = root_labels(NODESPARENTS);
  [EDGES, edge_sums, inner_sums] = current_edges(EDGES, edge_sums, inner_sums, root, rows, tracked);
  if merged == count
    idle = idle + 1;
    continue;
  end
  idle = 0;
  if limited
    % The boundary of an even tiling of the frames into N regions grows as
    % the square root of N. A level whose boundary (pixel pairs across
    % regions) shrinks, in log terms, more than BOUNDARY_LOSS times as fast
    % as its region count has erased long boundaries that held for levels,
    % the outlines of objects: it is not kept. Judged before the small
    % regions go below, whose many unions erase little boundary and would
    % hide such a loss.
    left = sum(edge_sums(:, 2));
    if log(boundary / left) > p.BOUNDARY_LOSS * log(count / merged)
      break;
    end
  end
  if isfield(p, 'LEVEL_MIN_RELATIVE_SIZE') && p.LEVEL_MIN_RELATIVE_SIZE > 0
    [EDGES, edge_sums, inner_sums] = absorb_small(EDGES, edge_sums, inner_sums, NODES, NODESPARENTS, ...
        HIST_COLUMNS, p.LEVEL_MIN_RELATIVE_SIZE * voxels / merged, short, floor_count, tracked);
    [region_labels, merged, roots, root] = root_labels(NODESPARENTS);
  end
  grown = true(rows, 1);
  grown(root(frozen)) = false;
  if any(NODES(roots, 2) > p.MAX_SHARE * voxels & grown(roots))
    break;         % regions have just united into one of that size
  end
  if limited
    boundary = sum(edge_sums(:, 2));
  end
  count = merged;
  result = keep_level(result, region_labels(supervoxel), root(supervoxel), count, [H W T]);
  if requested
    kept = {NODES + 0, NODESPARENTS + 0, EDGES};
  end
  result = note(result, report, sprintf('level %d', numel(result.levels)), started, ...
                sprintf('fuseAlikeRegions, fuseMinorRegions: %d regions', count));
end

if requested && count > p.REGIONS
  started = tic;
  [NODES, NODESPARENTS, EDGES] = kept{:};
  [region_labels, root, count] = quota_level(EDGES, NODES, NODESPARENTS, HIST_COLUMNS, count, p.REGIONS);
  result = keep_level(result, region_labels(supervoxel), root(supervoxel), count, [H W T]);
  result = note(result, report, sprintf('level %d', numel(result.levels)), started, ...
                sprintf('fuseQuotaRegions: %d regions', count));
end
if requested && count ~= p.REGIONS
  warning('segment_video:regions', 'segment_video: %d regions requested, the coarsest level has %d', ...
          p.REGIONS, count);
end

end

function [region_labels, root, count] = quota_level(EDGES, NODES, NODESPARENTS, HIST_COLUMNS, count, target)
% Unite regions lightest edge first until TARGET are left. Each walk unites
% at most half of the regions still to go, over the lightest edge of every
% region, and the graph is reweighed in between: one walk down the whole
% list would unite on the histograms of regions as they were before. Ends
% short of TARGET only where no edge joins the regions left.
rows = size(NODES, 1);
while count > target && ~isempty(EDGES)
  EDGES = weigh(EDGES, NODES, HIST_COLUMNS);
  offered = lightest_edges(EDGES, rows);
  fuseQuotaRegions(offered, NODES, NODESPARENTS, ceil((count - target) / 2), rows - (count - target));
  [~, count, ~, root] = root_labels(NODESPARENTS);
  EDGES = unique_edges(root(EDGES(:, 1)), root(EDGES(:, 2)), rows);
end
[region_labels, ~, ~, root] = root_labels(NODESPARENTS);

end

function [EDGES, edge_sums, inner_sums] = absorb_small(EDGES, edge_sums, inner_sums, NODES, NODESPARENTS, ...
                                                       HIST_COLUMNS, min_voxels, short, floor_count, tracked)
% Regions of fewer than MIN_VOXELS voxels in all that last fewer than SHORT
% frames join the neighbour across their lightest edge. The minimum per
% frame lets a crumb of a few dozen pixels that lasts a frame or two stand;
% on real video and at the coarse levels such crumbs were most of the
% regions of a level (251 of 332) while holding 2 % of its voxels.
rows = size(NODES, 1);
for round = 1:3
  [small, count] = crumb_regions(NODES, NODESPARENTS, min_voxels, short);
  if isempty(EDGES) || count <= floor_count || ~any(small(EDGES(:, 1)) | small(EDGES(:, 2)))
    break;
  end
  [EDGES, order] = weigh(EDGES, NODES, HIST_COLUMNS);
  if tracked
    edge_sums = edge_sums(order, :);
  end
  fuseQuotaRegions(lightest_edges(EDGES, rows, small), NODES, NODESPARENTS, Inf, rows - (count - floor_count));
  [~, ~, ~, root] = root_labels(NODESPARENTS);
  [EDGES, edge_sums, inner_sums] = current_edges(EDGES, edge_sums, inner_sums, root, rows, tracked);
end
end

function check_arguments(video, p)
% Wrong input ends here with a message that names it, rather than deep in
% the colour conversion or the plug-ins. Frame by frame: no temporary of
% the whole clip's size.
if ~isstruct(p) || ~isscalar(p)
  error('segment_video:parameters', 'segment_video: P must be a struct of parameters (segmentation_defaults)');
end
if ~(isa(video, 'double') || isa(video, 'single')) || ~isreal(video)
  error('segment_video:video', ['segment_video: VIDEO must be of class double, RGB in [0, 1] ', ...
                                '(8-bit frames: double(VIDEO) / 255)']);
end
if isempty(video) || ndims(video) > 4 || size(video, 3) ~= 3
  error('segment_video:video', 'segment_video: VIDEO must be height x width x 3 x frames, not %s', ...
        mat2str(size(video)));
end
for t = 1:size(video, 4)
  frame = video(:, :, :, t);
  if ~all(frame(:) >= 0 & frame(:) <= 1)          % NaN fails both
    error('segment_video:video', 'segment_video: VIDEO values must lie in [0, 1] (frame %d does not)', t);
  end
end
end

function result = keep_level(result, labels, ids, count, shape)
k = numel(result.levels) + 1;
% uint32: 8 bytes a voxel a level instead of 16, where the levels of a long
% clip outweigh everything else the pipeline keeps.
result.levels(k).labels = reshape(uint32(labels), shape);
result.levels(k).ids = reshape(uint32(ids), shape);
result.levels(k).count = count;
end

function [EDGES, order] = weigh(EDGES, NODES, HIST_COLUMNS)
% Histogram distances, lightest edge first: the order the merging walks.
scoreLinks(EDGES, NODES, HIST_COLUMNS);
[~, order] = sort(EDGES(:, 3));
EDGES = EDGES(order, :);
end

function [EDGES, edge_sums, inner_sums] = current_edges(EDGES, edge_sums, inner_sums, root, rows, tracked)
% The edges between the roots after unions, with their contrast sums.
if tracked
  [EDGES, edge_sums, inner_sums] = region_contrast(EDGES, edge_sums, inner_sums, root, rows);
else
  EDGES = unique_edges(root(EDGES(:, 1)), root(EDGES(:, 2)), rows);
end
end

function sharp = sharp_edges(EDGES, edge_sums, inner_sums, ratio)
% Edges whose regions differ where they meet by more than RATIO times the
% larger of the two regions' own pixel-to-pixel differences: a boundary,
% however alike the two histograms are. An edge met only across time has
% no pixel pairs and is never sharp.
across = edge_sums(:, 1) ./ max(edge_sums(:, 2), 1);
inner = inner_sums(:, 1) ./ max(inner_sums(:, 2), 1);
sharp = across > ratio * max(inner(EDGES(:, 1)), inner(EDGES(:, 2)));
end

function result = note(result, report, stage, started, text)
seconds = toc(started);
result.times(end + 1) = struct('stage', stage, 'seconds', seconds);
if ~isempty(report)
  report(stage, seconds, text);
end
end

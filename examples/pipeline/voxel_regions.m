function [labels, count, extents] = voxel_regions(features, scale, progress, block)
% VOXEL_REGIONS  fuseAlikeRegions over the voxel graph of build_voxel_graph,
%   with the same result, without ever holding the graph's edges whole.
%   FEATURES is height x width x frames x channels; SCALE is the SCALE of
%   fuseAlikeRegions (MIN_NODES 0, OVERLAP_ONLY false).
%   LABELS   height x width x frames, the region of every voxel, 1 to COUNT
%            (numbered in the order of their roots, as root_labels does)
%   EXTENTS  COUNT x 7: size, timeMin, timeMax, span1Min, span1Max,
%            span2Min, span2Max of each region
%   PROGRESS(text), when given, hears how far the work has got every few
%   seconds ([] for silence; by default it is printed). BLOCK is about the
%   number of edges handed to one call (default 2^20).
%
%   Every voxel is the first voxel of at most three edges, one down, one to
%   the right and one to the next frame, and NODES has three columns (5 to
%   7) that the merging never reads or writes: the weights are formed once,
%   slab by slab of frames, and kept there, and the edges of each level of
%   weight (weight_levels) are counted on the way. The merging then walks
%   the levels lightest first in groups of about 8 BLOCK edges: one pass
%   over the columns collects a group's edges in the order of their first
%   voxel, and a stable sort by level alone puts them in the order of
%   build_voxel_graph (a level larger than a group goes to the merging
%   piece by piece as the pass finds it). The rows of the calls, one after
%   the other, are those of the whole list, and with MIN_NODES 0 no call
%   stops early, so the unions are those of one call on the whole list.
if nargin < 3
  progress = @print_progress;
end
if nargin < 4 || isempty(block)
  block = 2^20;
end
H = size(features, 1);
W = size(features, 2);
T = size(features, 3);
N = H * W * T;
started = tic;
last = 0;

% Weights into NODES(:, 5:7), -1 where a voxel has no such edge (a real
% weight is 0 or more, or NaN); the number of edges of each level on the way.
NODES = zeros(N, 13);
NODES(:, 5:7) = -1;
per_level = zeros(2^18, 1);
for slab = edge_slabs([H W T], block)
  w = slab_weights(features, slab);
  NODES(slab.voxels, 4 + slab.direction) = w;
  w = w(w >= 0 | isnan(w));
  per_level = per_level + accumarray(weight_levels(w) + 1, 1, [2^18, 1]);
  last = tell(progress, started, last, sprintf('edge weights: %d of %d frames in direction %d of 3', ...
                                               slab.frames(end), T, slab.direction));
end
clear w;
groups = level_groups(per_level, 8 * block);
clear per_level;

% The nodes, one voxel each, filled a frame at a time.
NODES(:, 2) = 1;                          % size
NODESPARENTS = zeros(N, 1);
frame = H * W;
rows = repmat((1:H)', W, 1);
cols = reshape(repmat(1:W, H, 1), [], 1);
for t = 1:T
  k = (t - 1) * frame + (1:frame)';
  NODES(k, 8) = t;                        % timeMin
  NODES(k, 9) = t;                        % timeMax
  NODES(k, 10) = rows;                    % span1Min
  NODES(k, 11) = rows;                    % span1Max
  NODES(k, 12) = cols;                    % span2Min
  NODES(k, 13) = cols;                    % span2Max
  NODESPARENTS(k) = k;                    % every voxel its own root
end
clear rows cols k;

% The levels, group by group: EDGES rows in the order of build_voxel_graph.
step = [1; H; H * W];                     % from the first voxel to the second
piece = max(1, floor(block / 3));         % voxels read at once
edges = 0;
for g = 1:size(groups, 1)
  [low, high] = deal(groups(g, 1), groups(g, 2));
  streamed = low == high;               % one level: in the order found
  found = cell(ceil(N / piece), 1);
  pending = {};
  held = 0;
  for first = 1:piece:N
    rows = first:min(N, first + piece - 1);
    in = level_within(NODES(rows, 5:7), low, high)';
    at = find(in) + 3 * (first - 1);      % 3 (voxel - 1) + direction
    if streamed
      pending{end + 1} = at;              %#ok<AGROW>
      held = held + numel(at);
      if held >= block || rows(end) == N
        edges = merge_edges(cat(1, zeros(0, 1), pending{:}), NODES, NODESPARENTS, scale, step, block) + edges;
        pending = {};
        held = 0;
      end
    else
      found{1 + (first - 1) / piece} = uint32(at);   % 3 N stays below 2^32
    end
    last = tell(progress, started, last, sprintf('fuseAlikeRegions: %d of %d edges', edges, groups(end, 4)));
  end
  if ~streamed
    at = cat(1, zeros(0, 1, 'uint32'), found{:});
    clear found;
    % Levels as small integers counted from LOW, a block at a time: the
    % sort is stable, so each level keeps the order of the first voxels.
    level = zeros(numel(at), 1, 'uint16');
    for first = 1:block:numel(at)
      k = first:min(numel(at), first + block - 1);
      level(k) = weight_levels(NODES(voxel_column(double(at(k)), N))) - low;
    end
    [~, order] = sort(level);
    clear level k;
    at = at(order);
    clear order;
    edges = merge_edges(at, NODES, NODESPARENTS, scale, step, block) + edges;
  end
  clear at found pending;
  last = tell(progress, started, last, sprintf('fuseAlikeRegions: %d of %d edges', edges, groups(end, 4)));
end

% Regions from the forest, a piece at a time in place, so that the only
% array of the volume beside NODES is ROOT; NODES gives up its root rows
% and goes before the labels are numbered.
root = NODESPARENTS;
clear NODESPARENTS;                       % ROOT owns the data now
moved = true;
while moved
  moved = false;
  for first = 1:block:N
    k = first:min(N, first + block - 1);
    up = root(root(k));
    moved = moved || any(up ~= root(k));
    root(k) = up;
  end
end
is_root = false(N, 1);
for first = 1:block:N
  k = first:min(N, first + block - 1);
  is_root(k) = root(k) == k';
end
roots = find(is_root);
clear is_root up k;
extents = NODES(roots, [2 8:13]);
clear NODES;
count = numel(roots);
number = zeros(N, 1);
number(roots) = 1:count;
labels = reshape(number(root), [H W T]);
end

function slabs = edge_slabs(shape, block)
% The edges in slabs of whole frames, about BLOCK voxels each, direction by
% direction (down, right, next frame); VOXELS is the range of the slab's
% voxels, the first voxels of its edges among them.
H = shape(1);
W = shape(2);
T = shape(3);
frame = H * W;
slabs = struct('direction', {}, 'frames', {}, 'voxels', {});
step = max(1, floor(block / max(frame, 1)));
for d = 1:3
  frames = T - (d == 3);
  for t = 1:step:frames
    ts = t:min(frames, t + step - 1);
    slabs(end + 1) = struct('direction', d, 'frames', ts, ...
                            'voxels', (ts(1) - 1) * frame + 1:ts(end) * frame); %#ok<AGROW>
  end
end
end

function w = slab_weights(features, slab)
% The weight of the edge from every voxel of a slab in its direction, as
% build_voxel_graph forms it: the difference of the colours of its two
% voxels, squared, summed over the channels in their order; -1 where the
% voxel has no edge that way (the last row, the last column).
ts = slab.frames;
[H, W, ~, C] = size(features);
sum_of_squares = 0;
for c = 1:C
  % The second voxel minus the first: the same square.
  if slab.direction < 3
    d = diff(features(:, :, ts, c), 1, slab.direction);
  else
    d = diff(features(:, :, [ts ts(end) + 1], c), 1, 3);
  end
  sum_of_squares = sum_of_squares + d .^ 2;
end
w = -ones(H, W, numel(ts));
switch slab.direction
  case 1
    w(1:H - 1, :, :) = sqrt(sum_of_squares);
  case 2
    w(:, 1:W - 1, :) = sqrt(sum_of_squares);
  otherwise
    w = sqrt(sum_of_squares);
end
w = w(:);
end

function groups = level_groups(per_level, size_of)
% Runs of levels of about SIZE_OF edges together, lightest first: each row
% the first and the last level of a group, its number of edges, and the
% number of edges up to its end. A level of more than SIZE_OF edges is a
% group of its own; a group spans fewer than 2^16 levels (counted from its
% first as uint16).
levels = find(per_level) - 1;
counts = per_level(levels + 1);
groups = zeros(0, 4);
k = 1;
while k <= numel(levels)
  j = k;
  total = counts(k);
  while j < numel(levels) && total + counts(j + 1) <= size_of && levels(j + 1) - levels(k) < 2^16
    j = j + 1;
    total = total + counts(j);
  end
  groups(end + 1, 1:3) = [levels(k), levels(j), total]; %#ok<AGROW>
  k = j + 1;
end
groups(:, 4) = cumsum(groups(:, 3));
end

function in = level_within(v, low, high)
% Which weights V lie on levels LOW to HIGH: numbers compared by value
% against the least weight of level LOW and of level HIGH + 1, so that only
% NaN needs its level; -1 (no edge) lies on none.
inf_level = 2047 * 2^6;                   % the level of Inf; NaN lies above
in = false(size(v));
if low < inf_level
  in = v >= lowest_weight(low) & v < lowest_weight(min(high + 1, inf_level));
end
if low <= inf_level && high >= inf_level
  in = in | v == Inf;
end
if high > inf_level
  nan = find(isnan(v));
  level = weight_levels(v(nan));
  in(nan(level >= low & level <= high)) = true;
end
end

function w = lowest_weight(level)
% The least weight of a level of weight_levels (levels below 2^17).
w = typecast(bitshift(uint64(level), 46), 'double');
end

function k = voxel_column(at, N)
% The element of NODES(:, 5:7) that holds the weight of edge AT
% (3 (voxel - 1) + direction), counted within NODES.
k = 4 * N + floor((at - 1) / 3) + 1 + mod(at - 1, 3) * N;
end

function count = merge_edges(at, NODES, NODESPARENTS, scale, step, block)
% fuseAlikeRegions over the edges AT, in their order, BLOCK rows a call.
N = size(NODES, 1);
for first = 1:block:numel(at)
  k = double(at(first:min(numel(at), first + block - 1)));
  a = floor((k - 1) / 3) + 1;
  d = mod(k - 1, 3) + 1;
  EDGES = [a, a + step(d), NODES(4 * N + a + (d - 1) * N)];
  fuseAlikeRegions(EDGES, NODES, NODESPARENTS, scale, 0, false);
end
count = numel(at);
end

function last = tell(progress, started, last, text)
% Passes TEXT on when 3 seconds have gone by since the start or since the
% last text; returns the time of the last text passed on.
if isempty(progress)
  return;
end
now = toc(started);
if now - last >= 3
  last = now;
  progress(sprintf('%s (%.0f s)', text, now));
end
end

function print_progress(text)
fprintf('    %s\n', text);
if exist('OCTAVE_VERSION', 'builtin')
  fflush(stdout);
end
end

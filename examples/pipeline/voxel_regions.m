function [labels, count, extents] = voxel_regions(features, scale, progress, block, max_share, time_weight)
% VOXEL_REGIONS  fuseAlikeRegions over the voxel graph of build_voxel_graph,
%   with the same result, without ever holding the graph's edges whole.
%   FEATURES is height x width x frames x channels; SCALE is the SCALE of
%   fuseAlikeRegions (MIN_NODES 0, OVERLAP_ONLY false).
%   LABELS   height x width x frames, the region of every voxel, 1 to COUNT
%            (numbered in the order of their roots, as root_labels does)
%   EXTENTS  COUNT x 7: size, timeMin, timeMax, span1Min, span1Max,
%            span2Min, span2Max of each region
%   PROGRESS(text), when given, hears how far the work has got every few
%   seconds ([] for silence; missing or true: it is printed). BLOCK is the number
%   of edges handed to one call (default 6 * 2^20, 144 MiB of EDGES); the
%   volume is read in pieces of at most 2^17 voxels, fewer when BLOCK is
%   smaller. MAX_SHARE (default 0: none), a share of the voxels: a region
%   that has grown past it takes in no neighbour in the calls that follow
%   (its threshold is -Inf; an edge of weight 0 still unites). The walk then
%   goes in at least 32 calls, and a region overshoots the share by what it
%   takes in within one. In a texture the internal difference of a region
%   grows with every union, and without a bound one region chains through
%   the whole texture: a fifth of a clip of foliage. The result is then no
%   longer that of one call. TIME_WEIGHT (default 1) multiplies the weight
%   of every edge to the next frame, as build_voxel_graph does.
%
%   Every voxel is the first voxel of at most three edges, one down, one to
%   the right and one to the next frame, and NODES has three columns (5 to
%   7) that the merging never reads or writes: the weights are formed once,
%   piece by piece, and kept there, and the edges of each level of weight
%   (weight_levels) are counted on the way. The counts give every edge its
%   place in the walking order of build_voxel_graph (level by level,
%   within a level by first voxel, then down, right, next frame): each
%   level's edges take the places after those of the lighter levels, in
%   the order their first voxels come in. The merging takes that order
%   BLOCK places at a time: one pass over the columns finds the edges of
%   the levels that meet those places, orders each piece's share by level
%   (a counting sort, by sparse's columns), and writes each edge into its
%   row of EDGES, an array reused from call to call. The rows of the calls,
%   one after the other, are those of the whole list, and with MIN_NODES 0
%   no call stops early, so the unions are those of one call on the whole
%   list.
%
%   Every operation in Octave makes a new array. One of a few MiB reuses
%   memory the allocator holds; a larger one is mapped afresh and faults in
%   page by page, which costs more than the arithmetic: hence the pieces.
if nargin < 3 || isequal(progress, true)
  progress = @print_progress;
end
if nargin < 4 || isempty(block)
  block = 6 * 2^20;
end
if nargin < 5
  max_share = 0;
end
if nargin < 6
  time_weight = 1;
end
H = size(features, 1);
W = size(features, 2);
T = size(features, 3);
N = H * W * T;
frame = H * W;
started = tic;
last = 0;
piece = min(2^17, block);                 % voxels read at once
columns = max(1, floor(piece / H));       % whole columns of one frame while forming weights
all_levels = 2^18;                        % the levels of weight_levels

% Weights into NODES(:, 5:7), -1 where a voxel has no such edge (a real
% weight is 0 or more, Inf or NaN); the number of edges of each level on the way.
NODES = zeros(N, 13);
per_level = zeros(all_levels, 1);
for t = 1:T
  for j = 1:columns:W
    cols = j:min(W, j + columns - 1);
    w = piece_weights(features, t, cols, time_weight);
    NODES((t - 1) * frame + (j - 1) * H + (1:numel(w) / 3), 5:7) = w;
    per_level = per_level + accumarray(weight_levels(w) + 1, 1, [all_levels, 1]);
  end
  last = tell(progress, started, last, sprintf('edge weights: %d of %d frames', t, T));
end
clear w;
total = (H - 1) * W * T + H * (W - 1) * T + H * W * (T - 1);
if max_share > 0
  block = min(block, max(1, ceil(total / 32)));
end
none = weight_levels(-1) + 1;             % the level of the voxels without an edge
per_level(none) = per_level(none) - (3 * N - total);

% The nodes, one voxel each, filled a frame at a time.
NODES(:, 2) = 1;                          % size
row_of = repmat((1:H)', W, 1);
col_of = reshape(repmat(1:W, H, 1), [], 1);
for t = 1:T
  k = (t - 1) * frame + 1:t * frame;
  NODES(k, 8:9) = t;                      % timeMin, timeMax
  NODES(k, 10) = row_of;                  % span1Min
  NODES(k, 11) = row_of;                  % span1Max
  NODES(k, 12) = col_of;                  % span2Min
  NODES(k, 13) = col_of;                  % span2Max
end
clear row_of col_of k;
NODESPARENTS = (1:N)';                    % every voxel its own root, a full column

% The walking order, BLOCK places a call. STARTS(level + 1) is the place
% (from 0) of the level's first edge; NEXT that of the next edge of each
% level of the call found so far.
starts = cumsum(per_level) - per_level;
ends = starts + per_level;
clear per_level;
step = [1; H; frame];                     % from the first voxel to the second
EDGES = zeros(0, 3);
for s = 0:block:total - 1
  g = min(block, total - s);
  if size(EDGES, 1) ~= g
    EDGES = [];                           % the old rows go before the new
    EDGES = zeros(g, 3);
  end
  low = find(ends > s, 1) - 1;            % the levels of places s to s + g - 1
  high = find(ends >= s + g, 1) - 1;
  next = starts(low + 1:high + 1);
  levels = high - low + 1;
  for first = 1:piece:N
    np = min(N, first + piece - 1) - first + 1;
    V = NODES(first:first + np - 1, 5:7)';  % edge 3 (voxel - 1) + direction of the piece
    at = find(level_within(V, low, high));
    m = numel(at);
    if m == 0
      continue;
    end
    % By level, and within a level in the order found: sparse keeps the
    % rows of each column in order, and find reads them column by column.
    level = weight_levels(V(at)) - low + 1;
    found = accumarray(level, 1, [levels, 1]);
    [at, level] = find(sparse(at, level, true, 3 * np, levels));
    % Each level's edges take the places after the earlier ones of their
    % level, and the sorted piece holds the edges of a level together.
    place = next - (cumsum(found) - found);
    place = place(level) + (0:m - 1)';
    next = next + found;
    in = place >= s & place < s + g;
    if ~all(in)                           % a level that runs into other calls
      at = at(in);
      place = place(in);
    end
    r = floor((at - 1) / 3);
    a = first + r;
    EDGES(place - s + 1, :) = [a, a + step(at - 3 * r), V(at)];
    last = tell(progress, started, last, sprintf('fuseAlikeRegions: %d of %d edges, ordering edges %d to %d', ...
                                                 s, total, s + 1, s + g));
  end
  fuseAlikeRegions(EDGES, NODES, NODESPARENTS, scale, 0, false);
  if max_share > 0
    % sizes are current at the roots; a root's threshold is all that is read
    NODES(NODES(:, 2) > max_share * N, 1) = -Inf;
  end
  last = tell(progress, started, last, sprintf('fuseAlikeRegions: %d of %d edges', s + g, total));
end
clear EDGES V at level found place in r a;

% Regions from the forest, a piece at a time in place, so that the only
% array of the volume beside NODES is ROOT; NODES gives up its root rows
% and goes before the labels are numbered.
root = NODESPARENTS;
clear NODESPARENTS;                       % ROOT owns the data now
moved = true;
while moved
  moved = false;
  for first = 1:piece:N
    k = first:min(N, first + piece - 1);
    % ROOT(K) only as temporaries: a slice held across the assignment
    % would share ROOT's data and make the assignment copy all of it.
    up = root(root(k));
    moved = moved || any(up ~= root(k));
    root(k) = up;
  end
end
is_root = false(N, 1);
for first = 1:piece:N
  k = first:min(N, first + piece - 1);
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

function w = piece_weights(features, t, cols, time_weight)
% The weights of the edges from the voxels of columns COLS of frame T, one
% column per direction (down, right, next frame), -1 where the voxel has
% no edge that way, as build_voxel_graph forms them: the difference of
% the colours of the two voxels, squared, summed over the channels in
% their order; to the next frame, that times TIME_WEIGHT.
[H, W, T, C] = size(features);
n = numel(cols);
right = cols(end) < W;                    % the last column has right neighbours
later = t < T;
down = 0;
across = 0;
ahead = 0;
for c = 1:C
  % The second voxel minus the first: the same square.
  x = features(:, cols(1):cols(end) + right, t, c);
  across = across + diff(x, 1, 2) .^ 2;
  if right
    x = x(:, 1:n);
  end
  down = down + diff(x, 1, 1) .^ 2;
  if later
    ahead = ahead + (features(:, cols, t + 1, c) - x) .^ 2;
  end
end
w = -ones(H, n, 3);
w(1:H - 1, :, 1) = sqrt(down);
w(:, 1:n - 1 + right, 2) = sqrt(across);
if later
  w(:, :, 3) = time_weight * sqrt(ahead);
end
w = reshape(w, H * n, 3);
end

function in = level_within(v, low, high)
% Which weights V lie on levels LOW to HIGH: numbers compared by value
% against the least weight of level LOW and of level HIGH + 1, so that only
% Inf and NaN need their level; -1 (no edge) lies on none.
inf_level = 2047 * 2^6;                   % the level of Inf; NaN lies on it or above
if low < inf_level
  in = v >= lowest_weight(low) & v < lowest_weight(min(high + 1, inf_level));
else
  in = false(size(v));
end
if high >= inf_level
  odd = find(isnan(v) | v == Inf);
  level = weight_levels(v(odd));
  in(odd(level >= low & level <= high)) = true;
end
end

function w = lowest_weight(level)
% The least weight of a level of weight_levels (levels below 2^17).
w = typecast(bitshift(uint64(level), 46), 'double');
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

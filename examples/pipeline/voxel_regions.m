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
%   number of edges handled at once (default 2^20).
%
%   Every voxel is the first voxel of at most three edges, one down, one to
%   the right and one to the next frame, and NODES has three columns (5 to
%   7) that the merging never reads or writes: the weights are formed once,
%   slab by slab of frames, and kept there. The merging then walks the
%   edges in buckets of weight: first those of weight 0 (the lightest, as
%   weights are distances) in their own order, then each range of weights,
%   sorted stably. The rows of the calls, one after the other, are those of
%   the whole sorted list, and with MIN_NODES 0 no call stops early, so the
%   unions are those of one call on the whole list. Beside NODES and
%   NODESPARENTS this holds one bucket of edges at a time.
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
% weight is 0 or more, or NaN); the number of weights per key on the way.
NODES = zeros(N, 13);
NODES(:, 5:7) = -1;
per_key = zeros(2^19 + 2, 1);
for slab = edge_slabs([H W T], block)
  w = slab_weights(features, slab);
  NODES(slab.voxels, 4 + slab.direction) = w;
  w = w(w > 0 | isnan(w));
  per_key = per_key + accumarray(weight_keys(w) + 1, 1, [2^19 + 2, 1]);
  last = tell(progress, started, last, sprintf('edge weights: %d of %d frames in direction %d of 3', ...
                                               slab.frames(end), T, slab.direction));
end
clear w;
% Buckets of about BLOCK edges, each the weights from one key's lowest on.
target = max(block, sum(per_key) / 200);
first_key = find(diff([-1; floor((cumsum(per_key) - per_key) / target)]) > 0) - 1;
first_key = first_key(first_key > 0 & first_key < 2^19);   % Inf and NaN go last
bounds = key_lowest(first_key);             % bucket b: bounds(b - 1) <= w < bounds(b)
buckets = numel(bounds) + 1;
clear per_key first_key;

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

% Weight 0 first, in the edges' own order: sorting would keep it.
step = [1; H; H * W];                     % from the first voxel to the second
[a, ~, d] = edges_within(NODES, 0, 0, false, 2 * block);
for first = 1:block:numel(a)
  k = first:min(numel(a), first + block - 1);
  EDGES = [a(k), a(k) + step(d(k)), zeros(numel(k), 1)];
  fuseAlikeRegions(EDGES, NODES, NODESPARENTS, scale, 0, false);
  clear EDGES;
  last = tell(progress, started, last, sprintf('fuseAlikeRegions: %d of %d edges of weight 0', ...
                                               k(end), numel(a)));
end
clear a d k;
% Then the buckets, two at a time out of one walk over the weights.
bounds = [0; bounds; Inf];
for low = 1:2:buckets
  high = min(buckets, low + 1);
  [a, w, d] = edges_within(NODES, bounds(low), bounds(high + 1), high == buckets, 2 * block);
  for b = low:high
    k = find((w >= bounds(b) & w < bounds(b + 1)) | (b == buckets & (w == Inf | isnan(w))));
    if b == 1
      k = k(w(k) > 0);
    end
    [wb, order] = sort(w(k));             % stable: ties keep the edge order
    k = k(order);
    EDGES = [a(k), a(k) + step(d(k)), wb];
    clear wb order k;
    fuseAlikeRegions(EDGES, NODES, NODESPARENTS, scale, 0, false);
    clear EDGES;
    last = tell(progress, started, last, sprintf('fuseAlikeRegions: bucket %d of %d', b, buckets));
  end
end
clear a w d;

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
% build_voxel_graph forms it: colour of the first voxel minus that of the
% second, squared, summed over channels; -1 where the voxel has no edge
% that way (the last row, the last column).
ts = slab.frames;
[H, W, ~, C] = size(features);
switch slab.direction
  case 1
    d = features(1:end - 1, :, ts, :) - features(2:end, :, ts, :);
    w = -ones(H, W, numel(ts));
    w(1:H - 1, :, :) = reshape(sqrt(sum(reshape(d, [], C) .^ 2, 2)), H - 1, W, []);
  case 2
    d = features(:, 1:end - 1, ts, :) - features(:, 2:end, ts, :);
    w = -ones(H, W, numel(ts));
    w(:, 1:W - 1, :) = reshape(sqrt(sum(reshape(d, [], C) .^ 2, 2)), H, W - 1, []);
  otherwise
    d = features(:, :, ts, :) - features(:, :, ts + 1, :);
    w = sqrt(sum(reshape(d, [], C) .^ 2, 2));
end
w = w(:);
end

function [a, w, d] = edges_within(NODES, low, high, to_the_end, piece)
% The edges whose weight w (in NODES(:, 5:7)) has LOW <= w < HIGH, or w
% equal to LOW when the two are equal, and with TO_THE_END every w of LOW
% or more and NaN; in the order of build_voxel_graph: direction D by
% direction, each by its first voxel A.
N = size(NODES, 1);
parts = cell(ceil(N / piece), 3, 3);   % piece by piece within each direction
for d = 1:3
  for k = 1:size(parts, 1)
    first = (k - 1) * piece + 1;
    v = NODES(first:min(N, first + piece - 1), 4 + d);
    if low == high
      in = v == low;
    elseif to_the_end
      in = v >= low | isnan(v);
    else
      in = v >= low & v < high;
    end
    found = find(in);
    parts(k, d, :) = {found + (first - 1), v(in), d + zeros(numel(found), 1, 'uint8')};
  end
end
a = cat(1, zeros(0, 1), parts{:, :, 1});
w = cat(1, zeros(0, 1), parts{:, :, 2});
d = cat(1, zeros(0, 1, 'uint8'), parts{:, :, 3});
end

function key = weight_keys(w)
% Keys that never fall as a positive weight rises, Inf and NaN last, as sort
% orders them: the binary exponent and 8 bits of the fraction.
[f, e] = log2(w);
key = (e + 1075) * 256 + floor((f - 0.5) * 512);
key(w == Inf) = 2^19;
key(isnan(w)) = 2^19 + 1;
end

function w = key_lowest(key)
% The least weight of each key (keys below 2^19).
e = floor(key / 256) - 1075;
w = pow2(0.5 + mod(key, 256) / 512, e);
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

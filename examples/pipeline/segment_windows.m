function result = segment_windows(clip, p, opts, report)
% SEGMENT_WINDOWS  segment_video over a video longer than memory, in windows
%   of frames that overlap; a region that lasts across a cut keeps its id.
%   CLIP is a video (height x width x 3 x frames, RGB doubles in [0, 1]) or
%   a struct with fields height, width, frames and read(first, last), which
%   returns those frames as such a video (open_frames makes one).
%   P are the parameters of segment_video (segmentation_defaults when []).
%   OPTS fields (all optional):
%     window   frames per window (default 40)
%     overlap  frames that two neighbouring windows share (default 8)
%     out      folder to write the levels to, one file per level and window
%              ('' keeps them in memory, the default)
%     keep     frames whose labels stay in memory when they go to disk
%   REPORT(stage, seconds, text), when given, is called after each window.
%
%   Each window is segmented on its own. Its regions in the overlap are then
%   matched with those of the window before, level by level: a region takes
%   the id of the earlier region that holds the most of its overlap voxels
%   (at least a third), so that regions which one window splits and the
%   other does not go on as one. Frames before the middle of an overlap
%   come from the earlier window, the rest from the later one. Levels are
%   those of the first window; a later window with fewer levels repeats its
%   coarsest.
%
%   RESULT.levels(k).labels  height x width x frames, 1 to count (in memory),
%                  .ids      the same ids (a region keeps its id across cuts)
%                  .count    regions of level k over the whole video
%                  .kept     labels of the frames OPTS.keep, 1 to count
%                  .extents  count x 7, as NODES columns 2 and 8 to 13:
%                            size, timeMin, timeMax, span1Min, span1Max,
%                            span2Min, span2Max over the whole video
%                  .histograms  count x 3 BINS: voxels per bin of L*, a*
%                            and b* (the bins of voxel_histogram_bins)
%   The extents and histograms of a region go on across the cuts: each
%   window adds the frames it writes to those of the ids it carries.
%   RESULT.windows  first and last frame of each window, and the frames it
%                   wrote; RESULT.files{k, w}: the file of level k, window w.
%   A file holds labels (uint32, height x width x frames written), first and
%   last (the frames, counted from 1), level and window; it is a MAT file
%   of version 7 (scipy.io.loadmat reads it). OPTS.out also gets
%   segmentation.mat with windows, counts, files, extents and histograms
%   (cells of one array per level).
if nargin < 2 || isempty(p)
  p = segmentation_defaults();
end
if nargin < 3
  opts = struct();
end
if nargin < 4
  report = [];
end
opts = with_defaults(opts, struct('window', 40, 'overlap', 8, 'out', '', 'keep', []));
if isnumeric(clip)
  video = clip;
  clip = struct('height', size(video, 1), 'width', size(video, 2), 'frames', size(video, 4), ...
                'read', @(a, b) video(:, :, :, a:b));
end
T = clip.frames;
L = max(1, min(opts.window, T));
O = min(max(0, opts.overlap), L - 1);
starts = 1;
while starts(end) + L - 1 < T
  starts(end + 1) = starts(end) + L - O; %#ok<AGROW>
end
ends = min(T, starts + L - 1);
% Window w writes frames written(w, 1) to written(w, 2).
written = [[1; starts(2:end)' + ceil(O / 2)], [starts(2:end)' + ceil(O / 2) - 1; T]];
result.windows = [starts', ends', written];
in_memory = isempty(opts.out);
if ~in_memory && exist(opts.out, 'dir') ~= 7
  mkdir(opts.out);
end
shape = [clip.height clip.width];

for w = 1:numel(starts)
  started = tic;
  video = clip.read(starts(w), ends(w));
  r = segment_video(video, p);
  if w == 1
    K = numel(r.levels);
    counts = zeros(K, 1);
    before = cell(K, 1);                % the earlier window's overlap
    result.files = cell(K, numel(starts));
    if in_memory
      labels = cell(K, 1);
      [labels{:}] = deal(zeros([shape T]));
    end
    kept = cell(K, 1);
    [kept{:}] = deal(zeros([shape numel(opts.keep)]));
    extents = cell(K, 1);
    [extents{:}] = deal(zeros(0, 7));
    histograms = cell(K, 1);
    [histograms{:}] = deal(zeros(0, 3 * p.BINS));
  end
  bins = frame_bins(video, written(w, 1) - starts(w) + 1:written(w, 2) - starts(w) + 1, p);
  clear video;
  span = written(w, 1) - starts(w) + 1:written(w, 2) - starts(w) + 1;
  for k = 1:K
    local = r.levels(min(k, end)).labels;
    n = r.levels(min(k, end)).count;
    id = zeros(n, 1);                   % the id of each of the window's regions
    if w > 1 && O > 0
      id = carried_ids(local(:, :, 1:O), before{k}, n);
    end
    present = false(n, 1);
    present(local(:, :, span)) = true;
    fresh = find(present & id == 0);
    id(fresh) = counts(k) + (1:numel(fresh))';
    counts(k) = counts(k) + numel(fresh);
    ids = id(local(:, :, span));
    ids = reshape(ids, [shape numel(span)]);
    [extents{k}, histograms{k}] = add_frames(extents{k}, histograms{k}, counts(k), ids, ...
                                             written(w, 1), bins);
    if in_memory
      labels{k}(:, :, written(w, 1):written(w, 2)) = ids;
    else
      result.files{k, w} = fullfile(opts.out, sprintf('level%02d_window%03d.mat', k, w));
      save_labels(result.files{k, w}, uint32(ids), written(w, :), k, w);
    end
    [here, at] = ismember(opts.keep, written(w, 1):written(w, 2));
    kept{k}(:, :, here) = ids(:, :, at(here));
    % What the next window matches against: this one's last O frames, as
    % an array of their own (Octave would keep a slice of the last
    % dimension in the data of the whole level).
    before{k} = struct('labels', local(:, :, end - O + 1:end) + 0, 'id', id);
  end
  clear r local ids bins;
  if ~isempty(report)
    report(sprintf('window %d of %d', w, numel(starts)), toc(started), ...
           sprintf('frames %d to %d, wrote %d to %d: %s regions', starts(w), ends(w), ...
                   written(w, 1), written(w, 2), mat2str(counts(min(K, [1 K]))')));
  end
end

result.levels = struct('labels', {}, 'ids', {}, 'count', {}, 'kept', {}, 'extents', {}, ...
                       'histograms', {});
for k = 1:K
  result.levels(k).count = counts(k);
  result.levels(k).kept = kept{k};
  result.levels(k).extents = extents{k};
  result.levels(k).histograms = histograms{k};
  if in_memory
    result.levels(k).labels = labels{k};
    result.levels(k).ids = labels{k};
    labels{k} = [];
  end
end
if ~in_memory
  windows = result.windows;
  files = result.files;
  save(fullfile(opts.out, 'segmentation.mat'), 'windows', 'counts', 'files', 'extents', ...
       'histograms', '-v7');
end
end

function bins = frame_bins(video, frames, p)
% The L*, a*, b* bin of every pixel of the FRAMES of VIDEO: columns 1 to 3
% of voxel_histogram_bins, pixels x 3 x frames, as uint16 (one array, a
% few bytes a pixel, held while the levels are written).
q = p;
q.FLOW_DIRECTIONS = 0;
q.TEXTURE_DIRECTIONS = 0;
bins = zeros(size(video, 1) * size(video, 2), 3, numel(frames), 'uint16');
for f = 1:numel(frames)
  bins(:, :, f) = voxel_histogram_bins(video, [], frames(f), q);
end
end

function [extents, histograms] = add_frames(extents, histograms, count, ids, first, bins)
% Adds the frames IDS (height x width x frames, the first one frame FIRST
% of the video) to the extents and histograms of the regions of ids 1 to
% COUNT: sizes and bin counts add up, ranges widen.
[H, W, F] = size(ids);
fresh = count - size(extents, 1);
extents = [extents; zeros(fresh, 1), repmat([Inf -Inf Inf -Inf Inf -Inf], fresh, 1)];
histograms = [histograms; zeros(fresh, size(histograms, 2))];
rows = repmat((1:H)', W, 1);
cols = reshape(repmat(1:W, H, 1), [], 1);
for f = 1:F
  id = reshape(ids(:, :, f), [], 1);
  here = accumarray(id, 1, [count 1]);
  seen = here > 0;
  t = first + f - 1;
  extents(:, 1) = extents(:, 1) + here;
  extents(seen, 2) = min(extents(seen, 2), t);
  extents(seen, 3) = max(extents(seen, 3), t);
  extents(:, 4) = min(extents(:, 4), accumarray(id, rows, [count 1], @min, Inf));
  extents(:, 5) = max(extents(:, 5), accumarray(id, rows, [count 1], @max, -Inf));
  extents(:, 6) = min(extents(:, 6), accumarray(id, cols, [count 1], @min, Inf));
  extents(:, 7) = max(extents(:, 7), accumarray(id, cols, [count 1], @max, -Inf));
  bin = double(bins(:, :, f)) + (0:2) * (size(histograms, 2) / 3);
  histograms = histograms + accumarray([repmat(id, 3, 1), bin(:)], 1, size(histograms));
end
end

function id = carried_ids(overlap, before, n)
% Ids of the window's N regions from the earlier window's regions in the
% same frames: a region takes the id of the earlier region that holds the
% most of its overlap voxels, at least a third of them. Several regions may
% so continue one earlier region, as one. An earlier region not yet written
% has id 0, and so has a region that continues it.
m = accumarray([overlap(:), before.labels(:)], 1, [n, numel(before.id)]);
[best, earlier] = max(m, [], 2);
id = zeros(n, 1);
one = best > 0 & 3 * best >= sum(m, 2);
id(one) = before.id(earlier(one));
end

function save_labels(path, labels, frames, level, window)
first = frames(1);
last = frames(2);
save(path, 'labels', 'first', 'last', 'level', 'window', '-v7');
end

function opts = with_defaults(opts, defaults)
names = fieldnames(defaults);
for k = 1:numel(names)
  if ~isfield(opts, names{k}) || (isempty(opts.(names{k})) && ~strcmp(names{k}, 'keep'))
    opts.(names{k}) = defaults.(names{k});
  end
end
end

function result = demo_video_segmentation(source, varargin)
% DEMO_VIDEO_SEGMENTATION  Hierarchical segmentation of a short video with
%   the regionfuse plug-ins, from voxels to a few regions, with pictures.
%
%   demo_video_segmentation            segments a generated clip of three
%                                      textured objects moving over grass,
%                                      and scores each level on its truth
%   demo_video_segmentation(SOURCE)    segments a video file (anything ffmpeg
%                                      decodes) or a folder of images (in
%                                      natural order: 2.png before 10.png)
%   demo_video_segmentation(SOURCE, OUT)  writes the pictures to OUT
%   demo_video_segmentation(SOURCE, NAME, VALUE, ...) with the options
%     'MAX_FRAMES'  keep the first this many frames (default 40; 0: all)
%     'WIDTH'       shrink wider frames to this many pixels (default 240;
%                   0: keep the full size)
%     'OUT'         folder for the pictures (default examples/output)
%     'WINDOW'      longer clips are segmented in windows of this many frames
%                   that overlap, region ids carried across (segment_windows),
%                   the levels written to OUT/levels (default 0: as many
%                   frames as a window's run fits in MEMORY)
%     'OVERLAP'     frames two windows share (default 8)
%     'MEMORY'      gigabytes a window's run may take (default 2)
%   Values may also be given as text, as `make demo` passes them. A cap that
%   applies is said, with the option that lifts it.
%   R = demo_video_segmentation(...)   also returns the levels' labels (in
%                                      windows: the files in OUT/levels, and
%                                      the pictured frames in R.levels.kept)
%
%   Needs the plug-ins on the path: addpath('build/mex') after `make`.
%   `make demo` does all of it (`make demo VIDEO=clip.mp4`, or FRAMES=folder,
%   with MAX_FRAMES=..., WIDTH=..., OUT=...).

% ---- Parameters ----------------------------------------------------------
% The generated clip
CLIP_FRAMES = 30;          % frames
CLIP_SIZE = [120 160];     % height and width, pixels
CLIP_NOISE = 0.02;         % spread of the noise added to each pixel (0 to 1)
CLIP_SEED = 7;             % fixes the generated textures and the noise
% Your own frames: the defaults of the options
defaults = struct('MAX_FRAMES', 40, 'WIDTH', 240, 'OUT', '', 'WINDOW', 0, 'OVERLAP', 8, 'MEMORY', 2);
BYTES_PER_VOXEL = 360;     % the pipeline's peak per voxel, measured (250 to 300), with room
% The segmentation itself: segmentation_defaults in ../pipeline
% Pictures and scores
SHOW_FRAMES = 4;           % rows of the montage: frames, evenly spread
SHOW_LEVELS = 4;           % level columns of the montage, evenly spread
TOLERANCE = 2;             % pixels within which boundary recall finds a boundary
% --------------------------------------------------------------------------

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'pipeline'));
examples = fileparts(here);
if nargin < 1
  source = '';
end
opts = demo_options(defaults, varargin);
output_folder = opts.OUT;
if isempty(output_folder)
  output_folder = fullfile(examples, 'output');
end
if exist('fuseAlikeRegions', 'file') ~= 3
  error('demo:plugins', ['The regionfuse plug-ins are not on the path: build them ' ...
                         'with make, then addpath(''build/mex'').']);
end
% Found now rather than after the whole segmentation: a folder that cannot
% take the pictures.
writable_folder(output_folder);
params = segmentation_defaults();
total = tic;
stage();
say('Hierarchical video segmentation with regionfuse\n');

started = tic;
truth = [];
windowed = false;
if isempty(source)
  clip = make_clip(struct('frames', CLIP_FRAMES, 'height', CLIP_SIZE(1), ...
                          'width', CLIP_SIZE(2), 'noise', CLIP_NOISE, ...
                          'seed', CLIP_SEED, 'cache', fullfile(examples, 'cache')));
  video = clip.video;
  truth = clip.truth;
  what = sprintf('generated clip, %s', clip.source);
  [H, W, ~, T] = size(video);
else
  clip = open_frames(source, opts.MAX_FRAMES, opts.WIDTH);
  for k = 1:numel(clip.notes)
    say('  note: %s\n', clip.notes{k});
  end
  what = clip.what;
  [H, W, T] = deal(clip.height, clip.width, clip.frames);
  window = opts.WINDOW;
  if window == 0
    window = max(2 * opts.OVERLAP + 1, floor(opts.MEMORY * 2^30 / (BYTES_PER_VOXEL * H * W)));
  end
  windowed = T > window;
  overlap = min(opts.OVERLAP, window - 1);   % two windows share less than a window
  if windowed
    writable_folder(fullfile(output_folder, 'levels'));
  end
  if ~windowed
    video = clip.read(1, T);
    clear clip;               % the decoded copy on disk is no longer needed
  end
end
stage('clip', toc(started), sprintf('%d frames of %dx%d: %s', T, W, H, what));

frames = unique(round(linspace(1, T, min(SHOW_FRAMES, T))));
middle = ceil(T / 2);
numbers = 1:T;                % frame numbers of the frames in VIDEO
if windowed
  lowered = '';
  if overlap < opts.OVERLAP
    lowered = sprintf(', at most WINDOW-1 = %d', overlap);
  end
  say(['  note: %d frames in windows of %d that overlap by %d (WINDOW=%d, OVERLAP=%d%s; ' ...
       'WINDOW=0 fits them to MEMORY=%g GB); levels go to %s\n'], T, window, overlap, ...
      opts.WINDOW, opts.OVERLAP, lowered, opts.MEMORY, fullfile(output_folder, 'levels'));
  numbers = unique([frames middle]);
  result = segment_windows(clip, params, struct('window', window, 'overlap', overlap, ...
                                                'out', fullfile(output_folder, 'levels'), ...
                                                'keep', numbers), @stage);
  % The pictures need only the frames they show.
  video = zeros(H, W, 3, numel(numbers));
  for j = 1:numel(numbers)
    video(:, :, :, j) = clip.read(numbers(j), numbers(j));
  end
  clear clip;
  for k = 1:numel(result.levels)
    result.levels(k).ids = result.levels(k).kept;
  end
  [~, frames] = ismember(frames, numbers);
  [~, middle] = ismember(middle, numbers);
else
  result = segment_video(video, params, @stage);
end

started = tic;
levels = result.levels;
if ~isempty(truth)
  for k = 1:numel(levels)
    scores(k) = segmentation_metrics(levels(k).labels, truth, TOLERANCE); %#ok<AGROW>
  end
  result.metrics = scores;
  stage('metrics', toc(started), sprintf('%d levels against the ground truth', numel(levels)));
end

started = tic;
shown = unique(round(linspace(1, numel(levels), min(SHOW_LEVELS, numel(levels)))));
columns = struct('title', {'input'}, 'ids', {[]});
if ~isempty(truth)
  columns(end + 1) = struct('title', 'truth', 'ids', truth);
end
for k = shown
  columns(end + 1) = level_column(levels(k), k); %#ok<AGROW>
end
write_png(render_montage(video, columns, frames, [], numbers), fullfile(output_folder, 'montage.png'));
% Every level at the middle frame, five to a row.
rows = {};
for first = 1:5:numel(levels)
  row = columns(1);
  for k = first:min(first + 4, numel(levels))
    row(end + 1) = level_column(levels(k), k); %#ok<AGROW>
  end
  rows{end + 1} = render_montage(video, row, middle, [], numbers); %#ok<AGROW>
end
write_png(stack(rows), fullfile(output_folder, 'hierarchy.png'));
stage('pictures', toc(started), sprintf('montage.png (%d frames x %d levels), hierarchy.png', ...
                                        numel(frames), numel(shown)));

if ~isempty(truth)
  say('\n level  regions  undersegmentation  boundary recall  achievable accuracy\n');
  for k = 1:numel(scores)
    say('%6d  %7d  %17.4f  %15.4f  %19.4f\n', k, scores(k).count, scores(k).ue, ...
        scores(k).br, scores(k).asa);
  end
end
[stages, own_peaks] = stage();
if own_peaks
  say('\n stage               seconds   peak memory          resident after\n');
else
  say('\n stage               seconds   peak so far          resident after\n');
end
for k = 1:numel(stages)
  say(' %-18s %8.2f   %15s     %12s\n', stages(k).name, stages(k).seconds, ...
      gigabytes(stages(k).peak), gigabytes(stages(k).resident));
end
say('\nDone in %.1f s. Pictures: %s\n', toc(total), output_folder);
say('  montage.png    rows: frames; columns: input%s, then levels from the supervoxels up\n', ...
    truth_note(truth));
say('  hierarchy.png  every level at frame %d\n', numbers(middle));
say('  Each region keeps its colour in every frame and at every level it survives.\n');
if nargout == 0
  clear result;
end
end

function [taken, own_peaks] = stage(name, seconds, text)
% One line per stage as it ends, and a row of the closing summary. The peak
% is reset after each stage where the system allows it, so that each row
% holds its own stage's peak; elsewhere it is the process's peak so far.
% stage() hands over the rows so far and starts a new table.
persistent rows reset
if nargin == 0 || isempty(rows)
  taken = rows;
  own_peaks = reset;
  rows = struct('name', {}, 'seconds', {}, 'peak', {}, 'resident', {});
  [~, ~, reset] = process_memory(true);
  if nargin == 0
    return;
  end
end
[peak, resident, reset] = process_memory(true);
rows(end + 1) = struct('name', name, 'seconds', seconds, 'peak', peak, 'resident', resident);
say('  %-18s %6.2f s  %s  (peak %s)\n', name, seconds, text, gigabytes(peak));
end

function text = gigabytes(bytes)
if isnan(bytes)
  text = 'n/a';
else
  text = sprintf('%.2f GB', bytes / 2^30);
end
end

function opts = demo_options(defaults, args)
% OUT alone, or NAME, VALUE pairs; numbers may come as text.
opts = defaults;
if mod(numel(args), 2) == 1
  opts.OUT = args{1};
  args = args(2:end);
end
for k = 1:2:numel(args)
  name = upper(args{k});
  if ~ischar(name) || ~isfield(defaults, name)
    error('demo:options', 'Unknown option %s: the options are %s', args{k}, ...
          strjoin(fieldnames(defaults)', ', '));
  end
  value = args{k + 1};
  if isnumeric(defaults.(name)) && ischar(value)
    if isempty(value)
      continue;               % an unset make variable: the default
    end
    number = str2double(value);
    if strcmp(name, 'MEMORY')
      if ~(number > 0 && number < Inf)
        error('demo:options', 'MEMORY must be a number of gigabytes above 0, not %s', value);
      end
    elseif isnan(number) || number < 0 || number ~= round(number)
      error('demo:options', '%s must be a whole number of 0 or more, not %s', name, value);
    end
    value = number;
  end
  opts.(name) = value;
end
end

function writable_folder(folder)
% FOLDER made when missing, then a file written into it and removed.
if exist(folder, 'file') && exist(folder, 'dir') ~= 7
  error('demo:out', 'OUT cannot be written: %s is a file, not a folder', folder);
end
if exist(folder, 'dir') ~= 7
  [made, why] = mkdir(folder);
  if ~made
    % mkdir says "File exists" when a folder on the way is a file: name it.
    above = fileparts(folder);
    while ~isempty(above) && ~exist(above, 'file') && ~strcmp(above, fileparts(above))
      above = fileparts(above);
    end
    if exist(above, 'file') && exist(above, 'dir') ~= 7
      why = sprintf('%s is a file, not a folder', above);
    end
    error('demo:out', 'OUT cannot be written: %s (%s)', folder, why);
  end
end
[~, name] = fileparts(tempname());
probe = fullfile(folder, ['.write-test-' name]);
[fid, why] = fopen(probe, 'w');
if fid < 0
  error('demo:out', 'OUT cannot be written: %s (%s)', folder, why);
end
fclose(fid);
delete(probe);
end

function column = level_column(level, k)
column = struct('title', sprintf('L%d: %d', k, level.count), 'ids', level.ids);
end

function note = truth_note(truth)
note = '';
if ~isempty(truth)
  note = ', ground truth';
end
end

function img = stack(rows)
% Rows of different widths, one above the other, on the montage's background.
width = max(cellfun(@(r) size(r, 2), rows));
img = zeros(0, width, 3);
for k = 1:numel(rows)
  r = rows{k};
  padded = repmat(reshape([0.12 0.12 0.12], 1, 1, 3), size(r, 1), width);
  padded(:, 1:size(r, 2), :) = r;
  img = [img; padded]; %#ok<AGROW>
end
end

function write_png(img, path)
% Eight bits per channel: a double image would be written with sixteen.
imwrite(uint8(round(255 * img)), path);
end

function say(varargin)
fprintf(varargin{:});
if exist('OCTAVE_VERSION', 'builtin')
  fflush(stdout);
end
end

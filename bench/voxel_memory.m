function voxel_memory(mode, frames, width)
% VOXEL_MEMORY  Seconds and peak memory of the voxel stage at a real size,
%   by default 40 frames of 768x576 (17.7 M voxels): figures, not a test.
%   MODE  'lean'         voxel_regions, the edges placed a call at a time
%         'whole'        build_voxel_graph and one fuseAlikeRegions call over
%                        the whole sorted edge list: the same unions
%         'supervoxels'  the whole voxel stage: voxel_regions, merge_by_means
%         'pipeline'     segment_video, every stage
%   The clip is the first FRAMES frames of OpenCV's vtest.avi (pedestrians,
%   768x576) at WIDTH pixels (0: full size), or a generated clip of that
%   size when the video is not on this machine. Run each mode in an Octave
%   process of its own (make bench-memory does): the peak is the process's.
%   In the quick mode (bench_quick), 3 frames of a generated clip of 48x36.
if nargin < 1, mode = 'lean'; end
if nargin < 2, frames = 40; end
if nargin < 3, width = 0; end
% Checked before the features of a large clip are made.
modes = {'lean', 'whole', 'supervoxels', 'pipeline'};
if ~ischar(mode) || ~any(strcmp(mode, modes))
  error('bench:mode', 'MODE is %s, not %s', strjoin(modes, ', '), disp_text(mode));
end
if ~whole_number(frames) || frames < 1 || ~whole_number(width) || width < 0
  error('bench:size', 'FRAMES must be a whole number above 0 and WIDTH one of 0 or more');
end
quick = bench_quick();
if quick
  frames = 3;
  width = 48;
end
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'examples', 'demo'));
addpath(fullfile(here, '..', 'examples', 'pipeline'));
p = segmentation_defaults();

sample = '/usr/share/doc/opencv-doc/examples/data/vtest.avi';
if exist(sample, 'file') == 2 && ~quick
  clip = open_frames(sample, frames, width);
  video = clip.read(1, clip.frames);
  what = 'vtest.avi';
  clear clip;
else
  size_of = [576 768];
  if width > 0
    size_of = round(size_of * width / 768);
  end
  clip = make_clip(struct('frames', frames, 'height', size_of(1), 'width', size_of(2)));
  video = clip.video;
  what = 'a generated clip';
  clear clip;
end
[H, W, ~, T] = size(video);
voxels = H * W * T;
machine();
fprintf('%s: %d frames of %dx%d, %.1f M voxels; mode %s\n', what, T, W, H, voxels / 1e6, mode);

features = [];
if ~strcmp(mode, 'pipeline')
  % The features as segment_video forms them: Lab colour / 100 of the
  % smoothed frames, with the weighted optical flow.
  features = reshape(rgb_to_lab(reshape(permute(smooth_frames(video, p.SIGMA), [1 2 4 3]), [], 3)), ...
                     H, W, T, 3) / 100;
  if isfield(p, 'FLOW_WEIGHT') && p.FLOW_WEIGHT > 0
    features = cat(4, features, p.FLOW_WEIGHT * video_flow(video, p.FLOW_WINDOW));
  end
  clear video;
end
[~, before] = process_memory(true);
started = tic;
switch mode
  case 'lean'
    [~, count] = voxel_regions(features, p.SCALE);
  case 'whole'
    [EDGES, NODES, NODESPARENTS] = build_voxel_graph(features);
    fuseAlikeRegions(EDGES, NODES, NODESPARENTS, p.SCALE, 0, false);
    clear EDGES;
    [~, count, roots] = root_labels(NODESPARENTS);
    extents = NODES(roots, [2 8:13]); %#ok<NASGU>
    clear NODES NODESPARENTS;
  case 'supervoxels'
    [~, count] = supervoxels(features, p);
  case 'pipeline'
    result = segment_video(video, p);
    count = result.levels(1).count;
end
seconds = toc(started);
peak = process_memory();
fprintf('%-8s %7.1f s  peak %5.2f GB = %5.1f bytes per voxel  (%.2f GB = %.1f B/voxel before: %s)\n', ...
        mode, seconds, peak / 2^30, peak / voxels, before / 2^30, before / voxels, ...
        ternary(strcmp(mode, 'pipeline'), 'Octave and the video', 'Octave and the features'));
fprintf('         %d regions (after fuseAlikeRegions; the supervoxels for the last two)\n', count);
end

function machine()
% This machine's own limits, beside the figures.
[~, cpu] = system('grep -m1 "model name" /proc/cpuinfo | cut -d: -f2');
[~, mem] = system('grep MemTotal /proc/meminfo | tr -s " " | cut -d" " -f2');
fprintf('machine: %s, %d cores, %.1f GB of memory\n', strtrim(cpu), nproc(), ...
        str2double(mem) / 2^20);
% Huge pages change the merging's time by a fifth or more: say whether the
% kernel offers them and whether this process asks for them.
thp = fileread_or('/sys/kernel/mm/transparent_hugepage/enabled', 'unknown');
tunables = getenv('GLIBC_TUNABLES');
if isempty(tunables)
  tunables = 'none';
end
fprintf('huge pages: %s (GLIBC_TUNABLES %s)\n', strtrim(thp), tunables);
end

function text = fileread_or(name, fallback)
text = fallback;
if exist(name, 'file') == 2
  text = fileread(name);
end
end

function ok = whole_number(x)
ok = isnumeric(x) && isscalar(x) && isreal(x) && x == round(x);
end

function text = disp_text(x)
if ischar(x)
  text = x;
else
  text = strtrim(disp(x));
end
end

function v = ternary(c, a, b)
if c, v = a; else, v = b; end
end

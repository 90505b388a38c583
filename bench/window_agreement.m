function window_agreement(frames, width, window, overlap)
% WINDOW_AGREEMENT  How well the ids of segment_windows hold across its cuts,
%   against segment_video on the whole clip: figures, not a test. The clip
%   is the first FRAMES frames of OpenCV's vtest.avi at WIDTH pixels
%   (default 120 frames of 320x240), in windows of WINDOW frames that
%   overlap by OVERLAP (default 40 and 8).
%   For each level, of the pixels whose region the whole-clip run keeps
%   from one frame to the next, the share whose id the windows keep too:
%   at the cuts, and at the other frames (what the windows' own
%   segmentations differ by anyway). Without carried ids the share at the
%   cuts would be 0. Without vtest.avi (Debian's opencv-doc), a generated
%   clip of that size; in the quick mode (bench_quick), 12 frames of 32x24
%   in windows of 6 that overlap by 2.
if nargin < 1, frames = 120; end
if nargin < 2, width = 320; end
if nargin < 3, window = 40; end
if nargin < 4, overlap = 8; end
% Checked before the long runs.
counts = [frames width window overlap];
if ~isnumeric(counts) || numel(counts) ~= 4 || any(counts ~= round(counts)) ...
    || any(counts(1:3) < 1) || overlap < 0 || overlap >= window
  error('bench:windows', ['FRAMES, WIDTH and WINDOW must be whole numbers above 0, ' ...
                          'OVERLAP one of 0 or more below WINDOW']);
end
if bench_quick()
  [frames, width, window, overlap] = deal(12, 32, 6, 2);
end
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'examples', 'demo'));
addpath(fullfile(here, '..', 'examples', 'pipeline'));
sample = '/usr/share/doc/opencv-doc/examples/data/vtest.avi';
if exist(sample, 'file') == 2 && ~bench_quick()
  clip = open_frames(sample, frames, width);
  video = clip.read(1, clip.frames);
  clear clip;
else
  clip = make_clip(struct('frames', frames, 'height', round(width * 3 / 4), 'width', width));
  video = clip.video;
  clear clip;
end
p = segmentation_defaults();
started = tic;
whole = segment_video(video, p);
fprintf('whole clip: %.1f s, %d levels\n', toc(started), numel(whole.levels));
started = tic;
got = segment_windows(video, p, struct('window', window, 'overlap', overlap));
fprintf('windows of %d frames, overlap %d: %.1f s, %d windows, %d levels\n', window, overlap, ...
        toc(started), size(got.windows, 1), numel(got.levels));
cuts = got.windows(2:end, 3)';            % the first frame each later window wrote
T = size(video, 4);
inside = setdiff(2:T, cuts);
fprintf('%d frames of %dx%d; cuts before frames %s\n', T, size(video, 2), size(video, 1), mat2str(cuts));
fprintf(' level  regions (whole / windows)  kept at the cuts  kept elsewhere\n');
for k = 1:min(numel(whole.levels), numel(got.levels))
  ref = whole.levels(k).labels;
  lab = got.levels(k).labels;
  fprintf('%6d  %10d / %-12d  %16.3f  %14.3f\n', k, whole.levels(k).count, got.levels(k).count, ...
          kept_share(ref, lab, cuts), kept_share(ref, lab, inside));
end
end

function share = kept_share(ref, lab, frames)
kept = 0;
agree = 0;
for c = frames
  same = ref(:, :, c - 1) == ref(:, :, c);
  kept = kept + nnz(same);
  agree = agree + nnz(same & lab(:, :, c - 1) == lab(:, :, c));
end
share = agree / max(kept, 1);
end

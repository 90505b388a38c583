function dump_clips(folder)
% DUMP_CLIPS  The clips levels_equivalence was measured on, each dumped by
%   dump_octave_levels into a subfolder of FOLDER: the demo clip (also with
%   REGIONS 5, and with every other level parameter changed), 40 frames of vtest.avi at 320 x 240 (also with REGIONS 25,
%   and frames 61 to 100), and 40 frames of DAVIS 2016 cows at 320 x 180.
%   A clip whose source is missing is left out with a note. Then, from the
%   build folder: tests/segmentation/levels_equivalence FOLDER/<clip>.
%   Needs build/mex, examples/pipeline, examples/demo and this folder on the path.
here = fileparts(mfilename('fullpath'));
clip = make_clip(struct());
dump_octave_levels(clip.video, fullfile(folder, 'demo'));
dump_octave_levels(clip.video, fullfile(folder, 'demo_regions5'), struct('REGIONS', 5));
dump_octave_levels(clip.video, fullfile(folder, 'demo_changed'), ...
                   struct('BINS', 12, 'REGION_SCALE', 3, 'SCALE_GROWTH', 1.3, 'MAX_WEIGHT', 0.7, ...
                          'LEVELS', 12, 'MIN_REGIONS', 4));
vtest = '/usr/share/doc/opencv-doc/examples/data/vtest.avi';
if exist(vtest, 'file')
  c = open_frames(vtest, 100, 320);
  dump_octave_levels(c.read(1, 40), fullfile(folder, 'vtest'));
  dump_octave_levels(c.read(1, 40), fullfile(folder, 'vtest_regions25'), struct('REGIONS', 25));
  dump_octave_levels(c.read(61, 100), fullfile(folder, 'vtest_61'));
else
  fprintf('dump_clips: no %s (Debian''s opencv-doc): vtest left out\n', vtest);
end
cows = fullfile(here, '..', '..', '..', 'shared', 'data', 'davis2016', 'JPEGImages', '480p', 'cows');
if exist(cows, 'dir')
  c = open_frames(cows, 40, 320);
  dump_octave_levels(c.read(1, c.frames), fullfile(folder, 'cows'));
else
  fprintf('dump_clips: no %s: the DAVIS clip left out\n', cows);
end
end

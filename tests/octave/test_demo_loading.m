function test_demo_loading ()
  % The demo's way in: folders of frames in natural order, video files
  % through ffmpeg under names that a shell would misread, caps that say so,
  % sources that are not there, and a montage that fits a screen.
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples', 'demo'));
  root = tempname ();
  mkdir (root);
  confirm_recursive_rmdir (false, 'local');
  cleanup = onCleanup (@() rmdir (root, 's'));

  % Frame k is grey level 10 k, written under names that sort wrongly as
  % text: 1 ... 12 and 007 among them.
  folder = fullfile (root, 'frames');
  mkdir (folder);
  names = {'1', '2', '3', '4', '5', '6', '007', '8', '9', '10', '11', '12'};
  for k = 1:numel (names)
    imwrite (uint8 (10 * k * ones (6, 8, 3)), fullfile (folder, [names{k} '.png']));
  end
  clip = open_frames (folder, 0, 0);
  rf_same ('folder: every frame, in natural order', ...
           round (255 * squeeze (clip.read (1, clip.frames)(1, 1, 1, :)))', 10 * (1:12));
  rf_check ('folder: no cap applied, none stated', isempty (clip.notes));
  clip = open_frames (folder, 5, 4);
  v = clip.read (2, 5);
  rf_same ('folder capped: frames 2 to 5, shrunk', ...
           [size(v), round(255 * squeeze (v(1, 1, 1, :)))'], [3 4 3 4, 10 * (2:5)]);
  stated = {'kept the first 5 of 12 images (MAX_FRAMES=5; MAX_FRAMES=0 keeps all)', ...
            'shrunk 8x6 to 4x3 (WIDTH=4; WIDTH=0 keeps the full size)'};
  rf_check (sprintf ('folder capped: both caps stated with the option that lifts them:\n  %s', ...
                     strjoin (clip.notes, '\n  ')), isequal (clip.notes, stated));

  missing = fullfile (root, 'no such folder');
  rf_raises ('a missing folder is reported as missing', @() open_frames (missing, 0, 0), ...
             ['No such folder or video file: ' missing]);
  empty = fullfile (root, 'empty');
  mkdir (empty);
  rf_raises ('a folder without images says so', @() open_frames (empty, 0, 0), ...
             ['No images (png, jpg, bmp, tif, gif) in ' empty]);

  % A lossless video of the same frames, in a folder and under a name full
  % of shell syntax: it must decode exactly, and nothing else may run.
  [status, ~] = system ('command -v ffmpeg && command -v ffprobe');
  if status == 0
    odd = fullfile (root, 'it''s $(touch HIT) `touch HIT`');
    mkdir (odd);
    video = fullfile (odd, 'a "b" ; touch HIT |.avi');
    rename (fullfile (folder, '007.png'), fullfile (folder, '7.png'));
    system (sprintf (['cd ''%s'' && ffmpeg -nostdin -loglevel error -i %%d.png ' ...
                      '-c:v ffv1 -pix_fmt bgr0 -y ''%s/v.avi'''], folder, root));
    rename (fullfile (root, 'v.avi'), video);   % movefile would go through a shell
    here = pwd ();
    cd (root);
    restore = onCleanup (@() cd (here));
    clip = open_frames (video, 0, 0);
    rf_check ('video: the shell syntax in its name ran nothing', ...
              exist (fullfile (root, 'HIT'), 'file') == 0 && exist ('HIT', 'file') == 0);
    got = clip.read (1, clip.frames);
    rf_same ('video: every frame decoded exactly, in order', ...
             [size(got), round(255 * squeeze (got(1, 1, 1, :)))'], [6 8 3 12, 10 * (1:12)]);
    clip = open_frames (video, 3, 4);
    stated = {'kept the first 3 of 12 frames (MAX_FRAMES=3; MAX_FRAMES=0 keeps all)', ...
              'shrunk 8x6 to 4x3 (WIDTH=4; WIDTH=0 keeps the full size)'};
    rf_check (sprintf ('video capped: first frames, shrunk, both caps stated:\n  %s', ...
                       strjoin (clip.notes, '\n  ')), ...
              isequal (size (clip.read (1, clip.frames)), [3 4 3 3]) && isequal (clip.notes, stated));
    clear restore;
  else
    printf ('ffmpeg is not installed: the video cases are skipped\n');
  end

  % Large frames are shrunk so that the montage fits a screen.
  big = rand (576, 768, 3, 2);
  ids = repmat (kron ([1 2; 3 4], ones (288, 384)), [1 1 2]);
  columns = struct ('title', {'input', 'L1: 4', 'L2: 4', 'L3: 4', 'L4: 4'}, ...
                    'ids', {[], ids, ids, ids, ids});
  img = render_montage (big, columns, [1 2]);
  rf_check (sprintf ('montage of 5 columns of 768 px fits 1800 px (%d)', size (img, 2)), ...
            size (img, 2) <= 1800 && size (img, 2) > 1200);
end

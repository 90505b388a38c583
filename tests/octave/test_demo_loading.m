function test_demo_loading ()
  % The Octave way in to video: folders of frames in natural order, video files
  % through ffmpeg under names that a shell would misread, caps that say so,
  % and sources that are not there (open_frames, which the benchmarks and
  % the comparison with the library read video with).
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

    % Phone videos carry a quarter turn: read upright, as players show them,
    % the frames of the untagged video turned.
    wide = fullfile (root, 'wide.mp4');
    turned = fullfile (root, 'turned.mp4');
    ffmpeg (['-f lavfi -i testsrc=size=96x48:rate=10 -frames:v 12 -pix_fmt yuv420p'], wide);
    ffmpeg (sprintf ('-i ''%s'' -c copy -metadata:s:v:0 rotate=90', wide), turned);
    stored = open_frames (wide, 0, 0).read (1, 12);
    clip = open_frames (turned, 0, 0);
    got = clip.read (1, clip.frames);
    quarter = {permute(stored(end:-1:1, :, :, :), [2 1 3 4]), permute(stored(:, end:-1:1, :, :), [2 1 3 4])};
    rf_check (sprintf ('video turned a quarter: 12 frames of 48x96, upright (%s)', mat2str (size (got))), ...
              isequal ([clip.frames clip.width clip.height], [12 48 96]) && isequal (size (got), [96 48 3 12]) ...
              && any (cellfun (@(q) max (abs (q(:) - got(:))) < 0.05, quarter)) && isempty (clip.notes));
    clip = open_frames (turned, 0, 24);
    rf_check (sprintf ('video turned a quarter, shrunk: 24x48, the cap said of the upright size:\n  %s', ...
                       strjoin (clip.notes, '\n  ')), isequal (size (clip.read (1, 2)), [48 24 3 2]) ...
              && isequal (clip.notes, {'shrunk 48x96 to 24x48 (WIDTH=24; WIDTH=0 keeps the full size)'}));

    % A file cut short keeps the frames before the cut and says so, with
    % ffmpeg's error, not as a cap; a cap below the cut is a cap; a whole
    % file says nothing. Cut before its index, it cannot be read at all.
    whole = fullfile (root, 'whole.mp4');
    cut = fullfile (root, 'cut.mp4');
    forty = '-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 40 -pix_fmt yuv420p';
    ffmpeg ([forty ' -movflags +faststart'], whole);
    clip = open_frames (whole, 0, 0);
    rf_check ('a whole mp4: all 40 frames, no note', clip.frames == 40 && isempty (clip.notes));
    cut_short (whole, cut, 0.65);
    clip = open_frames (cut, 40, 0);
    note = sprintf ('the video ended early or failed to decode after frame %d of 40: ', clip.frames);
    rf_check (sprintf ('a cut mp4: the frames before the cut, said with the error:\n  %s', ...
                       strjoin (clip.notes, '\n  ')), ...
              clip.frames >= 1 && clip.frames < 40 && numel (clip.notes) == 1 ...
              && strncmp (clip.notes{1}, note, numel (note)) && numel (clip.notes{1}) > numel (note) + 10 ...
              && isequal (size (clip.read (1, clip.frames)), [48 64 3 clip.frames]));
    clip = open_frames (cut, 2, 0);
    rf_check (sprintf ('a cut mp4 capped before the cut: the cap said (%s)', strjoin (clip.notes, '; ')), ...
              clip.frames == 2 && numel (clip.notes) == 1 && strncmp (clip.notes{1}, 'kept the first 2 of', 19));
    ffmpeg (forty, whole);     % the index at the end
    cut_short (whole, cut, 0.65);
    try
      open_frames (cut, 0, 0);
      message = '(no error)';
    catch err
      message = err.message;
    end
    rf_check (sprintf ('an mp4 cut before its index: cannot be read, and why (%s)', message), ...
              strncmp (message, ['ffmpeg cannot read a video in ' cut ': '], numel (cut) + 32) ...
              && ! isempty (strfind (message, 'moov atom not found')));
  else
    printf ('ffmpeg is not installed: the video cases are skipped\n');
  end
end

function ffmpeg (arguments, out)
  % OUT made by ffmpeg with ARGUMENTS; OUT holds no quote.
  status = system (sprintf ('ffmpeg -nostdin -loglevel error %s -y ''%s''', arguments, out));
  if status != 0
    error ('test_demo_loading: ffmpeg could not make %s', out);
  end
end

function cut_short (from, to, share)
  % The first SHARE of the bytes of FROM, into TO.
  fid = fopen (from, 'r');
  bytes = fread (fid, Inf, 'uint8=>uint8');
  fclose (fid);
  fid = fopen (to, 'w');
  fwrite (fid, bytes(1:round (share * end)), 'uint8');
  fclose (fid);
end

function test_segmentation_run ()
  % segment_video on small clips (these wait for the stages): today's
  % interface, the degenerate shapes, any sample class, the file read back
  % equal, windows, and the progress function.
  video = rf_clip (6, 18, 24);
  r = segment_video (video);
  check_result ('clip', r, [18 24 6]);
  stages = {r.times.stage};
  rf_check ('times: the stages in order', isequal (stages(1:3), {'features', 'supervoxels', 'region graph'}) ...
            && all ([r.times.seconds] >= 0));
  rf_check ('level 1: the ids are the supervoxels', isequal (r.levels(1).ids, r.supervoxels));
  rf_check ('parameters: those used', isequal (r.parameters, segmentation_defaults ()));

  % The same frames as double and single in [0, 1], and one field of P
  % given: the same labels as the defaults with that field.
  q = struct ('BINS', 6);
  a = segment_video (video, q);
  for other = {double(video) / 255, single(double (video) / 255)}
    b = segment_video (other{1}, q);
    rf_check (sprintf ('%s video: the labels of uint8', class (other{1})), ...
              isequal ({b.levels.labels}, {a.levels.labels}) && isequal ([b.levels.count], [a.levels.count]));
  end
  full = segmentation_defaults ();
  full.BINS = 6;
  c = segment_video (video, full);
  rf_check ('a missing field takes its default', isequal ({c.levels.ids}, {a.levels.ids}));

  shapes = {[12 16 1], [1 1 5], [1 1 1], [1 9 4], [9 1 4]};
  for k = 1:numel (shapes)
    s = shapes{k};
    clip = 120 * ones ([s(1) s(2) 3 s(3)], 'uint8');
    check_result (sprintf ('%d x %d x %d frames', s), segment_video (clip), s);
  end

  % The file, read back equal.
  file = [tempname() '.h5'];
  cleanup = onCleanup (@() delete (file));
  save_hierarchy (r, file);
  back = load_hierarchy (file);
  rf_check ('file: read back equal', isequal (back, r));

  % Windows: every frame labelled, ids carried across the cuts.
  long = rf_clip (14, 18, 24);
  w = segment_video (long, struct ('WINDOW', 6, 'OVERLAP', 2));
  check_result ('windows', w, [18 24 14]);
  coarsest = w.levels(end).ids;
  rf_check ('windows: a region lasts from the first frame to the last', ...
            ! isempty (intersect (unique (coarsest(:, :, 1)), unique (coarsest(:, :, end)))));

  % Progress: shares that grow to 1, a line each time.
  global rf_progress_seen
  rf_progress_seen = zeros (0, 1);
  segment_video (video, [], @note);
  rf_check ('progress: shares grow to 1', ! isempty (rf_progress_seen) ...
            && all (diff (rf_progress_seen) >= 0) && rf_progress_seen(end) == 1);
  rf_refused ('progress: its error ends the run', @() segment_video (video, [], @(varargin) error ('stop here')), ...
              'regionfuse:segment_video:progressFailed', 'the PROGRESS function raised an error: stop here$');
end

function note (stage, done, text)
  global rf_progress_seen
  if ischar (stage) && ischar (text) && ! isempty (text)
    rf_progress_seen(end + 1, 1) = done;
  end
end

function check_result (label, r, shape)
  ok = ! isempty (r.levels);
  for k = 1:numel (r.levels)
    lab = r.levels(k).labels;
    n = r.levels(k).count;
    ok = ok && isa (lab, 'uint32') && isequal (size (lab, 1:3), shape) ...
         && isequal (unique (lab(:))', 1:n) && numel (unique (r.levels(k).ids)) == n;
  end
  rf_check (sprintf ('%s: every level labels every voxel 1 to count', label), ok);
end

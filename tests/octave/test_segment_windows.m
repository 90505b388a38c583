function test_segment_windows ()
  % segment_windows on a clip that fits both ways: every level labels every
  % voxel 1 to count; what goes to disk is what stays in memory; and across
  % each cut, where the whole-clip run keeps a region from one frame to the
  % next, the windows keep its id too.
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', '..', 'examples', 'demo'));
  addpath (fullfile (here, '..', '..', 'examples', 'pipeline'));
  clip = make_clip (struct ('frames', 14, 'height', 36, 'width', 48, 'textured', false, ...
                            'noise', 0.01));
  p = segmentation_defaults ();
  opts = struct ('window', 6, 'overlap', 2);
  got = segment_windows (clip.video, p, opts);
  whole = segment_video (clip.video, p);
  rf_same ('windows: frames read, frames written', got.windows, ...
           [1 6 1 5; 5 10 6 9; 9 14 10 14]);
  for k = 1:numel (got.levels)
    lab = got.levels(k).labels;
    rf_check (sprintf ('level %d: labels 1 to count over every voxel (%d)', k, got.levels(k).count), ...
              isequal (size (lab), size (clip.truth)) ...
              && isequal (unique (lab(:))', 1:got.levels(k).count));
  end
  % Extents and colour histograms of the ids over the whole clip, counted
  % here from the labels: those of a region lasting across a cut go on.
  [H, W, T] = size (clip.truth);
  [y, x, t] = ndgrid (1:H, 1:W, 1:T);
  q = p;
  q.FLOW_DIRECTIONS = 0;
  q.TEXTURE_DIRECTIONS = 0;
  bins = zeros (H * W, T, 3);
  for f = 1:T
    bins(:, f, :) = reshape (voxel_histogram_bins (clip.video, [], f, q), H * W, 1, 3);
  end
  bins = reshape (bins, [], 3) + (0:2) * p.BINS;
  for k = [1 numel(got.levels)]
    id = got.levels(k).labels(:);
    n = got.levels(k).count;
    want = [accumarray(id, 1), accumarray(id, t(:), [], @min), accumarray(id, t(:), [], @max), ...
            accumarray(id, y(:), [], @min), accumarray(id, y(:), [], @max), ...
            accumarray(id, x(:), [], @min), accumarray(id, x(:), [], @max)];
    rf_same (sprintf ('level %d: extents over the whole clip', k), got.levels(k).extents, want);
    rf_same (sprintf ('level %d: histograms over the whole clip', k), got.levels(k).histograms, ...
             accumarray ([repmat(id, 3, 1), bins(:)], 1, [n, 3 * p.BINS]));
    rf_check (sprintf ('level %d: some region lasts across a cut', k), ...
              any (want(:, 2) <= 5 & want(:, 3) >= 6) && any (want(:, 2) <= 9 & want(:, 3) >= 10));
  end

  % Across the cuts (frames 5 to 6 and 9 to 10) at the finest level.
  lab = got.levels(1).labels;
  ref = whole.levels(1).labels;
  kept = 0;
  agree = 0;
  for c = [6 10]
    same = ref(:, :, c - 1) == ref(:, :, c);
    kept = kept + nnz (same);
    agree = agree + nnz (same & lab(:, :, c - 1) == lab(:, :, c));
  end
  % Without carried ids this share would be 0; the windows' own differences
  % from the whole clip keep it below 1 inside a window too (0.96 to 0.99).
  rf_check (sprintf ('ids across the cuts agree with the whole clip: %.3f >= 0.9', agree / kept), ...
            agree / kept >= 0.9);

  out = tempname ();
  confirm_recursive_rmdir (false, 'local');
  cleanup = onCleanup (@() rmdir (out, 's'));
  opts.out = out;
  opts.keep = [2 9];
  disk = segment_windows (clip.video, p, opts);
  for k = 1:numel (disk.levels)
    back = zeros (size (clip.truth));
    for w = 1:size (disk.files, 2)
      f = load (disk.files{k, w});
      back(:, :, f.first:f.last) = double (f.labels);
    end
    rf_same (sprintf ('level %d: the files hold the labels kept in memory', k), ...
             back, got.levels(k).labels);
    rf_same (sprintf ('level %d: the frames kept', k), disk.levels(k).kept, ...
             got.levels(k).labels(:, :, [2 9]));
  end
  saved = load (fullfile (out, 'segmentation.mat'));
  rf_same ('segmentation.mat: the extents and histograms', {saved.extents, saved.histograms}, ...
           {{got.levels.extents}', {got.levels.histograms}'});
end

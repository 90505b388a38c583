function test_voxel_regions ()
  % The voxel stage built in groups of weight levels gives, bit for bit,
  % what one fuseAlikeRegions call on the whole voxel graph gives, its edges
  % in the order of build_voxel_graph (by level, then by first voxel): on clips
  % with noise, with many equal weights (flat colours, zeros among them), a
  % NaN, and shapes of one frame, one row or one column; with buckets of a
  % few dozen edges, so that ties and zeros straddle many calls.
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', '..', 'examples', 'demo'));
  addpath (fullfile (here, '..', '..', 'examples', 'pipeline'));
  noisy = make_clip (struct ('frames', 5, 'height', 18, 'width', 24, 'textured', false, ...
                             'noise', 0.05));
  flat = make_clip (struct ('frames', 4, 'height', 12, 'width', 16, 'textured', false, ...
                            'noise', 0));
  nan_voxel = features_of (flat.video);
  nan_voxel(5, 7, 2, 1) = NaN;
  cases = {
    'noise, 5 x 18 x 24',            features_of(noisy.video),                      0.1,  40
    'flat colours, many ties',       features_of(flat.video),                       0.1,  25
    'flat colours, one bucket',      features_of(flat.video),                       0.1,  2^20
    'a NaN feature',                 nan_voxel,                                     0.1,  25
    'one frame',                     features_of(noisy.video(:, :, :, 1)),          0.5,  30
    'one row',                       features_of(noisy.video(1, :, :, :)),          0.05, 7
    'one column, one channel',       features_of(noisy.video(:, 1, 1, :)),          0.05, 3
  };
  for k = 1:rows (cases)
    [name, features, scale, block] = cases{k, :};
    [E, N, P] = build_voxel_graph (features);
    fuseAlikeRegions (E, N, P, scale, 0, false);
    [want, count, roots] = root_labels (P);
    want = reshape (want, size (features, 1), size (features, 2), size (features, 3));
    [labels, got_count, extents] = voxel_regions (features, scale, [], block);
    rf_check (sprintf ('%s: some unions, several regions (%d of %d)', name, count, numel (want)), ...
              count > 1 && count < numel (want));
    rf_same ([name ': labels'], labels, want);
    rf_same ([name ': count'], got_count, count);
    rf_same ([name ': extents'], extents, N(roots, [2 8:13]));
  end
end

function f = features_of (video)
  [H, W, C, T] = size (video);
  f = permute (video, [1 2 4 3]);
  f = reshape (f, H, W, T, C);
end

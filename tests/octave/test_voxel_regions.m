function test_voxel_regions ()
  % The voxel stage, its edges placed call by call, gives, bit for bit,
  % what one fuseAlikeRegions call on the whole voxel graph gives, its edges
  % in the order of build_voxel_graph (by level, then by first voxel): on clips
  % with noise, with many equal weights (flat colours, zeros among them), a
  % NaN, Inf weights beside NaN ones, and shapes of one frame, one row or one
  % column; with calls of a few dozen edges and pieces of as few voxels, so
  % that ties and zeros straddle many calls and many pieces.
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', '..', 'examples', 'demo'));
  addpath (fullfile (here, '..', '..', 'examples', 'pipeline'));
  noisy = make_clip (struct ('frames', 5, 'height', 18, 'width', 24, 'textured', false, ...
                             'noise', 0.05));
  flat = make_clip (struct ('frames', 4, 'height', 12, 'width', 16, 'textured', false, ...
                            'noise', 0));
  nan_voxel = features_of (flat.video);
  nan_voxel(5, 7, 2, 1) = NaN;
  inf_voxel = nan_voxel;
  inf_voxel(2, 3, 1, 2) = Inf;
  inf_voxel(9, 1, 4, 3) = -Inf;
  cases = {
    'noise, 5 x 18 x 24',            features_of(noisy.video),                      0.1,  40
    'flat colours, many ties',       features_of(flat.video),                       0.1,  25
    'flat colours, one bucket',      features_of(flat.video),                       0.1,  2^20
    'a NaN feature',                 nan_voxel,                                     0.1,  25
    'Inf and NaN features',          inf_voxel,                                     0.1,  20
    'one frame',                     features_of(noisy.video(:, :, :, 1)),          0.5,  30
    'one row',                       features_of(noisy.video(1, :, :, :)),          0.05, 7
    'one column, one channel',       features_of(noisy.video(:, 1, 1, :)),          0.05, 3
    'time edges weighing 2.5 times', features_of(noisy.video),                      0.1,  40
  };
  time_weights = [ones(rows (cases) - 1, 1); 2.5];
  for k = 1:rows (cases)
    [name, features, scale, block] = cases{k, :};
    [E, N, P] = build_voxel_graph (features, time_weights(k));
    fuseAlikeRegions (E, N, P, scale, 0, false);
    [want, count, roots] = root_labels (P);
    want = reshape (want, size (features, 1), size (features, 2), size (features, 3));
    [labels, got_count, extents] = voxel_regions (features, scale, [], block, 0, time_weights(k));
    rf_check (sprintf ('%s: some unions, several regions (%d of %d)', name, count, numel (want)), ...
              count > 1 && count < numel (want));
    rf_same ([name ': labels'], labels, want);
    rf_same ([name ': count'], got_count, count);
    rf_same ([name ': extents'], extents, N(roots, [2 8:13]));
  end
  levels_from_bits ();
  share_bound ();
end

function share_bound ()
  % A ramp of one row: 99 edges of one weight, which one call unites into a
  % single region (each union raises the internal difference to that
  % weight). With a share of a tenth, the walk goes in calls of 4 edges and
  % a region past 10 voxels takes in nothing more: no region exceeds 10 plus
  % the 4 voxels one call can add, and an edge of weight 0 still unites.
  ramp = reshape ((1:100) / 4, 1, 100, 1, 1);        % steps of 0.25, exact
  [~, one] = voxel_regions (ramp, 0.5, []);
  rf_same ('MAX_SHARE 0: the ramp is one region', one, 1);
  [labels, count, extents] = voxel_regions (ramp, 0.5, [], [], 0.1);
  rf_check (sprintf ('MAX_SHARE 0.1: %d regions of at most 14 voxels (%s)', count, ...
                     mat2str (extents(:, 1)')), count > 1 && max (extents(:, 1)) <= 14);
  rf_same ('MAX_SHARE 0.1: regions are runs of the row', labels(:)', cummax (labels(:)'));
  flat = zeros (1, 100, 1, 1);
  [~, count] = voxel_regions (flat, 0.5, [], [], 0.1);
  rf_same ('MAX_SHARE 0.1: weight 0 still unites', count, 1);
end

function levels_from_bits ()
  % weight_levels reads the top 18 bits of each double: the same levels as
  % a shift of its 64 bits, for zeros, subnormals, Inf, NaN of either sign
  % and random bit patterns.
  special = [0; -0; eps(0); 63 * eps(0); 2^46 * eps(0); realmin / 3; realmin; 1; 1.5; ...
             realmax; Inf; -Inf; NaN; -NaN; -1];
  bits = uint64 (randi ([0, 2^32 - 1], 1000, 1)) * 2^32 + uint64 (randi ([0, 2^32 - 1], 1000, 1));
  w = [special; typecast(bits, 'double')];
  rf_same ('weight_levels: the top 18 bits', weight_levels (w), ...
           double (bitshift (typecast (w, 'uint64'), -46)));
  rf_same ('weight_levels: a row in, a column out', weight_levels ([1 2]), [65472; 65536]);
end

function f = features_of (video)
  [H, W, C, T] = size (video);
  f = permute (video, [1 2 4 3]);
  f = reshape (f, H, W, T, C);
end

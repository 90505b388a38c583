function test_demo_pipeline ()
  % The example's segmentation pipeline on tiny clips: the helpers that feed
  % the plug-ins and every level of a flat-coloured clip. make demo runs the
  % library (tests/python/test_demo.py).
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples', 'demo'));
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples', 'pipeline'));

  % Labels from a forest whose chains the plug-ins have left unshortened.
  [labels, count, roots, root] = root_labels ([1; 1; 2; 3; 5; 5; 7]);
  rf_same ('root_labels: labels', labels, [1; 1; 1; 1; 2; 2; 3]);
  rf_same ('root_labels: count and roots', {count, roots}, {3, [1; 5; 7]});
  rf_same ('root_labels: root of each node', root, [1; 1; 1; 1; 5; 5; 7]);

  % Region graph of a 2 x 3 x 2 video: region 3 touches region 1 in space
  % and in time, region 2 touches both in space only. Grey 0.2 has L* 48 and
  % grey 0.8 L* 82: with two bins each they fall into different L* bins,
  % and both into the same bin of a* and of b*.
  video_labels = cat (3, [1 1 2; 1 3 2], [1 1 2; 3 3 2]);
  grey = cat (4, [0.2 0.8 0.8; 0.2 0.8 0.8], [0.2 0.8 0.8; 0.2 0.8 0.8]);
  extents = [5 1 2 1 2 1 2; 4 1 2 1 2 3 3; 3 1 2 2 2 1 2];
  p = segmentation_defaults ();
  p.BINS = 2;
  p.FLOW_DIRECTIONS = 0;
  p.TEXTURE_DIRECTIONS = 0;
  [E, N, P, H] = build_region_graph (video_labels, 3, extents, repmat (grey, [1 1 3 1]), [], p);
  rf_same ('region graph: one edge per touching pair', E, [1 2 0; 1 3 0; 2 3 0]);
  rf_same ('region graph: sizes and extents', N(:, [2 8:13]), extents);
  % region 1 has greys 0.2 0.2 0.8 0.2 0.8, region 2 all 0.8, region 3 0.8 0.2 0.8
  rf_same ('region graph: L* histograms counted and normalised', N(:, 14:15), ...
           [3 2; 0 4; 1 2] ./ [5; 4; 3]);
  rf_check ('region graph: a* and b* histograms of greys, one full bin', ...
            isequal (N(:, 16:19), repmat (N(1, 16:19), 3, 1)) ...
            && isequal (sort (N(1, 16:17)), [0 1]) && isequal (sort (N(1, 18:19)), [0 1]));
  rf_same ('region graph: histogram columns, parents', {H, P}, {[14 15; 16 17; 18 19], [1; 2; 3]});
  scoreLinks (E, N, H);
  rf_check ('region graph: scoreLinks weighs it', all (E(:, 3) > 0 & E(:, 3) <= 1));
  p.FLOW_DIRECTIONS = 8;
  p.TEXTURE_DIRECTIONS = 4;
  p.FLOW_TRUST = 0;
  [~, N, ~, H] = build_region_graph (video_labels, 3, extents, repmat (grey, [1 1 3 1]), ...
                                     zeros (2, 3, 2, 2), p);
  rf_same ('region graph: flow and texture histograms after the colours', ...
           H(4:5, :), [20 36; 37 45]);
  rf_check ('region graph: each histogram of each region sums to 1', ...
            all (abs (cellfun (@(c) sum (N(1, c(1):c(2))), num2cell (H, 2)) - 1) < 1e-12));

  % The flow of flat pixels counts for little: a 4 x 24 frame, flat grey in
  % columns 1-8, then a ramp of about 2 L* a pixel. A flat pixel away from
  % the ramp adds next to nothing to the flow histogram; on the ramp it adds
  % 1, and the colour histograms count every pixel in full.
  ramp = repmat ([0.5 * ones(1, 8), 0.5 + 0.02 * (1:16)], 4, 1);
  p.FLOW_TRUST = 1;
  p.TEXTURE_DIRECTIONS = 0;
  [~, counts] = voxel_histogram_bins (repmat (ramp, [1 1 3]), zeros (4, 24, 1, 2), 1, p);
  flow_counts = reshape (counts(:, 4), 4, 24);
  rf_check (sprintf ('FLOW_TRUST: flat pixels 0, ramp 1 (%s)', mat2str (flow_counts(1, :), 2)), ...
            all (flow_counts(:, 1:4)(:) < 0.01) && all (flow_counts(:, 10:20)(:) == 1) ...
            && all (counts(:, 1:3)(:) == 1));
  p.FLOW_TRUST = 0;
  [~, counts] = voxel_histogram_bins (repmat (ramp, [1 1 3]), zeros (4, 24, 1, 2), 1, p);
  rf_check ('FLOW_TRUST 0: every pixel counts 1', all (counts(:) == 1));
  % Noise on a flat grey is steep pixel to pixel: unblurred, most pixels
  % leave the flat bin of the texture histogram; blurred by TEXTURE_SIGMA,
  % most stay in it.
  randn ('seed', 5);
  noisy = repmat (0.5 + 0.03 * randn (32, 32), [1 1 3]);
  p.FLOW_DIRECTIONS = 0;
  p.TEXTURE_DIRECTIONS = 1;
  p.TEXTURE_FLAT = 1;
  flat_share = zeros (1, 2);
  sigmas = [0 1.5];
  for k = 1:2
    p.TEXTURE_SIGMA = sigmas(k);
    bins = voxel_histogram_bins (noisy, [], 1, p);
    flat_share(k) = mean (bins(:, 4) == 1);
  end
  rf_check (sprintf ('TEXTURE_SIGMA: noise leaves the flat bin unblurred only (%s)', ...
                     mat2str (flat_share, 2)), flat_share(1) < 0.5 && flat_share(2) > 0.9);

  % A region too small joins the neighbour of the closest mean, not the
  % biggest one: columns 1-3 (mean 0), column 4 (0.9, 4 pixels a frame),
  % columns 5-6 (1.0), in two frames of 4 x 6.
  frame = repmat ([1 1 1 2 3 3], 4, 1);
  small_labels = cat (3, frame, frame);
  means = [0; 0.9; 1.0];
  values = means(small_labels(:));
  [y, x, t] = ndgrid (1:4, 1:6, 1:2);
  range = @(lab, v) [accumarray(lab(:), v(:), [], @min), accumarray(lab(:), v(:), [], @max)];
  extents_of = @(lab) [accumarray(lab(:), 1), range(lab, t), range(lab, y), range(lab, x)];
  q = struct ('GROW_ROUNDS', 0, 'GROW_SCALE', 0, 'CLEANUP_ROUNDS', 3, ...
              'MIN_MEAN_SIZE', 5, 'MIN_SPAN', 1, 'MIN_DURATION', 1);
  [lab, count, ext] = merge_by_means (small_labels, 3, extents_of (small_labels), values, q);
  rf_same ('merge_by_means: the small region joins the closest mean', ...
           lab(:, :, 1), repmat ([1 1 1 2 2 2], 4, 1));
  rf_check ('merge_by_means: count and extents of the merged regions', ...
            count == 2 && isequal (ext, extents_of (lab)));
  % Growing by the lightest edge of each region, at a scale that lets
  % a distance of 0.1 pass for regions of up to 8 pixels a frame only.
  q.GROW_ROUNDS = 5;
  q.GROW_SCALE = 0.8;
  q.MIN_MEAN_SIZE = 1;
  [lab, count] = merge_by_means (small_labels, 3, extents_of (small_labels), values, q);
  rf_same ('merge_by_means: growing stops at the size the scale allows', ...
           lab(:, :, 2), repmat ([1 1 1 2 2 2], 4, 1));
  rf_same ('lightest_edges: the lightest of each region, in their order', ...
           lightest_edges ([1 2 0.5; 2 3 0.1; 1 3 0.3; 3 4 0.2], 4), [2 3 0.1; 1 3 0.3; 3 4 0.2]);
  rf_same ('lightest_edges: only those of the chosen regions', ...
           lightest_edges ([1 2 0.5; 2 3 0.1; 1 3 0.3; 3 4 0.2], 4, logical ([1 0 0 1]')), ...
           [1 3 0.3; 3 4 0.2]);
  % Crumbs: in 12 frames of 4 x 6, region 3 (columns 4-5 of frame 1, mean
  % 0.9) has 8 voxels and lasts a frame; region 4 (row 1 of column 6, mean
  % 0.5) has 12 and lasts all 12 frames. Both pass the minimum per frame.
  % Small in all (the mean region has 72 voxels), region 3 joins region 2 of
  % the closest mean (1.0); region 4 stays unless all 12 frames count as
  % short too.
  first = [1 1 1 3 3 4; 1 1 1 3 3 4; 1 1 1 3 3 2; 1 1 1 3 3 2];
  later = [1 1 1 2 2 4; 1 1 1 2 2 4; 1 1 1 2 2 2; 1 1 1 2 2 2];
  later(2, 6) = 2;
  first(2, 6) = 3;
  crumbs = cat (3, first, repmat (later, [1 1 11]));
  [y, x, t] = ndgrid (1:4, 1:6, 1:12);
  range = @(lab, v) [accumarray(lab(:), v(:), [], @min), accumarray(lab(:), v(:), [], @max)];
  extents_of = @(lab) [accumarray(lab(:), 1), range(lab, t), range(lab, y), range(lab, x)];
  means = [0; 1.0; 0.9; 0.5];
  q = struct ('GROW_ROUNDS', 0, 'GROW_SCALE', 0, 'CLEANUP_ROUNDS', 3, 'MIN_MEAN_SIZE', 1, ...
              'MIN_SPAN', 1, 'MIN_DURATION', 1);
  % SHORT_SHARE and MIN_RELATIVE_SIZE, the region of each crumb after
  for c = {{0.5, 0.25, [1 2 2 3]}, {1.1, 0.25, [1 2 2 2]}, {0.5, 0, [1 2 3 4]}}
    [q.SHORT_SHARE, q.MIN_RELATIVE_SIZE, expected] = c{1}{:};
    [lab, count, ext] = merge_by_means (crumbs, 4, extents_of (crumbs), means(crumbs(:)), q);
    found = [lab(4, 1, 1), lab(4, 6, 2), lab(1, 4, 1), lab(1, 6, 1)];
    rf_check (sprintf ('merge_by_means: crumbs with SHORT_SHARE %g, MIN_RELATIVE_SIZE %g: %s', ...
                       q.SHORT_SHARE, q.MIN_RELATIVE_SIZE, mat2str (found)), ...
              isequal (found, expected) && count == max (expected) && isequal (ext, extents_of (lab)));
  end

  % Edges too heavy for the larger region's share of a frame of 100 pixels,
  % at a limit of 0.05: region 1 covers half the frame (500 pixels over 10
  % frames), 2 and 3 a tenth (100 over 10, 20 over 2), 4 a hundredth.
  nodes = zeros (4, 13);
  nodes(:, [2 8 9]) = [500 1 10; 100 1 10; 20 4 5; 5 1 5];
  cases = {[1 2 0.1], false, 'half the frame, at its limit 0.1'; ...
           [2 1 0.11], true, 'half the frame, above 0.1, either way round'; ...
           [2 3 0.5], false, 'a tenth, at 0.5'; ...
           [3 4 0.51], true, 'a tenth over two frames, above 0.5'; ...
           [4 4 5.5], true, 'a hundredth, above 5'; ...
           [2 4 0.3], false, 'a tenth and a hundredth, below 0.5'};
  for k = 1:rows (cases)
    rf_same (['doubtful_edges: ' cases{k, 3}], ...
             doubtful_edges (cases{k, 1}, nodes, 0.05, 100), cases{k, 2});
  end
  rf_same ('doubtful_edges: no edges', doubtful_edges (zeros (0, 3), nodes, 0.05, 100), ...
           false (0, 1));
  % And at a limit of 0.02 over the smaller region's share: two tenths unite
  % across at most 0.2, a half and a hundredth as before.
  cases = {[2 3 0.2], false, 'two tenths, at 0.2'; ...
           [3 2 0.21], true, 'two tenths, above 0.2'; ...
           [1 4 0.1], false, 'a half and a hundredth, at the larger one''s 0.1'; ...
           [1 4 0.11], true, 'a half and a hundredth, above 0.1'};
  for k = 1:rows (cases)
    rf_same (['doubtful_edges, both regions: ' cases{k, 3}], ...
             doubtful_edges (cases{k, 1}, nodes, 0.05, 100, 0.02), cases{k, 2});
  end

  % Union costs from two-bin colour histograms: region 1 (3 voxels) all in
  % the first bin of each channel, 2 (6 voxels) all in the second of L*
  % only, 3 (6 voxels) half in each bin of L*. Cost: 3 * 6 / 9 = 2 times the
  % squared distance of the means in bins.
  hist_columns = [14 15; 16 17; 18 19];
  nodes = zeros (3, 19);
  nodes(:, 2) = [3; 6; 6];
  nodes(:, 14:19) = [1 0 1 0 1 0; 0 1 1 0 1 0; 0.5 0.5 1 0 1 0];
  rf_same ('union_costs: a bin apart, half a bin apart, alike means', ...
           union_costs ([1 2 0; 1 3 0; 3 3 0], nodes, hist_columns), [2; 0.5; 0]);

  % Contrast where regions meet: two flat greys side by side in a 2 x 2
  % frame, unblurred. The pairs across are the two rows, those inside the
  % two columns; after the union everything is inside region 1.
  two = [1 2; 1 2];
  d = norm (diff (rgb_to_lab ([0.2 0.2 0.2; 0.8 0.8 0.8]))) / 100;
  [across, inside] = boundary_contrast (two, 2, repmat (reshape ([0.2 0.8; 0.2 0.8], 2, 2), [1 1 3]), ...
                                        0, region_neighbours (two, 2));
  rf_check ('boundary_contrast: sums and pairs across and inside', ...
            all (abs (across - [2 * d, 2]) < 1e-12) && isequal (inside, [0 1; 0 1]));
  [E, across, inside] = region_contrast ([1 2 0], across, inside, [1; 1], 2);
  rf_check ('region_contrast: a united edge moves inside its region', isempty (E) ...
            && isempty (across) && all (abs (inside - [2 * d, 4; 0 0]) < 1e-12));
  % Unions in a random graph: the edges unique_edges gives, nothing lost.
  rand ('seed', 3);
  noisy = randi (30, 12, 14, 5);
  E = region_neighbours (noisy, 30);
  [across, inside] = boundary_contrast (noisy, 30, rand (12, 14, 3, 5), 0.8, E);
  root = (1:30)';
  root(5:10) = 4;
  root(20) = 3;
  [E2, across2, inside2] = region_contrast (E, across, inside, root, 30);
  rf_check ('region_contrast: edges of unique_edges, sums and pairs kept', ...
            isequal (E2, unique_edges (root(E(:, 1)), root(E(:, 2)), 30)) ...
            && abs (sum ([across; inside](:, 1)) - sum ([across2; inside2](:, 1))) < 1e-9 ...
            && sum ([across; inside](:, 2)) == sum ([across2; inside2](:, 2)) ...
            && sum ([across; inside](:, 2)) == 5 * (11 * 14 + 12 * 13));

  % Optical flow of a smooth texture shifted by whole and half pixels.
  [x, y] = meshgrid (1:64, 1:48);
  texture = @(x, y) sin (x / 3) .* cos (y / 4) + 0.5 * sin ((x + 2 * y) / 5);
  for shift = {[2 0], [0 -1], [1.5 1], [-3 2]}
    s = shift{1};
    [u, v] = optical_flow (texture (x, y), texture (x - s(1), y - s(2)), 2);
    inner = {8:40, 8:56};
    found = [median(reshape (u(inner{:}), [], 1)), median(reshape (v(inner{:}), [], 1))];
    rf_check (sprintf ('optical flow of a shift by %s: %s', mat2str (s), mat2str (found, 3)), ...
              all (abs (found - s) < 0.1));
  end

  % The flow of a frame shifted and brightened by a tenth, or only
  % brightened: a change of light moves no pixel (read as motion, it moves
  % the flattest ones by 3 pixels).
  smooth = 0.5 + 0.2 * texture (x, y);
  for change = {[1 0.5], [0 0]}
    s = change{1};
    pair = cat (4, smooth, 1.1 * (0.5 + 0.2 * texture (x - s(1), y - s(2))));
    flow = video_flow (repmat (pair, [1 1 3 1]), 2);
    worst = max (reshape (hypot (flow(inner{:}, 1, 1) - s(1), flow(inner{:}, 1, 2) - s(2)), [], 1));
    rf_check (sprintf ('video_flow of a shift by %s, 10 %% brighter: off by %.3g at most', mat2str (s), worst), ...
              worst < 0.25);
  end

  % The whole pipeline on flat-coloured objects, without noise.
  clip = make_clip (struct ('frames', 8, 'height', 48, 'width', 64, ...
                            'textured', false, 'noise', 0));
  params = segmentation_defaults ();
  params.MIN_REGIONS = 5;
  result = segment_video (clip.video, params);
  levels = result.levels;
  rf_check ('pipeline: a hierarchy of several levels', numel (levels) >= 4);
  counts = [levels.count];
  rf_check (sprintf ('pipeline: each level has fewer regions (%s)', mat2str (counts)), ...
            all (diff (counts) < 0) && counts(end) >= params.MIN_REGIONS);
  for k = 1:numel (levels)
    lab = levels(k).labels;
    ids = levels(k).ids;
    label = sprintf ('pipeline level %d (%d regions)', k, counts(k));
    rf_check ([label ': labels cover every voxel'], ...
              isequal (size (lab), size (clip.truth)) && all (lab(:) >= 1) ...
              && isequal (unique (lab(:))', 1:counts(k)));
    % ids name the same partition as labels
    pairs = unique ([lab(:), ids(:)], 'rows');
    rf_check ([label ': ids match labels'], rows (pairs) == counts(k) ...
              && numel (unique (pairs(:, 2))) == counts(k));
    share = max (accumarray (lab(:), 1)) / numel (lab);
    first = max (accumarray (levels(1).labels(:), 1)) / numel (lab);
    rf_check (sprintf ('%s: no region grown past a share of %g (%.2f)', label, ...
                       params.MAX_SHARE, share), share <= max (params.MAX_SHARE, first));
    m = segmentation_metrics (lab, clip.truth, 1);
    rf_check (sprintf ('%s: boundary recall %.3f >= 0.95', label, m.br), m.br >= 0.95);
    rf_check (sprintf ('%s: achievable accuracy %.3f >= 0.98', label, m.asa), m.asa >= 0.98);
    rf_check (sprintf ('%s: undersegmentation %.3f <= 0.03', label, m.ue), m.ue <= 0.03);
  end
  rf_check ('pipeline: labels and ids held as uint32', ...
            all (cellfun (@(c) isa (c, 'uint32'), {levels.labels, levels.ids})));
  if numel (levels) > 1
    rf_check ('pipeline: a merged region keeps a surviving id', ...
              all (ismember (unique (levels(end).ids(:)), unique (levels(1).ids(:)))));
  end

  % A requested region count: below where the adaptive levels stop, between
  % two of them, and a single region. The levels above the request are those
  % of the run without one; the coarsest has exactly the count.
  for n = [3 40 1]
    params.REGIONS = n;
    r = segment_video (clip.video, params);
    lab = r.levels(end).labels;
    above = r.levels(1:end-1);
    same = numel (above) <= numel (levels);
    for k = 1:numel (above)
      same = same && isequal (above(k).labels, levels(k).labels);
    end
    rf_check (sprintf ('REGIONS %d: levels %s', n, mat2str ([r.levels.count])), ...
              r.levels(end).count == n && isequal (unique (lab(:))', 1:n) && same ...
              && rows (unique ([lab(:), r.levels(end).ids(:)], 'rows')) == n);
  end
  params.REGIONS = 1e6;
  warning ('error', 'segment_video:regions');
  try
    segment_video (clip.video, params);
    id = '';
  catch err
    id = err.identifier;
  end
  warning ('on', 'segment_video:regions');
  rf_check ('REGIONS above the supervoxels: a warning', strcmp (id, 'segment_video:regions'));
  params.REGIONS = [];

  % A cap on the edge weight that rises once no edge is left under it: the
  % levels under the fixed cap come first, then the hierarchy goes lower.
  for cap = [0.05 0.2]
    params.MAX_WEIGHT = cap;
    params.MAX_WEIGHT_LIMIT = cap;
    fixed = [segment_video(clip.video, params).levels.count];
    params.MAX_WEIGHT_LIMIT = 0.5;
    rising = [segment_video(clip.video, params).levels.count];
    rf_check (sprintf ('MAX_WEIGHT %g rising to 0.5: %s after %s', cap, mat2str (rising), mat2str (fixed)), ...
              numel (rising) > numel (fixed) && isequal (rising(1:numel (fixed)), fixed) ...
              && all (diff (rising) < 0));
  end
  params = segmentation_defaults ();
  params.MIN_REGIONS = 5;

  % AREA_WEIGHT: a limit that no edge reaches changes no level; one that
  % holds back every large region ends with more regions. Judged alone:
  % PAIR_AREA_WEIGHT holds edges back only while AREA_WEIGHT is on.
  params.PAIR_AREA_WEIGHT = 0;
  counts = {};
  for limit = [0 1e9 1e-9]
    params.AREA_WEIGHT = limit;
    counts{end + 1} = [segment_video(clip.video, params).levels.count];
  end
  rf_check (sprintf ('AREA_WEIGHT off / 1e9 / 1e-9: %s / %s / %s', counts{:}), ...
            isequal (counts{1}, counts{2}) && counts{3}(end) > counts{1}(end));
  params = segmentation_defaults ();
  params.MIN_REGIONS = 5;

  % The rule on lost boundary only ends the hierarchy: its levels are the
  % first ones of the run without it, and a stricter rule keeps fewer.
  params.BOUNDARY_LOSS = 0;
  free = segment_video (clip.video, params).levels;
  kept = {};
  for loss = [0.5 0.2]
    params.BOUNDARY_LOSS = loss;
    held = segment_video (clip.video, params).levels;
    kept{end + 1} = [held.count];
    prefix = numel (held) <= numel (free);
    for k = 1:numel (held)
      prefix = prefix && isequal (held(k).labels, free(k).labels);
    end
    rf_check (sprintf ('BOUNDARY_LOSS %g: levels %s of %s', loss, mat2str ([held.count]), ...
                       mat2str ([free.count])), prefix);
  end
  rf_check ('BOUNDARY_LOSS: a stricter rule keeps fewer levels', numel (kept{2}) < numel (kept{1}));
  params = segmentation_defaults ();
  params.MIN_REGIONS = 5;

  % Wrong input: a message that names it, before any work.
  good = clip_noise ([6 5 3 2], 3);
  bad = good;
  bad(2, 3, 1, 2) = NaN;
  wrong = {uint8(255 * good), 'VIDEO must be of class double, RGB in [0, 1] (8-bit frames: double(VIDEO) / 255)'; ...
           good(:, :, 1, :), 'VIDEO must be height x width x 3 x frames, not [6 5 1 2]'; ...
           zeros(0, 0), 'VIDEO must be height x width x 3 x frames, not [0 0]'; ...
           255 * good, 'VIDEO values must lie in [0, 1] (frame 1 does not)'; ...
           bad, 'VIDEO values must lie in [0, 1] (frame 2 does not)'};
  for k = 1:rows (wrong)
    rf_raises (sprintf ('segment_video: wrong VIDEO %d', k), @() segment_video (wrong{k, 1}), wrong{k, 2});
  end
  rf_raises ('segment_video: P not a struct', @() segment_video (good, 0.05), ...
             'P must be a struct of parameters (segmentation_defaults)');

  % Tiny clips: a single voxel, a single frame, a single row or column of
  % pixels (no flow across it), and noise that merges into one region, so
  % that a walk is left without edges.
  halves = zeros (8, 8, 3, 2);
  halves(:, 1:4, :, :) = 1;
  tiny = {clip_noise([1 1 3 1], 1), clip_noise([5 7 3 1], 2), clip_noise([1 9 3 3], 4), ...
          clip_noise([7 1 3 2], 5), clip_noise([6 5 3 2], 3), halves};
  regions = {1, [], [], [], [], 2};
  for k = 1:numel (tiny)
    r = segment_video (tiny{k});
    lab = r.levels(end).labels;
    ok = isequal (size (lab, 1), size (tiny{k}, 1)) && isequal (unique (lab(:))', 1:r.levels(end).count);
    if ! isempty (regions{k})
      ok = ok && r.levels(end).count == regions{k};
    end
    rf_check (sprintf ('tiny clip %s: levels %s', mat2str (size (tiny{k})), ...
                       mat2str ([r.levels.count])), ok);
  end

  % The supervoxels' extents are those of their voxels.
  [H, W, ~, T] = size (clip.video);
  colour = rgb_to_lab (reshape (permute (clip.video, [1 2 4 3]), [], 3));
  [lab, count, extents] = supervoxels (reshape (colour, H, W, T, 3) / 100, params);
  [y, x, t] = ndgrid (1:H, 1:W, 1:T);
  range = @(v) [accumarray(lab(:), v(:), [], @min), accumarray(lab(:), v(:), [], @max)];
  rf_same (sprintf ('supervoxels: sizes and extents of its %d regions', count), ...
           extents, [accumarray(lab(:), 1), range(t), range(y), range(x)]);

  % The metrics themselves, on a segmentation that is the truth and on one
  % region for everything.
  truth = clip.truth;
  m = segmentation_metrics (truth, truth, 0);
  rf_same ('metrics of the truth itself', [m.ue m.br m.asa], [0 1 1]);
  m = segmentation_metrics (ones (size (truth)), truth, 2);
  share = max (accumarray (truth(:), 1)) / numel (truth);
  rf_check ('metrics of one region: no boundary, accuracy of the largest segment', ...
            m.br == 0 && abs (m.asa - share) < 1e-12 && m.ue > 0);
end

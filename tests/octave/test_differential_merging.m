function test_differential_merging ()
  % fuseQuotaRegions, fuseAlikeRegions and fuseMinorRegions against their
  % models on random valid region graphs, alone and chained with scoreLinks:
  % every written array bit for bit, the error text and the printed text.
  addpath (fullfile (fileparts (mfilename ('fullpath')), 'reference'));
  graph = {'EDGES', 'NODES', 'NODESPARENTS'};

  for seed = 1:300
    rand ('state', seed);
    randn ('state', seed);
    [E, N, P] = ref_random_graph ();
    R = rows (N);
    if rand < 0.85
      maxMerges = ref_pick ({2.5, ref_nan(), Inf, Inf, ref_randi([0 R]), ref_randi([0 R]) + 0.5, ...
                             R, [3 100], 1});
    else
      maxMerges = ref_pick ([0.99, 0, -1]);
    end
    args = mangle ({E, N, P, maxMerges, min_nodes(R)}, 5);
    ref_compare (sprintf ('fuseQuotaRegions seed %d', seed), 'fuseQuotaRegions', ...
                 @ref_fuseQuotaRegions, args, graph);
  end

  for seed = 1:300
    rand ('state', seed);
    randn ('state', seed);
    [E, N, P] = ref_random_graph ();
    s = scale ();
    E = tie_weights (E, N, P, s);
    E = odd_weights_at_zeros (E, N, P);
    args = mangle ({E, N, P, s, min_nodes(rows (N)), overlap()}, 6);
    ref_compare (sprintf ('fuseAlikeRegions seed %d', seed), 'fuseAlikeRegions', ...
                 @ref_fuseAlikeRegions, args, graph);
  end

  for seed = 1:300
    rand ('state', seed);
    randn ('state', seed);
    [E, N, P] = ref_random_graph ();
    args = mangle ([{E, N, P}, tie_minimums(minimums (), E, N, P), {min_nodes(rows (N))}], 8);
    ref_compare (sprintf ('fuseMinorRegions seed %d', seed), 'fuseMinorRegions', ...
                 @ref_fuseMinorRegions, args, graph);
  end

  % the calls of one segmentation in a row, each on what the one before left
  for seed = 1:100
    rand ('state', seed);
    randn ('state', seed);
    C = 13 + ref_randi ([2 30]);
    [E, N, P] = ref_random_graph (struct ('columns', C, 'hist', true, ...
                                          'special', ref_pick ([0 0 0.01])));
    R = rows (N);
    H = zeros (ref_randi ([1 3]), 2);
    for j = 1:rows (H)
      first = ref_randi ([14 C]);
      H(j, :) = [first, ref_randi([first C])] + 0.5 * (rand (1, 2) < 0.3);
    end
    label = @(step) sprintf ('chain seed %d, %s', seed, step);
    [got, same] = ref_compare (label ('scoreLinks'), 'scoreLinks', @ref_scoreLinks, {E, N, H}, {'EDGES'});
    if ! same, continue; end
    [~, order] = sort (got{1}(:, 3));
    E = got{1}(order, :);
    [got, same] = ref_compare (label ('fuseAlikeRegions'), 'fuseAlikeRegions', @ref_fuseAlikeRegions, ...
                               {E, N, P, scale(), min_nodes(R), overlap()}, graph);
    if ! same, continue; end
    [got, same] = ref_compare (label ('fuseMinorRegions'), 'fuseMinorRegions', @ref_fuseMinorRegions, ...
                               [got, minimums(), {min_nodes(R)}], graph);
    if ! same, continue; end
    [E, N, P] = deal (got{:});
    [got, same] = ref_compare (label ('scoreLinks again'), 'scoreLinks', @ref_scoreLinks, {E, N, H}, {'EDGES'});
    if ! same, continue; end
    ref_compare (label ('fuseQuotaRegions'), 'fuseQuotaRegions', @ref_fuseQuotaRegions, ...
                 {got{1}, N, P, ref_pick({Inf, 2.5, ref_randi(R)}), min_nodes(R)}, graph);
  end
end

function m = min_nodes (R)
  % mostly values that let the scan run a while or never stop it, now and then
  % one that stops it at once or after one union
  if rand < 0.8
    m = ref_pick ({0, 0, 1, 0.5, -1, ref_nan(), -Inf, R - ref_randi([1 max(1, R)]), ...
                   R - ref_randi([1 3]) + 0.5, [R - 2, R + 5]});
  else
    m = ref_pick ({R - 1, R, R + 1, Inf});
  end
end

function s = scale ()
  s = ref_pick ({0.5, 1, 2, 5, 20, 3 * rand, 0, -1, ref_nan(), Inf, -Inf, [2 0]});
end

function o = overlap ()
  o = ref_pick ({true, false, [false true], [true false]});
end

function m = minimums ()
  % MIN_MEAN_SIZE, MIN_SPAN1, MIN_SPAN2, MIN_DURATION; now and then all of them
  % 1 or below, where the call returns at once, or all but one NaN, or all NaN
  low = {0.5, 1, 0.99, -1, -Inf, 0, [0.5 9]};
  any = {0.5, 1, 1.5, 2, 3, 5, 6 * rand, ref_nan(), Inf, -Inf, -1, 0.99, [3 0]};
  r = rand;
  m = cell (1, 4);
  for k = 1:4
    if r < 0.2
      m{k} = ref_pick (low);
    elseif r < 0.25
      m{k} = ref_nan ();
    else
      m{k} = ref_pick (any);
    end
  end
  if r < 0.15
    m{ref_randi(4)} = ref_nan ();
  end
end

function E = tie_weights (E, N, P, scale)
  % Gives some edges the weight of the smaller or the larger merge threshold
  % of the roots their ends have at the start, so that ties and the order of
  % the threshold arithmetic decide.
  for i = find (rand (rows (E), 1) < 0.3).'
    thr = [0 0];
    for k = 1:2
      r = root_of (P, fix (E(i, k)));
      thr(k) = scale(1) / (N(r, 2) / ((N(r, 9) - N(r, 8)) + 1)) + N(r, 1);
    end
    w = ref_pick ([min(thr), max(thr)]);
    if isfinite (w)
      E(i, 3) = w;
    end
  end
end

function E = odd_weights_at_zeros (E, N, P)
  % Edges at a root of zero size or duration get weights that would decide at
  % once (NaN, infinite, zero or below), which must not spare the pair from
  % the zero check.
  if rand < 0.5
    return;
  end
  for i = 1:rows (E)
    zero = false;
    for k = 1:2
      r = root_of (P, fix (E(i, k)));
      zero = zero || N(r, 2) == 0 || (N(r, 9) - N(r, 8)) + 1 == 0;
    end
    if zero
      E(i, 3) = ref_pick ([ref_nan(), Inf, -Inf, -0, 0, -1]);
    end
  end
end

function m = tie_minimums (m, E, N, P)
  % Sets some of MIN_MEAN_SIZE, MIN_SPAN1, MIN_SPAN2, MIN_DURATION to the
  % value of a root, so that the strict tests and the order of the extent
  % arithmetic decide.
  if rows (E) == 0 || rand < 0.4
    return;
  end
  tied = find (rand (1, 4) < 0.4);
  if ! isempty (tied) && rand < 0.5
    % the others out of play, so that the ties alone decide
    [m{setdiff(1:4, tied)}] = deal (ref_pick ({-Inf, ref_nan(), 0.5}));
  end
  for k = tied
    % an end of one of the first edges, which the scan is sure to reach
    r = root_of (P, fix (E(ref_randi (min (3, rows (E))), ref_randi (2))));
    duration = (N(r, 9) + 1) - N(r, 8);
    switch k
      case 1
        m{k} = N(r, 2) / duration;
      case 2
        m{k} = (N(r, 11) + 1) - N(r, 10);
      case 3
        m{k} = (N(r, 13) + 1) - N(r, 12);
      case 4
        m{k} = duration;
    end
  end
end

function r = root_of (P, r)
  while P(r) != r
    r = fix (P(r));
  end
end

function args = mangle (args, count)
  % Now and then breaks one rule that the argument checks test, or adds an
  % argument that the call ignores.
  r = rand;
  if r < 0.015
    args = args(1:count - 1);
  elseif r < 0.03
    args{1} = args{1}(:, 1:2);
  elseif r < 0.045
    args{2} = args{2}(:, 1:12);
  elseif r < 0.06
    args{3} = [args{3}(:); 1];
  elseif r < 0.08
    k = ref_randi (count);
    if islogical (args{k})
      args{k} = double (args{k});
    else
      args{k} = ref_pick ({@single, @logical, @int32}) (args{k});
    end
  elseif r < 0.1
    args{end + 1} = ref_pick ({int8(1), 'x', {}, zeros(0, 0)});
  elseif r < 0.12
    args{1} = args{1}(1:0, :);
  end
end

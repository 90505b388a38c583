function test_differential_weights ()
  % scoreLinks and scatterAdd against their models on random valid input:
  % every written array bit for bit, the error text and the printed text.
  addpath (fullfile (fileparts (mfilename ('fullpath')), 'reference'));

  for seed = 1:400
    rand ('state', seed);
    randn ('state', seed);
    [E, N, H] = ref_random_hist ();
    args = {E, N, H};
    r = rand;
    if r < 0.02
      args = args(1:2);
    elseif r < 0.04
      args{1} = E(:, 1:2);
    elseif r < 0.06
      args{3} = [H, H(:, 1)];
    elseif r < 0.08
      args{ref_pick([1 2 3])} = single (args{ref_pick([1 2 3])});
    elseif r < 0.12
      args{end + 1} = int8 (1);   % ignored
    end
    ref_compare (sprintf ('scoreLinks seed %d', seed), 'scoreLinks', ...
                 @ref_scoreLinks, args, {'EDGES'});
  end

  % many edges on a few wide histograms, and the longest accepted row
  for seed = 1:20
    rand ('state', 1000 + seed);
    randn ('state', 1000 + seed);
    [E, N, H] = ref_random_hist (struct ('nodes', 60, 'edges', 150, 'toobig', 0));
    if seed <= 5
      C = columns (N);
      N = [N, ref_randi([0 4], rows (N), 400)];
      H = [H; C + 1, C + 400];
    end
    ref_compare (sprintf ('scoreLinks wide seed %d', 1000 + seed), 'scoreLinks', ...
                 @ref_scoreLinks, {E, N, H}, {'EDGES'});
  end

  % scattered edges over many rows with runs of 100 bins, which fit the
  % buffers of only 4 edges side by side, and short runs, which fit 8 and
  % fetch the bins of the edges ahead
  [E, N, H] = ref_banded_hist ();
  ref_compare ('scoreLinks banded', 'scoreLinks', @ref_scoreLinks, {E, N, H}, {'EDGES'});

  % no edges: the rows of HIST_COLUMNS are never looked at, too long or not
  for seed = 1:20
    rand ('state', 2000 + seed);
    randn ('state', 2000 + seed);
    [E, N, H] = ref_random_hist (struct ('edges', 0, 'toobig', 0.5));
    ref_compare (sprintf ('scoreLinks no edges seed %d', 2000 + seed), 'scoreLinks', ...
                 @ref_scoreLinks, {E, N, H}, {'EDGES'});
  end

  for seed = 1:1500
    rand ('state', seed);
    randn ('state', seed);
    [T, I, V] = ref_random_scatter ();
    args = {T, I, V};
    r = rand;
    if r < 0.02
      args = args(1:2);
    elseif r < 0.04
      args{3} = [V(:); 1];
    elseif r < 0.06
      args{2} = reshape ([I(:); I(:)], 2, []);
      args{3} = reshape ([V(:); V(:)], [], 2);
    elseif r < 0.07
      args{2} = zeros (0, 0);
      args{3} = zeros (0, ref_pick ([0 1]));
    elseif r < 0.09
      k = ref_pick ([1 2 3]);
      args{k} = ref_pick ({@single, @int32, @logical}) (args{k});
    elseif r < 0.12
      args{end + 1} = 'ignored';
    end
    ref_compare (sprintf ('scatterAdd seed %d', seed), 'scatterAdd', ...
                 @ref_scatterAdd, args, {'TARGET'});
  end

  % INCREMENTVALUES passed as TARGET itself: each value is read after the
  % additions before it
  for seed = 1:100
    rand ('state', seed);
    n = ref_randi (12);
    T = rf_own (round (8 * randn (1, n)) / 4);
    I = ref_randi (n, 1, n) + 0.5 * (rand (1, n) < 0.3);
    want = ref_scatterAdd (T, I, T, 'alias');
    scatterAdd (T, I, T);
    rf_same (sprintf ('scatterAdd aliased seed %d', seed), T, want);
  end
end

function [E, N, P] = ref_random_graph (opts)
  % A random valid region graph: EDGES, NODES and NODESPARENTS whose parent
  % links form a forest (chains several levels deep), ids in range but now and
  % then fractional, and, at the rate opts.special, NaN and infinite weights
  % and NODES entries, NaN ranks, zero durations and roots of size 0 or 0.5.
  % A NaN in the columns the merges compare (1, 2, 8 to 13), which they
  % refuse, only where opts.nan_nodes is true (a quarter of the graphs).
  % Options (all optional): nodes, columns, edges, extra (EDGES columns
  % beyond 3), special, nan_nodes, hist (nonnegative counts in columns 14 and
  % further).
  if nargin < 1
    opts = struct ();
  end
  R = ref_option (opts, 'nodes', ref_pick ({ref_randi([1 5]), ref_randi([5 40]), ref_randi([5 40]), ref_randi([30 70])}));
  C = ref_option (opts, 'columns', 13 + ref_pick ([0 1 2 3 5 8]));
  M = ref_option (opts, 'edges', ref_randi ([0 3 * R + 2]));
  extra = ref_option (opts, 'extra', ref_pick ([0 0 1 2]));
  sp = ref_option (opts, 'special', ref_pick ([0 0 0.01 0.03 0.1]));
  hist = ref_option (opts, 'hist', false);
  nan = ref_nan ();
  if ref_option (opts, 'nan_nodes', rand < 0.25)
    compared = [nan Inf -Inf];
  else
    compared = [Inf -Inf];
  end

  % forest: each node hangs below a node placed before it in a random order,
  % mostly one of the last few placed so that chains grow deep
  order = randperm (R);
  rootRate = ref_pick ([0.3 0.5 0.7]);
  parent = zeros (R, 1);
  isroot = false (R, 1);
  for k = 1:R
    node = order(k);
    if k == 1 || rand < rootRate
      parent(node) = node;
      isroot(node) = true;
    elseif rand < 0.7
      back = min (3, k - 1);
      parent(node) = order(k - 1 - floor (rand * back));
    else
      parent(node) = order(floor (rand * (k - 1)) + 1);
    end
  end
  P = parent;
  frac = ! isroot & rand (R, 1) < 0.3;
  P += frac .* (0.99 * rand (size (P)));
  shape = ref_pick ({'column', 'row', 'matrix'});
  if strcmp (shape, 'row')
    P = P.';
  elseif strcmp (shape, 'matrix') && R > 0
    d = divisors (R);
    P = reshape (P, d, R / d);
  end

  N = zeros (R, C);
  N(:, 1) = ref_sprinkle (ref_pick ({0, rand(R, 1), 0.5 * rand(R, 1) .* (rand (R, 1) < 0.5)}) .* ones (R, 1), sp, ...
                          compared);
  sz = ref_pick ({ref_randi([1 30], R, 1), 1 + 20 * rand(R, 1), ones(R, 1)});
  small = rand (R, 1) < sp;
  sz(small) = ref_pick ([0 0.5 compared(1)]);
  sz(! isroot & rand (R, 1) < 0.5) = 0;
  N(:, 2) = sz;
  N(:, 3) = ref_sprinkle (ref_randi ([0 ref_pick([0 1 3])], R, 1), sp, [nan 0.5]);
  N(:, 4) = ref_sprinkle (ref_randi ([0 4], R, 1), sp);
  N(:, 5:7) = rand (R, 3);
  % times and spans on a grid: mostly whole numbers, now and then tenths or
  % values near 2^53, where the order of the extent arithmetic shows
  grid = ref_pick ({[0 1], [0 1], [0 1], [0 0.1], [2^53, 2], [1e15, 0.3]});
  at = @(k) grid(1) + grid(2) * k;
  t0 = at (ref_randi ([0 12], R, 1));
  t1 = t0 + grid(2) * ref_randi ([0 6], R, 1);
  zero = rand (R, 1) < sp;
  t1(zero) = t0(zero) - ref_pick ([1 1 2]);
  N(:, 8) = ref_sprinkle (t0, sp / 2, compared);
  N(:, 9) = ref_sprinkle (t1, sp / 2, compared);
  for c = [10 12]
    lo = at (ref_randi ([0 20], R, 1));
    hi = lo + grid(2) * ref_randi ([-1 8], R, 1);
    N(:, c) = ref_sprinkle (lo, sp / 2, compared);
    N(:, c + 1) = ref_sprinkle (hi, sp / 2, compared);
  end
  if hist
    N(:, 14:C) = ref_randi ([0 6], R, C - 13) .* (rand (R, C - 13) < 0.7);
  else
    N(:, 14:C) = ref_sprinkle (10 * randn (R, C - 13), sp);
  end

  ids = ref_randi (R, M, 2);
  loops = rand (M, 1) < 0.05;
  ids(loops, 2) = ids(loops, 1);
  frac = rand (M, 2) < 0.2;
  ids += frac .* (0.99 * rand (size (ids)));
  w = ref_pick ({rand(M, 1), round(4 * rand (M, 1)) / 4, 0.1 * rand(M, 1)});
  w = ref_sprinkle (w, sp, [nan Inf -Inf 0 -0 -0.25]);
  w(w == 0 & rand (M, 1) < 0.5) = -0;
  E = [ids, w, randn(M, extra)];
end

function d = divisors (R)
  % a random divisor of R, so that R elements fill a matrix
  c = find (mod (R, 1:R) == 0);
  d = c(ref_randi (numel (c)));
end

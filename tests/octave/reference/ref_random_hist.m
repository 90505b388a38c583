function [E, N, H] = ref_random_hist (opts)
  % Random valid input for scoreLinks: EDGES (fractional, swapped and equal
  % ids, more than 3 columns), NODES with count histograms (all-zero rows,
  % negative and NaN bins now and then) and HIST_COLUMNS whose rows overlap,
  % repeat, come with fractional values, with 0 or fewer bins, or up to 400
  % bins (401 at the rate opts.toobig). Every column named lies within NODES.
  if nargin < 1
    opts = struct ();
  end
  R = ref_option (opts, 'nodes', ref_randi ([1 30]));
  toobig = ref_option (opts, 'toobig', 0.03);
  sp = ref_option (opts, 'special', ref_pick ([0 0 0.01 0.05]));
  nan = ref_nan ();

  % histogram rows: mostly short, now and then long ones
  H = ref_randi ([0 5]) * (rand > 0.05);
  widths = zeros (H, 1);
  for j = 1:H
    r = rand;
    if r < 0.1
      widths(j) = ref_pick ([0 -1 -3]);
    elseif r < 0.2
      widths(j) = ref_randi ([100 400]);
    elseif r < 0.2 + toobig
      widths(j) = 401;
    else
      widths(j) = ref_randi ([1 40]);
    end
  end
  C = max ([5; widths + 1]) + ref_randi ([0 30]);
  HC = zeros (H, 2);
  for j = 1:H
    c = widths(j);
    if c >= 1
      first = ref_randi (C - c + 1);
    else
      first = ref_randi ([2 - c, C]);   % so that last is still a column of NODES
    end
    HC(j, :) = [first, first + c - 1];
  end
  % a repeated row and an overlapping one now and then
  if H >= 2 && rand < 0.3
    HC(end, :) = HC(1, :);
  end
  frac = rand (H, 2) < 0.3;
  HC += frac .* (0.99 * rand (size (HC)));
  H = HC;

  N = ref_randi ([0 ref_pick([1 3 9 100])], R, C) .* (rand (R, C) < ref_pick ([0.3 0.8 1]));
  zeroRows = rand (R, 1) < 0.15;
  N(zeroRows, :) = 0;
  if rand < 0.5
    N = N + rand (R, C);
  end
  N = ref_sprinkle (N, sp, [nan Inf -1 -2.5]);

  M = ref_option (opts, 'edges', ref_randi ([0 3 * R]));
  ids = ref_randi (R, M, 2);
  loops = rand (M, 1) < 0.1;
  ids(loops, 2) = ids(loops, 1);
  swap = find (rand (M, 1) < 0.2);
  ids = [ids; ids(swap, [2 1])];
  M = rows (ids);
  frac = rand (M, 2) < 0.3;
  ids += frac .* (0.99 * rand (size (ids)));
  E = [ids, ref_sprinkle(rand (M, 1), 0.1), randn(M, ref_pick ([0 0 1 3]))];
end


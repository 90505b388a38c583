function [E, N, H] = ref_banded_hist ()
  % Input for scoreLinks with scattered edges over many rows, runs of 100 bins
  % and short runs. It took the row bands while they paid on the bins of all
  % runs; now that they need a single pass to span far more than the caches,
  % arrays this small take the histogram passes, and the core tests and the
  % fuzzer force the bands.
  rand ('state', 3001);
  randn ('state', 3001);
  [E, N, H] = ref_random_hist (struct ('nodes', 12000, 'edges', 16384, 'toobig', 0, 'special', 0.01));
  C = columns (N);
  N = [N, ref_randi([0 9], rows (N), 200)];
  H = [H((H(:, 2) - H(:, 1)) < 40, :); C + 1, C + 100; C + 51, C + 150; C + 101, C + 200];
end

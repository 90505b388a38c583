function [T, I, V] = ref_random_scatter ()
  % Random valid input for scatterAdd: a TARGET matrix, vector or scalar, and
  % INDICES and INCREMENTVALUES as rows or columns in any pairing (empty ones
  % too, and with them now and then an empty TARGET), with fractional and
  % repeated positions and NaN, infinite and negative-zero values.
  shape = ref_pick ({[1 1], [1 ref_randi(20)], [ref_randi(20) 1], [ref_randi(8) ref_randi(8)]});
  T = ref_sprinkle (round (8 * randn (shape)) / 4, 0.05, [ref_nan() Inf -Inf -0]);
  n = ref_pick ([0 1 ref_randi(10) ref_randi(60)]);
  if n == 0 && rand < 0.2
    T = zeros (ref_pick ({[0 0], [0 3], [2 0]}));   % nothing to name, nothing named
  end
  count = numel (T);
  pos = ref_randi (max (count, 1), n, 1);
  if n > 2 && rand < 0.5
    pos(ref_randi (n, ceil (n / 2), 1)) = pos(1);   % many hits on one element
  end
  frac = rand (n, 1) < 0.3;
  pos += frac .* (0.999 * rand (size (pos)));
  val = ref_sprinkle (randn (n, 1) .* 10 .^ ref_randi ([-3 3], n, 1), 0.05, [ref_nan() Inf -Inf -0 0]);
  I = orient (pos);
  V = orient (val);
end

function x = orient (x)
  if rand < 0.5
    x = reshape (x, 1, []);
  else
    x = reshape (x, [], 1);
  end
end

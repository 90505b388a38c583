function x = ref_sprinkle (x, rate, choices)
  % Replaces each element of X, with probability RATE, by one of CHOICES
  % (default NaN, Inf, -Inf).
  if nargin < 3
    choices = [ref_nan(), Inf, -Inf];
  end
  hit = rand (size (x)) < rate;
  pick = randi (numel (choices), size (x));
  x(hit) = choices(pick(hit));
end

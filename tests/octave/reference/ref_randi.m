function x = ref_randi (range, varargin)
  % randi without its argument checks, which cost more than the draw: whole
  % numbers from RANGE(1) to RANGE(2) (or 1 to RANGE), of size VARARGIN.
  if isscalar (range)
    range = [1 range];
  end
  x = range(1) + floor (rand (varargin{:}) * (range(2) - range(1) + 1));
end

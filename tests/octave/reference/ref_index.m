function k = ref_index (id)
  % Zero-based index named by a 1-based id: truncated toward zero, minus 1.
  % The models only see valid input, so an id that does not fit is a bug in
  % the generator, not a case to model.
  t = fix (id);
  if ! all (isfinite (t(:)) & t(:) >= -2^31 & t(:) < 2^31)
    error ('ref_index: an id does not fit in 32 bits');
  end
  k = t - 1;
end

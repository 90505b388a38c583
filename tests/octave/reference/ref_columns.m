function n = ref_columns (x)
  % Column count as the host gives it: every dimension after the first.
  sz = size (x);
  n = prod (sz(2:end));
end

function v = ref_option (opts, name, default)
  % OPTS.(NAME) when the generator's caller set it, else DEFAULT.
  if isfield (opts, name)
    v = opts.(name);
  else
    v = default;
  end
end

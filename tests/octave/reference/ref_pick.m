function v = ref_pick (choices)
  % One element of the cell or array CHOICES, uniformly.
  k = randi (numel (choices));
  if iscell (choices)
    v = choices{k};
  else
    v = choices(k);
  end
end

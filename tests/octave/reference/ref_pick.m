function v = ref_pick (choices)
  % One element of the cell or array CHOICES, uniformly.
  k = floor (rand * numel (choices)) + 1;   % randi is slow for one draw
  if iscell (choices)
    v = choices{k};
  else
    v = choices(k);
  end
end

function ok = rf_refused (label, call, identifier, pattern)
  % The call must raise an error under IDENTIFIER whose text matches the
  % regular expression PATTERN.
  err = [];
  try
    call ();
  catch err
  end
  if isempty (err)
    ok = rf_check (sprintf ('%s\n  got:  (no error)', label), false);
    return;
  end
  ok = strcmp (err.identifier, identifier) && ! isempty (regexp (err.message, pattern, 'once'));
  if ! ok
    label = sprintf ('%s\n  got:  %s [%s]\n  want: %s [%s]', label, err.message, err.identifier, pattern, identifier);
  end
  rf_check (label, ok);
end

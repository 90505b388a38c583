function ok = rf_raises (label, call, message)
  % The call must end in an error whose text, after the host's "name: "
  % prefix, is MESSAGE exactly.
  try
    call ();
    got = '(no error)';
  catch err
    got = regexprep (err.message, '^[A-Za-z_]\w*: ', '');
  end
  ok = strcmp (got, message);
  if ! ok
    label = sprintf ('%s\n  got:  %s\n  want: %s', label, got, message);
  end
  rf_check (label, ok);
end

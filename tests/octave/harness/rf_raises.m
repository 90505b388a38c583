function ok = rf_raises (label, call, message)
  % The call must end in the error MESSAGE. A text of the plug-ins must come
  % as they raise it: after the host's "name: " prefix, under the identifier
  % regionfuse:name:<suffix>. Any other text is compared after such a prefix.
  err = [];
  try
    call ();
  catch err
  end
  if ! isempty (rf_error_id (message))
    [ok, got] = rf_error_is (err, message);
    want = sprintf ('%s [%s]', message, rf_error_id (message));
  elseif isempty (err)
    [ok, got, want] = deal (false, '(no error)', message);
  else
    got = regexprep (err.message, '^[A-Za-z_]\w*: ', '');
    [ok, want] = deal (strcmp (got, message), message);
  end
  if ! ok
    label = sprintf ('%s\n  got:  %s\n  want: %s', label, got, want);
  end
  rf_check (label, ok);
end

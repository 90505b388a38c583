function ok = rf_raises (label, call, message)
  % The call must end in the plug-in error MESSAGE: that text after the
  % host's "name: " prefix, under the identifier regionfuse:name:<suffix>.
  err = [];
  try
    call ();
  catch err
  end
  [ok, got] = rf_error_is (err, message);
  if ! ok
    label = sprintf ('%s\n  got:  %s\n  want: %s [%s]', label, got, message, rf_error_id (message));
  end
  rf_check (label, ok);
end

function [got, same] = ref_compare (label, name, model, args, names)
  % Calls the plug-in NAME and its model MODEL on the same arguments, and
  % checks bit for bit the leading arguments that the call writes (NAMES, a
  % cell of their names) as each leaves them, the error (its text after the
  % "name: " prefix, and its identifier) and the text printed. Returns the plug-in's arrays and
  % whether everything matched.
  nWritten = numel (names);
  want = cell (1, nWritten + 2);
  try
    [want{:}] = model (args{:});
  catch err
    rf_check (sprintf ('%s: model failed: %s', label, err.message), false);
    got = {};
    same = false;
    return;
  end
  got = args;
  for k = 1:min (nWritten, numel (got))
    if isa (got{k}, 'double')
      got{k} = rf_own (got{k});
    end
  end
  err_ = [];
  printed = evalc ('try, feval (name, got{:}); catch err_, end');
  same = true;
  for k = 1:min (nWritten, numel (got))
    same = rf_same (sprintf ('%s: %s', label, names{k}), got{k}, want{k}) && same;
  end
  same = check_error (sprintf ('%s: error', label), err_, want{nWritten + 1}, name) && same;
  same = check_text (sprintf ('%s: printed', label), printed, want{nWritten + 2}) && same;
  got = got(1:min (nWritten, numel (got)));
end

function ok = check_text (label, got, want)
  ok = strcmp (got, want);
  if ! ok
    label = sprintf ('%s\n  got:  "%s"\n  want: "%s"', label, got, want);
  end
  rf_check (label, ok);
end

function ok = check_error (label, err, want, name)
  if isempty (want)
    ok = isempty (err);
    got = rf_message (err);
  else
    [ok, got] = rf_error_is (err, want, name);
  end
  if ! ok
    label = sprintf ('%s\n  got:  "%s"\n  want: "%s"', label, got, want);
  end
  rf_check (label, ok);
end

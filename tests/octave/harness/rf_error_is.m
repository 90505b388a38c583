function [ok, got] = rf_error_is (err, message, name)
  % Whether the error ERR (an MException, or [] when the call raised none) is
  % the plug-in error MESSAGE: its text MESSAGE after the "name: " prefix of
  % the function that raised it, its identifier regionfuse:<name>:<suffix>,
  % the suffix that rf_error_id gives for MESSAGE. NAME, when given, must be
  % the function. GOT describes what was raised.
  if isempty (err)
    ok = false;
    got = '(no error)';
    return;
  end
  parts = regexp (err.message, '^([A-Za-z_]\w*): (.*)$', 'tokens', 'once');
  if isempty (parts)
    parts = {'', err.message};
  end
  [raiser, text] = parts{:};
  got = sprintf ('%s [%s]', text, err.identifier);
  ok = strcmp (text, message) && ! isempty (rf_error_id (message)) ...
       && strcmp (err.identifier, ['regionfuse:' raiser ':' rf_error_id(message)]);
  if nargin > 2
    ok = ok && strcmp (raiser, name);
  end
end

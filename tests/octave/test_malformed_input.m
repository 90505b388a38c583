function test_malformed_input (which)
  % Malformed calls of every plug-in (the table in malformed_cases): each must
  % end with its message, or raise nothing on a no-op path, and leave the
  % promised arrays bit for bit as they were. WHICH picks rows of the table
  % (all by default); malformed_isolated.sh runs them one per process.
  cases = malformed_cases ();
  if nargin < 1
    which = 1:numel (cases);
  end
  for k = which
    run_case (k, cases(k));
  end
end

function run_case (k, c)
  label = sprintf ('case %d, %s: %s', k, c.name, c.what);
  args = c.make ();
  keep = c.keep(cellfun (@(x) isa (x, 'double') && ! issparse (x), args(c.keep)));
  before = cellfun (@rf_own, args(keep), 'UniformOutput', false);

  err = [];
  try
    if c.outputs > 0
      out = cell (1, c.outputs);
      [out{:}] = feval (c.name, args{:});
    else
      feval (c.name, args{:});
    end
  catch err
  end
  want = c.message;
  if isempty (want)
    rf_check (sprintf ('%s\n  raised: %s', label, rf_message (err)), isempty (err));
  else
    [ok, got] = rf_error_is (err, want, c.name);
    rf_check (sprintf ('%s\n  got:  %s\n  want: %s [%s]', label, got, want, rf_error_id (want)), ok);
  end

  for j = 1:numel (keep)
    rf_same (sprintf ('%s: argument %d unchanged', label, keep(j)), args{keep(j)}, before{j});
  end
  if ! isempty (c.after)
    rf_check ([label ': what the call left written'], c.after (args));
  end
end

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

  try
    feval (c.name, args{:});
    got = '';
  catch err
    got = regexprep (err.message, '^[A-Za-z_]\w*: ', '');
  end
  want = c.message;
  if isempty (want)
    rf_check (sprintf ('%s\n  raised: %s', label, got), isempty (got));
  else
    if isempty (got)
      got = '(no error)';
    end
    rf_check (sprintf ('%s\n  got:  %s\n  want: %s', label, got, want), strcmp (got, want));
  end

  for j = 1:numel (keep)
    rf_same (sprintf ('%s: argument %d unchanged', label, keep(j)), args{keep(j)}, before{j});
  end
  if ! isempty (c.after)
    rf_check ([label ': what the call left written'], c.after (args));
  end
end

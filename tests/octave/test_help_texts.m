function test_help_texts ()
  % The help file beside each MEX file: the MEX file is what a call runs,
  % help prints the text, every message the text quotes is one the
  % plug-ins can raise, every identifier it lists goes with the text it
  % lists it with, every error the malformed calls raise is listed, and its
  % example runs.
  names = rf_plugins ();
  messages = catalogue_messages (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'core', 'regionfuse', ...
                                           'messages.hpp'));
  for k = 1:numel (names)
    name = names{k};
    found = which (name);
    [folder, ~, ext] = fileparts (found);
    rf_check ([name ': a call runs the MEX file'], strcmp (ext, '.mex'));
    help_file = fullfile (folder, [name '.m']);
    if ! rf_check ([name ': its help file lies beside the MEX file'], exist (help_file, 'file') == 2)
      continue;
    end
    text = get_help_text (name);
    rf_check ([name ': help starts with its name and gives the usage line'], ...
              strncmp (strtrim (text), name, numel (name)) && ! isempty (strfind (text, [name '('])));

    quoted = regexp (regexprep (text, '\s+', ' '), '"([^"]*)"', 'tokens');
    for q = 1:numel (quoted)
      said = quoted{q}{1};
      rf_check (sprintf ('%s: help quotes "%s", which the plug-ins say', name, said), ...
                any (cellfun (@(re) ! isempty (regexp (said, re, 'once')), messages)));
    end

    check_identifiers (name, text, raised_by_tests (name));

    example = regexp (fileread (help_file), '\n% Example\n(.*?)\n%\n% See also', 'tokens', 'once');
    if rf_check ([name ': help has an example'], ! isempty (example))
      rf_check ([name ': the example runs'], run_example (regexprep (example{1}, '(^|\n)%', '$1')));
    end
  end
end

function patterns = catalogue_messages (file)
  % Every string literal of the message catalogue, adjacent literals joined,
  % as a pattern in which each printf conversion stands for a number or a
  % placeholder name.
  patterns = {};
  source = regexprep (fileread (file), '"\s*\n\s*"', '');
  literals = regexp (source, '"((?:[^"\\]|\\.)*)"', 'tokens');
  for k = 1:numel (literals)
    re = regexptranslate ('escape', literals{k}{1});
    % a name, or a place in it as the plug-ins write it: EDGES(i,j), HIST_COLUMNS row i
    re = strrep (re, '%s', '[A-Za-z_]+(\([A-Za-z0-9,]+\)| row [A-Za-z0-9]+)?');
    re = regexprep (re, '%(lld|d|u)', '(\\d+|[A-Za-z]+)');
    patterns{end + 1} = ['^' re '$'];
  end
end

function ok = run_example (code)
  % In a workspace of its own; what the example prints is not needed.
  try
    evalc (code);
    ok = true;
  catch err
    printf ('example failed: %s\n', err.message);
    ok = false;
  end
end

function check_identifiers (name, text, raised)
  % Each entry of the Errors section is an identifier suffix and its text in
  % quotes, the placeholders i, j, k, N, R, C standing for numbers.
  section = regexp (text, '\n *Errors\n(.*?)\n *Example\n', 'tokens', 'once');
  if ! rf_check ([name ': help has an Errors section'], ! isempty (section))
    return;
  end
  entries = regexp (section{1}, '\n {1,4}([a-z][A-Za-z0-9]*) +"([^"]*)"', 'tokens');
  listed = cellfun (@(e) e{1}, entries, 'UniformOutput', false);
  for e = 1:numel (entries)
    [suffix, said] = entries{e}{:};
    said = regexprep (said, '\<[ijkNRC]\>', '1');
    rf_check (sprintf ('%s: help lists "%s" under %s', name, said, suffix), strcmp (rf_error_id (said), suffix));
  end
  for r = 1:numel (raised)
    rf_check (sprintf ('%s: help lists regionfuse:%s:%s', name, name, raised{r}), any (strcmp (listed, raised{r})));
  end
end

function suffixes = raised_by_tests (name)
  % The identifier suffixes of the errors that the malformed calls of NAME end with.
  cases = malformed_cases ();
  cases = cases(strcmp ({cases.name}, name) & ! cellfun (@isempty, {cases.message}));
  suffixes = unique (cellfun (@rf_error_id, {cases.message}, 'UniformOutput', false));
end

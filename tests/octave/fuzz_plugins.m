function findings = fuzz_plugins (calls, first_seed)
  % Random calls of the five plug-ins, valid and malformed mixed, against the
  % models in reference/. Every call must either
  %   - match its model bit for bit (written arrays, error text and
  %     identifier, printed text), where the model covers the call; or
  %   - be refused with a plug-in error (a text that ends in " !", under
  %     regionfuse:<name>:<suffix>) that leaves the arrays as promised:
  %     unchanged, unless a merge stopped part-way through its scan.
  % A call that asks for an output must be refused first, and a complex
  % argument before anything is written. Call K runs from seed FIRST_SEED + K,
  % so fuzz_plugins (1, s) repeats call s. Returns the number of findings and
  % prints each. Not part of make test (CI runs 3000 calls); run it with
  %   octave-cli --eval "addpath('build/mex'); addpath('tests/octave/harness'); ...
  %                      addpath('tests/octave'); fuzz_plugins (5000)"
  if nargin < 1
    calls = 2000;
  end
  if nargin < 2
    first_seed = 0;
  end
  addpath (fullfile (fileparts (mfilename ('fullpath')), 'reference'));
  names = rf_plugins ();
  findings = 0;
  kinds = struct ();
  started = tic ();
  for k = 1:calls
    seed = first_seed + k;
    rand ('state', seed);
    randn ('state', seed);
    name = names{ref_randi(numel (names))};
    [args, model, written, kind] = make_call (name);
    problem = run_call (name, args, model, written, kind);
    kinds.(kind) = count_of (kinds, kind) + 1;
    if ! isempty (problem)
      findings += 1;
      printf ('FINDING seed %d, %s, %s: %s\n', seed, name, kind, problem);
    end
  end
  printf ('%d calls in %.0f s, %d findings; by kind:', calls, toc (started), findings);
  fields = fieldnames (kinds);
  for f = 1:numel (fields)
    printf (' %s %d', fields{f}, kinds.(fields{f}));
  end
  printf ('\n');
end

function n = count_of (s, field)
  n = 0;
  if isfield (s, field)
    n = s.(field);
  end
end

% ------------------------------------------------------------------ calls

function [args, model, written, kind] = make_call (name)
  % Valid arguments of NAME, then now and then one fault. KIND says what the
  % oracle is: 'model' (the model covers the call), 'refused' (the call must
  % be refused and write nothing), 'output' (refused as asking for an
  % output), 'range' (refused, or the model's result).
  switch name
    case 'fuseQuotaRegions'
      [E, N, P] = ref_random_graph ();
      args = {E, N, P, ref_pick({2.5, NaN, Inf, ref_randi([0 rows(N)]), 0.5, -1, [3 1]}), min_nodes(rows (N))};
      model = @ref_fuseQuotaRegions;
    case 'fuseAlikeRegions'
      [E, N, P] = ref_random_graph ();
      args = {E, N, P, ref_pick({0.5, 1, 5, 20, 0, -1, NaN, Inf, [2 0]}), min_nodes(rows (N)), ...
              ref_pick({true, false, [false true]})};
      model = @ref_fuseAlikeRegions;
    case 'fuseMinorRegions'
      [E, N, P] = ref_random_graph ();
      minimums = {0.5, 1, 1.5, 2, 3, 5, NaN, Inf, -Inf, -1, 0.99, [3 0]};
      args = {E, N, P, ref_pick(minimums), ref_pick(minimums), ref_pick(minimums), ref_pick(minimums), ...
              min_nodes(rows (N))};
      model = @ref_fuseMinorRegions;
    case 'scoreLinks'
      [E, N, H] = ref_random_hist ();
      args = {E, N, H};
      model = @ref_scoreLinks;
    case 'scatterAdd'
      [T, I, V] = ref_random_scatter ();
      args = {T, I, V};
      model = @ref_scatterAdd;
  end
  written = written_count (name);
  kind = 'model';
  r = rand;
  if r < 0.25
    return;
  elseif r < 0.45
    args = modelled_fault (name, args);
  elseif r < 0.55
    % asking for an output is refused before any other check
    kind = 'output';
    if rand < 0.5
      args = modelled_fault (name, args);
    elseif rand < 0.5
      args = refused_fault (name, args);
    end
  elseif r < 0.72
    [args, kind] = refused_fault (name, args);
    if rand < 0.3
      args = modelled_fault (name, args);   % whichever the checks meet first
      if strcmp (kind, 'complex') && ! any (cellfun (@iscomplex, args))
        kind = 'model';   % a concatenation dropped an imaginary part of 0
      end
    end
  elseif r < 0.95
    [args, kind] = range_fault (name, args);
  elseif strcmp (name, 'scatterAdd')
    kind = 'alias';   % TARGET passed as INCREMENTVALUES too
    args = {args{1}(:), ref_randi(numel (args{1}), 1, numel (args{1})) + 0.5 * (rand > 0.5), []};
  elseif rand < 0.5
    kind = 'shared';  % two arrays the call writes, or one written over one read, in one memory
  else
    kind = 'nd';
    args = n_dimensional (args);
  end
end

function args = n_dimensional (args)
  % An array of three dimensions: the host counts its columns as the product
  % of all but the first, and the data is the same.
  k = ref_randi (numel (args));
  x = args{k};
  if isnumeric (x) && columns (x) > 1
    d = factor (columns (x));
    args{k} = reshape (x, rows (x), d(1), []);
  end
end

function n = written_count (name)
  if any (strcmp (name, {'scoreLinks', 'scatterAdd'}))
    n = 1;
  else
    n = 3;
  end
end

function m = min_nodes (R)
  m = ref_pick ({0, 0, 1, 0.5, -1, NaN, -Inf, R - ref_randi([1 max(1, R)]), R, R + 1, Inf, [R - 2, R + 5]});
end

function args = modelled_fault (name, args)
  % Faults the models know: the argument count, shapes, classes, extra
  % arguments.
  count = numel (args);
  switch ref_randi (5)
    case 1
      args = args(1:ref_randi([0 count - 1]));
    case 2
      args{end + 1} = ref_pick ({int8(1), 'extra', {1}, single([1 2]), sparse(1), 1i, []});
    case 3
      k = ref_randi (count);
      args{k} = wrong_class (args{k});
    case 4
      args = wrong_shape (name, args);
    case 5
      % two faults, the first in the order of the checks decides
      args = wrong_shape (name, args);
      k = ref_randi (count);
      args{k} = wrong_class (args{k});
  end
end

function x = wrong_class (x)
  if issparse (x)
    x = full (x);
  end
  if isnumeric (x)
    x = real (x);
  end
  switch ref_randi (6)
    case 1
      x = int32 (x);
    case 2
      x = single (x);
    case 3
      x = logical (x != 0 & ! isnan (x));
    case 4
      x = double (x);
      if isempty (x)
        x = 'x';
      else
        x = repmat ('a', size (x));
      end
    case 5
      x = num2cell (x);
    case 6
      x = uint8 (abs (x));
  end
end

function args = wrong_shape (name, args)
  switch name
    case {'fuseQuotaRegions', 'fuseAlikeRegions', 'fuseMinorRegions'}
      switch ref_randi (3)
        case 1
          args{1} = args{1}(:, 1:min (2, columns (args{1})));
        case 2
          args{2} = args{2}(:, 1:min (12, columns (args{2})));
        case 3
          args{3} = [args{3}(:); 1];
      end
    case 'scoreLinks'
      if rand < 0.5
        args{1} = args{1}(:, 1:min (2, columns (args{1})));
      else
        args{3} = ref_pick ({[args{3}, ones(rows (args{3}), 1)], args{3}(:, 1), zeros(rows (args{3}), 0)});
      end
    case 'scatterAdd'
      switch ref_randi (3)
        case 1
          args{2} = [args{2}(:); 1];
        case 2
          % (Octave 7 loops on SIGFPE reshaping a sparse 0-by-1 to 0-by-2)
          if ! issparse (args{2}) && ! issparse (args{3})
            args{2} = reshape ([args{2}(:); args{2}(:)], numel (args{2}), 2);
            args{3} = reshape ([args{3}(:); args{3}(:)], numel (args{3}), 2);
          end
        case 3
          args{3} = zeros (0, 0);
          args{2} = zeros (ref_pick ({[1 0], [0 0]}));
      end
  end
end

function [args, kind] = refused_fault (name, args)
  % Faults that only the plug-ins know, each refused before anything is
  % written: complex, sparse and empty arguments, and counts beyond 32 bits.
  kind = 'refused';
  count = numel (args);
  k = ref_randi (count);
  switch ref_randi (4)
    case 1
      if islogical (args{k})
        k = 1;
      end
      if rand < 0.5
        args{k} = complex (args{k});
      else
        args{k} = args{k} + 1i * (rand (size (args{k})) < 0.5);
        if isreal (args{k})
          args{k} = complex (args{k});
        end
      end
      kind = 'complex';
    case 2
      args{k} = sparse (args{k});
    case 3
      if count > 3
        k = ref_randi ([4 count]);
        empty = ref_pick ({zeros(0, 0), zeros(1, 0), zeros(0, 3)});
        if islogical (args{k})
          empty = logical (empty);
        end
        args{k} = empty;
      else
        args{k} = sparse (args{k});
      end
    case 4
      % any array whose counts the checks narrow (not TARGET, whose shape
      % is never asked for)
      k = ref_randi (min (3, count));
      if strcmp (name, 'scatterAdd')
        k = ref_randi ([2 3]);
        args{5 - k} = zeros (1, 0);
      end
      args{k} = zeros (0, 2^32 + ref_pick ([2 3 13]));
  end
end

function [args, kind] = range_fault (name, args)
  % Values outside what the loops may follow: ids, positions and histogram
  % columns out of range, and parent chains that loop.
  kind = 'range';
  bad = ref_pick ({NaN, Inf, -Inf, 0, 0.5, -1, -3e9, 3e9, 2^31});
  switch name
    case {'fuseQuotaRegions', 'fuseAlikeRegions', 'fuseMinorRegions'}
      [E, N, P] = args{1:3};
      R = rows (N);
      switch ref_randi (3)
        case 1
          if numel (E) > 0
            E(ref_randi (rows (E)), ref_randi (2)) = ref_pick ({bad, R + 1});
          end
        case 2
          P(ref_randi (numel (P))) = ref_pick ({bad, R + 1});
        case 3
          % a loop of two or more nodes that are roots or lie above them
          if R >= 2
            loop = randperm (R, ref_randi ([2 R]));
            P(loop) = loop([2:end 1]);
          end
      end
      args(1:3) = {E, N, P};
    case 'scoreLinks'
      [E, N, H] = args{:};
      if rand < 0.5 && numel (E) > 0
        E(ref_randi (rows (E)), ref_randi (2)) = ref_pick ({bad, rows(N) + 1});
      elseif numel (H) > 0
        H(ref_randi (rows (H)), ref_randi (2)) = ref_pick ({bad, columns(N) + 1, -2147483648});
      end
      args = {E, N, H};
    case 'scatterAdd'
      [T, I, V] = args{:};
      if numel (I) > 0
        I(ref_randi (numel (I))) = ref_pick ({bad, numel(T) + 1});
      end
      args = {T, I, V};
  end
end

% ----------------------------------------------------------------- oracle

function problem = run_call (name, args, model, written, kind)
  problem = '';
  got = args;
  for k = 1:numel (got)
    % (an element assignment would drop an imaginary part of 0)
    if isa (got{k}, 'double') && ! issparse (got{k}) && isreal (got{k})
      got{k} = rf_own (got{k});
    end
  end
  before = got;
  err = [];
  outputs = ref_randi (2) * strcmp (kind, 'output');
  printed = evalc ('try, call (name, got, outputs); catch err, end');

  if strcmp (kind, 'shared')
    problem = shared_call (name, args);
    return;
  end
  if strcmp (kind, 'alias')
    T = rf_own (args{1});
    want = ref_scatterAdd (T, args{2}, T, 'alias');
    scatterAdd (T, args{2}, T);
    if ! same (T, want)
      problem = 'TARGET passed as INCREMENTVALUES differs from the model';
    end
    return;
  end
  switch kind
    case 'model'
      problem = against_model (name, args, got, err, printed, model, written);
    case 'nd'
      % The model sees each array as the host counts it: rows by the product
      % of the other dimensions.
      flat = @(x) reshape (x, rows (x), ref_columns (x));
      problem = against_model (name, cellfun (flat, args, 'UniformOutput', false), ...
                               cellfun (flat, got, 'UniformOutput', false), err, printed, model, written);
    case 'output'
      problem = refusal (name, err, got, before, ...
                         [name ' returns nothing: it changes its arguments in place !']);
    case {'refused', 'complex'}
      problem = refusal (name, err, got, before, '');
    case 'range'
      if isempty (err)
        % Nothing out of range was read: the model must agree.
        problem = against_model (name, args, got, err, printed, model, written);
      elseif part_way (name, err)
        problem = known_error (name, err);
      else
        problem = refusal (name, err, got, before, '');
      end
  end
end

function problem = shared_call (name, args)
  % Contiguous slices share their variable's data, so the call sees one
  % memory twice: refused, naming the two, with nothing written.
  problem = '';
  N = rf_own (args{2});
  if strcmp (name, 'scoreLinks')
    [how, want] = deal ({N, N, args{3}}, 'EDGES and NODES');
    if rows (N) == 0 || columns (N) < 3
      return;
    end
  else
    R = rows (N);
    if R == 0
      return;
    end
    ways = {{N, N, rf_own(args{3})}, 'EDGES and NODES'
            {N(:, 1:3), N, rf_own(args{3})}, 'EDGES and NODES'
            {rf_own(args{1}), N, N(2:R + 1)}, 'NODES and NODESPARENTS'};
    w = ref_randi (rows (ways));
    [how, want] = deal (ways{w, 1}, ways{w, 2});
    how = [how, args(4:end)];
  end
  kept = N + 0;
  err = [];
  try
    feval (name, how{:});
  catch err
  end
  problem = refusal (name, err, {N}, {kept}, [want ' share memory: pass arrays that do not overlap !']);
end

function call (name, args, outputs)
  if outputs > 0
    out = cell (1, outputs);
    [out{:}] = feval (name, args{:});
  else
    feval (name, args{:});
  end
end

function yes = part_way (name, err)
  % Errors of a merge that come from its scan, after the scan may have
  % written: what it wrote stays.
  yes = ! any (strcmp (name, {'scoreLinks', 'scatterAdd'})) ...
        && ! isempty (regexp (err.identifier, ':(parentCycle|nodeSizeBelowOne|zeroSizeOrDuration)$', 'once'));
end

function problem = known_error (name, err)
  % A plug-in error: its text after "name: " is one the plug-ins raise, under
  % its identifier, and it ends in " !" (one text has a remark after it).
  problem = '';
  text = regexprep (err.message, ['^' name ': '], '');
  if ! rf_error_is (err, text, name)
    problem = sprintf ('not a plug-in error: "%s" [%s]', err.message, err.identifier);
  elseif ! (numel (text) >= 2 && strcmp (text(end-1:end), ' !')) ...
         && ! strcmp (text, 'Invalid node properties ! (zero size or duration)')
    problem = sprintf ('text does not end in " !": "%s"', text);
  end
end

function problem = refusal (name, err, got, before, want)
  % Refused with a plug-in error (WANT exactly, when given), every argument
  % as it was.
  if isempty (err)
    problem = 'not refused';
    return;
  end
  problem = known_error (name, err);
  if isempty (problem) && ! isempty (want) && ! rf_error_is (err, want, name)
    problem = sprintf ('refused with "%s", not "%s"', err.message, want);
  end
  if isempty (problem) && first_changed (got, before) > 0
    problem = sprintf ('argument %d changed by a refused call (%s)', first_changed (got, before), err.message);
  end
end

function problem = against_model (name, args, got, err, printed, model, written)
  problem = '';
  want = cell (1, written + 2);
  try
    [want{:}] = model (args{:});
  catch modelErr
    if isempty (err) && strcmp (name, 'scoreLinks') && rows (args{1}) == 0
      % The model reads HIST_COLUMNS even with no edges; the plug-in never
      % does, and then changes nothing.
      if first_changed (got, args) > 0
        problem = sprintf ('argument %d changed by a call with nothing to do', first_changed (got, args));
      end
    elseif isempty (err)
      problem = sprintf ('the plug-in raised nothing where the model fails: %s', modelErr.message);
    else
      problem = known_error (name, err);
    end
    return;
  end
  if numel (args) < written
    want(1:numel (args)) = args;   % the models return no arrays for these
  end
  for k = 1:min (written, numel (got))
    if ! same (got{k}, want{k})
      problem = sprintf ('argument %d differs from the model (%s against %s)', k, mat2str (size (got{k})), mat2str (size (want{k})));
      if isequal (size (got{k}), size (want{k}))
        at = find (typecast (got{k}(:), 'uint64') != typecast (want{k}(:), 'uint64'), 1);
        problem = sprintf ('%s, first at element %d: %.17g, the model %.17g (error "%s", the model "%s")', ...
                           problem, at, got{k}(at), want{k}(at), rf_message (err), want{written + 1});
      end
      return;
    end
  end
  wantErr = want{written + 1};
  if isempty (wantErr) != isempty (err)
    problem = sprintf ('error "%s", the model "%s"', rf_message (err), wantErr);
  elseif ! isempty (err) && ! rf_error_is (err, wantErr, name)
    problem = sprintf ('error "%s" [%s], the model "%s"', err.message, err.identifier, wantErr);
  elseif ! strcmp (printed, want{written + 2})
    problem = sprintf ('printed "%s", the model "%s"', printed, want{written + 2});
  end
end

function k = first_changed (got, before)
  % The first argument that is not as it was, or 0.
  k = find (! cellfun (@same, got, before), 1);
  if isempty (k)
    k = 0;
  end
end

function ok = same (a, b)
  ok = strcmp (class (a), class (b)) && isequal (size (a), size (b)) && issparse (a) == issparse (b) ...
       && iscomplex (a) == iscomplex (b);
  if ok && isa (a, 'double') && ! issparse (a)
    ok = isequal (typecast ([real(a(:)); imag(a(:))], 'uint64'), typecast ([real(b(:)); imag(b(:))], 'uint64'));
  elseif ok
    ok = isequaln (a, b);
  end
end

function run_benchmarks (varargin)
  % Times each plug-in against what a user would do instead, in one process:
  % the vectorised Octave idiom where there is one, and a plain transcription
  % of the plug-in's loop (build/bench/mex). Each case first checks that the
  % variants give bit-identical results on its inputs. The variants of a case
  % run in turn, round after round, so that a busy machine slows them alike;
  % the figures are the medians, the ratios alternative / plug-in.
  % Each case is also set against this machine's limit for the memory and
  % arithmetic it needs, measured first in the same process (machineLimits):
  % "plug-in / limit" is how far the plug-in stays from what the machine allows.
  % Run through `make bench`, which puts both MEX folders on the path; the
  % arguments pick sections ('scoreLinks', 'pipeline', 'scatterAdd', 'merge',
  % 'nowork'), all of them by default.
  % The chosen sections first run once on tiny sizes, their output held
  % back, so that a case that no longer runs fails in seconds rather than
  % after minutes of the others. With REGIONFUSE_BENCH_QUICK set
  % (bench_quick), that tiny run is all there is, its output shown.
  known = {'scoreLinks', 'pipeline', 'scatterAdd', 'merge', 'nowork'};
  sections = varargin;
  if (isempty (sections))
    sections = known;
  end
  unknown = sections(! cellfun (@(s) ischar (s) && any (strcmp (s, known)), sections));
  if (! isempty (unknown))
    error ('run_benchmarks: the sections are %s, not %s', strjoin (known, ', '), ...
           strjoin (cellfun (@(s) strtrim (disp (s)), unknown, 'UniformOutput', false), ', '));
  end
  if (! bench_quick ())
    tiny_run (sections);
  end
  rand ('state', 42);
  [~, load] = system ('cut -d" " -f1-3 /proc/loadavg');
  printf ('Octave %s on %s, %d cores, load average %s\n', version (), cpu_model (), nproc (), strtrim (load));
  printf ('medians of %d rounds (%d for the Octave idioms of scoreLinks); ratio = alternative / plug-in\n', ...
          rounds ('all'), rounds ('idiom'));
  if (bench_quick ())
    printf ('quick mode (REGIONFUSE_BENCH_QUICK): every case once on tiny sizes; the figures mean nothing\n');
  end
  summary ('reset');
  limits = machine_limits ();

  if (any (strcmp (sections, 'scoreLinks')))
    % dense histograms of rand, and counts with most bins zero (3 of 16 bins,
    % 10 of 200 non-zero), as a region's colour histogram has them; and a
    % NODES of 2000 regions that the caches hold, against the arithmetic alone
    for hist = {'dense', 'counts'}
      bench_score_links ('random', sized (1e6), sized (2e5), [14 29; 30 45; 46 61], hist{1}, limits);
      bench_score_links ('grid', sized (1e6), sized (2e5), [14 29; 30 45; 46 61], hist{1}, limits);
      bench_score_links ('random', sized (2e5), sized (5e4), [14 213; 214 229], hist{1}, limits);
      bench_score_links ('grid', sized (2e5), sized (5e4), [14 213; 214 229], hist{1}, limits);
      bench_score_links ('random', sized (1e6), sized (2e3), [14 29; 30 45; 46 61], hist{1}, limits);
    end
  end

  if (any (strcmp (sections, 'pipeline')))
    bench_pipeline (limits);
  end

  if (any (strcmp (sections, 'scatterAdd')))
    bench_scatter_add (sized (1e7), sized (1e6), 1.5, limits);
    bench_scatter_add (sized (1e7), sized (1e8), 20, limits);
  end

  if (any (strcmp (sections, 'merge')))
    for ids = {'random', 'grid'}
      [E0, N0, P0] = make_graph (sized (1e6), sized (2e5), 48, ids{1});
      bench_merge ('fuseQuotaRegions', {Inf, 0}, 'MAX_MERGES Inf', ids{1}, E0, N0, P0);
      bench_merge ('fuseAlikeRegions', {1, 0, false}, 'SCALE 1', ids{1}, E0, N0, P0);
      bench_merge ('fuseMinorRegions', {5, 3, 3, 3, 0}, 'minimums 5, 3, 3, 3', ids{1}, E0, N0, P0);
    end
    clear E0 N0 P0;
  end

  if (any (strcmp (sections, 'nowork')))
    bench_no_work ();
  end

  print_summary ();
end

% The machine's limits, measured once before the cases: ns per double divided
% at one lane and at the widest lanes, sequential reads, and (on demand, per
% size, see limit_for) random loads and random read-modify-writes.
function limits = machine_limits ()
  limits.lanes = machineLimits ('lanes');
  limits.divide1 = machineLimits ('divide', 1);
  limits.divide = machineLimits ('divide', limits.lanes);
  limits.readGBs = machineLimits ('read');
  limits.loads = containers.Map ('KeyType', 'double', 'ValueType', 'double');
  limits.updates = containers.Map ('KeyType', 'double', 'ValueType', 'double');
  printf ('\nMachine limits, measured here and now (best of 3):\n');
  printf ('  division: %.2f ns per double one at a time, %.2f ns per double %d lanes wide\n', ...
          limits.divide1, limits.divide, limits.lanes);
  printf ('  sequential read: %.1f GB/s\n', limits.readGBs);
  fflush (stdout);
end

% ns per random load over `bytes`, or per random read-modify-write of a double
% over `elements`, measured the first time a case asks for it.
function ns = limit_for (limits, kind, size)
  if (strcmp (kind, 'load'))
    store = limits.loads;
  else
    store = limits.updates;
  end
  if (! isKey (store, size))
    store(size) = machineLimits (kind, size);
    if (strcmp (kind, 'load'))
      printf ('  limit: random loads, 16 in flight, over %.0f MB: %.2f ns each\n', size / 1e6, store(size));
    else
      printf ('  limit: random read-modify-writes over %s doubles: %.2f ns each\n', count_text (size), store(size));
    end
  end
  ns = store(size);
end

% One line for the limit of a case: what the machine allows for the work the
% case must do, and the plug-in's time over it.
function report_limit (title, plugin_seconds, limit_seconds, what)
  ratio = plugin_seconds / limit_seconds;
  printf ('  %-22s %10.2f ms %9.2fx  plug-in / limit (%s)\n', 'machine limit', limit_seconds * 1e3, ratio, what);
  summary ('add', {title, ['machine limit: ' what], limit_seconds, [], sprintf('plug-in / limit %.2fx', ratio), []});
  fflush (stdout);
end

function n = rounds (kind)
  if (bench_quick ())
    n = 1;
  elseif (strcmp (kind, 'idiom'))
    n = 3;
  else
    n = 5;
  end
end

% A case's count of edges, regions or values: a thousandth of it in the
% quick mode (at least 20).
function n = sized (n)
  if (bench_quick ())
    n = max (20, round (n / 1000));
  end
end

% The sections once on tiny sizes, their output held back; an error names
% the case and ends the run before the long work.
function tiny_run (sections)
  before = getenv ('REGIONFUSE_BENCH_QUICK');
  restore = onCleanup (@() setenv ('REGIONFUSE_BENCH_QUICK', before));
  setenv ('REGIONFUSE_BENCH_QUICK', '1');
  printf ('Each section once on tiny sizes first ... ');
  fflush (stdout);
  started = tic;
  try
    evalc ('run_benchmarks (sections{:})');
  catch err
    printf ('failed\n');
    stack = '';
    if (! isempty (err.stack))
      stack = sprintf (' (%s, line %d)', err.stack(1).name, err.stack(1).line);
    end
    error ('run_benchmarks: a case fails on tiny sizes, before the long run: %s%s', err.message, stack);
  end
  printf ('ran in %.1f s\n', toc (started));
end

function s = cpu_model ()
  s = 'an unknown CPU';
  [status, out] = system ('grep -m1 "model name" /proc/cpuinfo');
  if (status == 0)
    s = strtrim (regexprep (out, '^[^:]*:', ''));
  end
end

% ---------------------------------------------------------------- reporting

function table_out = summary (op, row)
  persistent table;
  if (strcmp (op, 'reset') || isempty (table))
    table = cell (0, 6);
  end
  if (strcmp (op, 'add'))
    table(end + 1, :) = row;
  end
  table_out = table;
end

function s = verdict (ratio, target)
  if (isempty (target))
    s = '';
  elseif (ratio >= target)
    s = sprintf ('>= %gx: met', target);
  else
    s = sprintf ('>= %gx: NOT MET', target);
  end
end

% One case: its checks, then a line per variant. The first variant is the
% plug-in; per_unit and unit name the count the time is divided by.
function report (title, checks, names, seconds, per_unit, unit, targets)
  printf ('\n%s\n', title);
  for k = 1:size (checks, 1)
    if (checks{k, 2})
      printf ('  bit-identical: %s\n', checks{k, 1});
    elseif (bench_quick ())
      error ('run_benchmarks: %s: DIFFERENT: %s', title, checks{k, 1});
    else
      printf ('  DIFFERENT: %s\n', checks{k, 1});
    end
  end
  for v = 1:numel (names)
    ratio = seconds(v) / seconds(1);
    if (v == 1)
      printf ('  %-22s %10.2f ms %10.2f ns per %s\n', names{v}, seconds(v) * 1e3, seconds(v) / per_unit * 1e9, unit);
      summary ('add', {title, names{v}, seconds(v), [], '', seconds(v) / per_unit * 1e9});
    else
      printf ('  %-22s %10.2f ms %9.2fx  %s\n', names{v}, seconds(v) * 1e3, ratio, verdict (ratio, targets{v}));
      summary ('add', {title, names{v}, seconds(v), ratio, verdict(ratio, targets{v}), []});
    end
  end
  fflush (stdout);
end

function print_summary ()
  table = summary ('get');
  printf ('\nSummary (Markdown)\n\n');
  printf ('| case | variant | median ms | ratio | target |\n|---|---|---:|---:|---|\n');
  last = '';
  for k = 1:size (table, 1)
    label = table{k, 1};
    if (strcmp (label, last))
      label = '';
    else
      last = label;
    end
    if (isempty (table{k, 4}))
      printf ('| %s | %s | %.2f | | %s |\n', label, table{k, 2}, table{k, 3} * 1e3, table{k, 5});
    else
      printf ('| %s | %s | %.2f | %.2fx | %s |\n', label, table{k, 2}, table{k, 3} * 1e3, table{k, 4}, table{k, 5});
    end
  end
end

% ---------------------------------------------------------------- helpers

function y = own (x)
  % A copy with data of its own, for a plug-in to write into. Whole-array
  % assignments may share the data; an element assignment copies it.
  y = x;
  if (! isempty (y))
    y(1) = x(1);
  end
end

function same = bitwise_equal (a, b)
  same = isequal (size (a), size (b)) && isequal (typecast (a(:), 'uint64'), typecast (b(:), 'uint64'));
end

function s = count_text (x)
  e = floor (log10 (x));
  s = sprintf ('%ge%d', x / 10 ^ e, e);
end

% Medians of the variants' times, running them in turn each round; variant v
% runs in the first limits(v) rounds only.
function t = interleaved_medians (fs, limits)
  times = nan (numel (fs), max (limits));
  for r = 1:max (limits)
    for v = 1:numel (fs)
      if (r <= limits(v))
        tic;
        fs{v} ();
        times(v, r) = toc;
      end
    end
  end
  t = zeros (numel (fs), 1);
  for v = 1:numel (fs)
    t(v) = median (times(v, 1:limits(v)));
  end
end

% Count histograms: in each row of each run of HIST_COLUMNS, `nonzero` bins at
% random hold counts from 1 to 50, the others 0.
function NODES = make_counts (NODES, HIST_COLUMNS)
  for j = 1:rows (HIST_COLUMNS)
    cols = HIST_COLUMNS(j, 1):HIST_COLUMNS(j, 2);
    bins = numel (cols);
    nonzero = max (1, round (bins * (3 / 16) * (bins <= 16) + 10 * (bins > 16)));
    block = zeros (rows (NODES), bins);
    [~, order] = sort (rand (rows (NODES), bins), 2);
    picked = order(:, 1:nonzero);
    block(sub2ind (size (block), repmat ((1:rows (NODES))', 1, nonzero), picked)) = randi (50, rows (NODES), nonzero);
    NODES(:, cols) = block;
  end
end

function [EDGES, NODES, PARENTS] = make_graph (E, R, features, ids)
  % Regions with sizes 1..100, time and span ranges of 1..10 steps starting
  % in 1..50, and features in [0, 1). Edges join uniform random regions, or
  % the neighbours of each region on a grid 500 regions wide (right,
  % below-left, below, below-right, two to the right) in the grid's order.
  NODES = zeros (R, 13 + features);
  NODES(:, 2) = randi (100, R, 1);
  NODES(:, 4) = rand (R, 1);
  for c = [8 10 12]
    NODES(:, c) = randi (50, R, 1);
    NODES(:, c + 1) = NODES(:, c) + randi ([0 9], R, 1);
  end
  NODES(:, 14:end) = rand (R, features);
  PARENTS = zeros (R, 1);
  PARENTS(1:R) = 1:R;
  EDGES = zeros (E, 3);
  if (strcmp (ids, 'random'))
    EDGES(:, 1:2) = randi (R, E, 2);
  else
    width = 500;
    offsets = [1; width - 1; width; width + 1; 2];
    a = repmat (1:R, numel (offsets), 1);
    b = a + offsets;
    keep = b(:) <= R;
    a = a(keep);
    b = b(keep);
    take = mod (0:E - 1, numel (a))' + 1;
    EDGES(:, 1) = a(take);
    EDGES(:, 2) = b(take);
  end
  EDGES(:, 3) = rand (E, 1);
end

% ---------------------------------------------------------------- scoreLinks

function W = idiom_score_links (EDGES, NODES, HIST_COLUMNS)
  % What one writes in Octave instead: gather both ends' histograms, normalise
  % each row, chi-squared over the bins where p + q > 0, product over the
  % histograms.
  a = EDGES(:, 1);
  b = EDGES(:, 2);
  P = ones (rows (EDGES), 1);
  for j = 1:rows (HIST_COLUMNS)
    cols = HIST_COLUMNS(j, 1):HIST_COLUMNS(j, 2);
    X = NODES(a, cols);
    Y = NODES(b, cols);
    X = X ./ sum (X, 2);
    Y = Y ./ sum (Y, 2);
    T = X + Y;
    D = X - Y;
    Q = (D .* D) ./ T;
    Q(!(T > 0)) = 0;
    P = P .* (1 - sum (Q, 2) * 0.5);
  end
  W = 1 - P;
end

% The plug-in, the plain transcription and the idiom on one input, checked
% bit for bit first; the medians, the checks and the plug-in's EDGES.
function [t, checks, fast] = time_score_links (EDGES, NODES, HIST_COLUMNS)
  fast = own (EDGES);
  plain = own (EDGES);
  scoreLinks (fast, NODES, HIST_COLUMNS);
  plainScoreLinks (plain, NODES, HIST_COLUMNS);
  w = idiom_score_links (EDGES, NODES, HIST_COLUMNS);
  checks = {'plug-in = plain transcription', bitwise_equal(fast, plain);
            'plug-in = Octave idiom', bitwise_equal(fast(:, 3), w)};
  clear w;
  t = interleaved_medians ({@() scoreLinks(fast, NODES, HIST_COLUMNS), ...
                            @() plainScoreLinks(plain, NODES, HIST_COLUMNS), ...
                            @() idiom_score_links(EDGES, NODES, HIST_COLUMNS)}, ...
                           [rounds('all') rounds('all') rounds('idiom')]);
end

function bench_score_links (ids, E, R, HIST_COLUMNS, hist, limits)
  [EDGES, NODES] = make_graph (E, R, HIST_COLUMNS(end, 2) - 13, ids);
  if (strcmp (hist, 'counts'))
    NODES = make_counts (NODES, HIST_COLUMNS);
  end
  counts = HIST_COLUMNS(:, 2) - HIST_COLUMNS(:, 1) + 1;
  title = sprintf ('scoreLinks: %s edges over %s regions, %s histograms of %s bins, %s ids', count_text (E), ...
                   count_text (R), hist, strjoin (arrayfun (@num2str, counts', 'UniformOutput', false), ' + '), ids);
  [t, checks, fast] = time_score_links (EDGES, NODES, HIST_COLUMNS);
  if (strcmp (ids, 'random'))
    targets = {[], 3, 4};
  else
    targets = {[], 1.5, 20};
  end
  bins = E * sum (counts);
  report (title, checks, {'scoreLinks', 'plain transcription', 'Octave idiom'}, t, bins, 'bin', targets);
  % Three divisions a bin, at the widest lanes; on random ids also two loads
  % a bin from random places in the columns of one histogram, the least that
  % weighing one histogram of all edges at a time touches (the row bands,
  % where they are taken, touch less and can beat it).
  arithmetic = 3 * limits.divide * 1e-9 * bins;
  if (strcmp (ids, 'random'))
    span = R * max (counts) * 8;
    memory = 2 * limit_for (limits, 'load', span) * 1e-9 * bins;
    report_limit (title, t(1), max (arithmetic, memory), ...
                  sprintf ('max of 3 divisions %.2f ms and 2 random loads a bin %.2f ms', arithmetic * 1e3, memory * 1e3));
  else
    report_limit (title, t(1), arithmetic, '3 divisions a bin, the rows cached');
  end
end

% The example pipeline's own region graph (pipeline_graph.m), cached in the
% build folder: scoreLinks on its edges as built, then the first region
% level's merge on them sorted by weight, as segment_video runs it.
function bench_pipeline (limits)
  cache = fullfile (pwd, 'build', 'bench', 'pipeline_graph.mat');
  if (! exist (fileparts (cache), 'dir'))
    cache = fullfile (tempdir (), 'regionfuse_pipeline_graph.mat');
  end
  tic;
  [EDGES, NODES, PARENTS, HIST_COLUMNS] = pipeline_graph (cache);
  printf ('\nThe pipeline''s region graph: %d regions, %d edges, histograms of %s bins (%.0f s to build or load)\n', ...
          rows (NODES), rows (EDGES), ...
          strjoin (arrayfun (@num2str, (HIST_COLUMNS(:, 2) - HIST_COLUMNS(:, 1) + 1)', 'UniformOutput', false), ' + '), toc);
  E = rows (EDGES);
  counts = HIST_COLUMNS(:, 2) - HIST_COLUMNS(:, 1) + 1;
  title = sprintf ('scoreLinks: the pipeline''s region graph, %d edges over %d regions, its own edge order', ...
                   E, rows (NODES));
  [t, checks, fast] = time_score_links (EDGES, NODES, HIST_COLUMNS);
  report (title, checks, {'scoreLinks', 'plain transcription', 'Octave idiom'}, t, E * sum (counts), 'bin', ...
          {[], [], []});
  report_limit (title, t(1), 3 * limits.divide * 1e-9 * E * sum (counts), '3 divisions a bin');
  [~, order] = sort (fast(:, 3));
  sorted = fast(order, :);
  bench_merge ('fuseAlikeRegions', {5, 0, false}, 'SCALE 5, edges sorted by weight', 'the pipeline''s', ...
               sorted, NODES, PARENTS);
  bench_merge ('fuseQuotaRegions', {round(rows (NODES) * 0.3), 0}, 'a 30 % quota, edges sorted by weight', ...
               'the pipeline''s', sorted, NODES, PARENTS);
end

% ---------------------------------------------------------------- scatterAdd

function bench_scatter_add (n, N, target, limits)
  title = sprintf ('scatterAdd: %s values into %s elements, random positions', count_text (n), count_text (N));
  INDICES = randi (N, n, 1);
  VALUES = rand (n, 1);
  fast = zeros (N, 1);
  scatterAdd (fast, INDICES, VALUES);
  plain = zeros (N, 1);
  plainScatterAdd (plain, INDICES, VALUES);
  same_plain = bitwise_equal (fast, plain);
  clear plain;
  % accumarray adds the values of a position among themselves first, so it
  % matches the in-order additions only into zeros.
  idiom = zeros (N, 1);
  idiom = idiom + accumarray (INDICES, VALUES, [N 1]);
  checks = {'plug-in = plain transcription', same_plain;
            'plug-in = TARGET + accumarray, into zeros', bitwise_equal(fast, idiom)};
  clear idiom;
  TARGET = fast;
  clear fast;
  t = interleaved_medians ({@() scatterAdd(TARGET, INDICES, VALUES), @() plainScatterAdd(TARGET, INDICES, VALUES), ...
                            @() accumulate(TARGET, INDICES, VALUES, N)}, rounds ('all') * [1 1 1]);
  report (title, checks, {'scatterAdd', 'plain transcription', 'TARGET + accumarray'}, t, n, 'value', ...
          {[], 1.0, target});
  % One random read-modify-write a value, and INDICES read twice (checked,
  % then used) with INCREMENTVALUES once.
  update = limit_for (limits, 'update', N) * 1e-9 * n;
  stream = 3 * 8 * n / (limits.readGBs * 1e9);
  report_limit (title, t(1), update + stream, sprintf ('random updates %.2f ms + reading 24 bytes a value %.2f ms', ...
                                                        update * 1e3, stream * 1e3));
end

function TARGET = accumulate (TARGET, INDICES, VALUES, N)
  TARGET = TARGET + accumarray (INDICES, VALUES, [N 1]);
end

% ---------------------------------------------------------------- merges

function call_merge (name, EDGES, NODES, PARENTS, scalars)
  feval (name, EDGES, NODES, PARENTS, scalars{:});
end

% Each run starts from fresh copies of the same arrays; the copy is not timed.
function bench_merge (name, scalars, what, ids, E0, N0, P0)
  title = sprintf ('%s: %s edges over %s regions, %d feature columns, %s ids, %s', name, count_text (rows (E0)), ...
                   count_text (rows (N0)), columns (N0) - 13, ids, what);
  variants = {name, ['plain' upper(name(1)) name(2:end)]};
  times = zeros (2, rounds ('all'));
  results = cell (2, 3);
  for r = 1:rounds ('all')
    for v = 1:2
      EDGES = own (E0);
      NODES = own (N0);
      PARENTS = own (P0);
      tic;
      call_merge (variants{v}, EDGES, NODES, PARENTS, scalars);
      times(v, r) = toc;
      if (r == 1)
        results(v, :) = {EDGES, NODES, PARENTS};
      end
    end
  end
  same = all (cellfun (@bitwise_equal, results(1, :), results(2, :)));
  united = sum (results{1, 2}(:, 2) == 0);
  checks = {sprintf('plug-in = plain transcription, all three arrays (%d unions)', united), same};
  report (title, checks, {name, 'plain transcription'}, median (times, 2), rows (E0), 'edge', {[], 1.0});
end

% ---------------------------------------------------------------- no work

% Calls with nothing to do, on arrays of 1e8 elements: they cost their checks
% only, since no array is copied.
function bench_no_work ()
  elements = count_text (sized (1e8));
  printf ('\nCalls with no work on arrays of %s elements (each must stay under 1 ms)\n', elements);
  TARGET = zeros (sized (1e8), 1);
  empty = zeros (0, 1);
  no_work_row (['scatterAdd, no values, TARGET of ' elements ' elements'], @() scatterAdd (TARGET, empty, empty));
  clear TARGET;
  R = sized (2e6);
  NODES = zeros (R, 50);
  NODES(:, 2) = 1;
  PARENTS = zeros (R, 1);
  PARENTS(:) = 1:R;
  EDGES = zeros (0, 3);
  no_work_row (['scoreLinks, no edges, NODES of ' elements ' elements'], @() scoreLinks (EDGES, NODES, [14 29]));
  EDGES = ones (sized (1e6), 3);
  no_work_row (['fuseQuotaRegions, MIN_NODES Inf, NODES of ' elements ' elements'], ...
               @() fuseQuotaRegions (EDGES, NODES, PARENTS, Inf, Inf));
  no_work_row (['fuseAlikeRegions, MIN_NODES Inf, NODES of ' elements ' elements'], ...
               @() fuseAlikeRegions (EDGES, NODES, PARENTS, 1, Inf, false));
  no_work_row (['fuseMinorRegions, minimums 1, NODES of ' elements ' elements'], ...
               @() fuseMinorRegions (EDGES, NODES, PARENTS, 1, 1, 1, 1, 0));
end

function no_work_row (title, f)
  f ();
  t = interleaved_medians ({f}, rounds ('all'));
  s = 'under 1 ms: met';
  if (t >= 1e-3)
    s = 'under 1 ms: NOT MET';
  end
  printf ('  %-58s %8.3f ms  %s\n', title, t * 1e3, s);
  summary ('add', {title, 'plug-in', t, [], s, []});
  fflush (stdout);
end

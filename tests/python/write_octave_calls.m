function write_octave_calls (file, count, big)
  % Random calls of the five plug-ins, written to FILE for the Python tests
  % to repeat: for each call the plug-in, its arguments as they went in, the
  % arrays it writes as they came out, its error text (without the "name: "
  % prefix) and what it printed. COUNT calls, in turn of the five plug-ins,
  % on the random valid input of tests/octave/reference, now and then broken
  % in a way that both hosts must refuse alike; with BIG true, one more
  % scoreLinks call large enough for its banded pass.
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', 'octave', 'reference'));
  addpath (fullfile (here, '..', 'octave', 'harness'));
  names = {'scoreLinks', 'fuseQuotaRegions', 'fuseAlikeRegions', 'fuseMinorRegions', 'scatterAdd'};
  fid = fopen (file, 'w');
  for seed = 1:count
    rand ('state', seed);
    randn ('state', seed);
    k = mod (seed - 1, 5) + 1;
    switch k
      case 1
        [E, N, H] = ref_random_hist ();
        args = break_one ({E, N, H}, 'link');
      case 2
        [E, N, P] = ref_random_graph ();
        R = rows (N);
        args = break_one ({E, N, P, ref_pick({2.5, NaN, Inf, ref_randi([0 R]), R, [3 100], 0.99, -1}), ...
                           min_nodes(R)}, 'graph');
      case 3
        [E, N, P] = ref_random_graph ();
        args = break_one ({E, N, P, ref_pick({0.5, 1, 2, 5, 20, 3 * rand, 0, -1, NaN, Inf, -Inf, [2 0]}), ...
                           min_nodes(rows (N)), ref_pick({true, false, [false true]})}, 'graph');
      case 4
        [E, N, P] = ref_random_graph ();
        args = break_one ([{E, N, P}, minimums(), {min_nodes(rows (N))}], 'graph');
      case 5
        [T, I, V] = ref_random_scatter ();
        args = break_one ({T, I, V}, 'scatter');
    end
    write_call (fid, k, names{k}, args);
  end
  if big
    [E, N, H] = ref_banded_hist ();
    write_call (fid, 1, 'scoreLinks', {E, N, H});
  end
  fclose (fid);
end

function write_call (fid, k, name, args)
  written = written_count (k);
  fwrite (fid, [k, numel(args)], 'double');
  for j = 1:numel (args)
    write_array (fid, args{j});
  end
  got = args;
  for j = 1:written
    got{j} = rf_own (got{j});
  end
  msg_ = '';
  printed = evalc ('try, feval (name, got{:}); catch err_, msg_ = err_.message; end');
  msg_ = regexprep (msg_, '^[A-Za-z_]\w*: ', '');
  fwrite (fid, written, 'double');
  for j = 1:written
    write_array (fid, got{j});
  end
  write_text (fid, msg_);
  write_text (fid, printed);
end

function n = written_count (k)
  % how many leading arguments the plug-in writes
  n = [1 3 3 3 1](k);
end

function write_array (fid, x)
  fwrite (fid, [islogical(x), rows(x), columns(x)], 'double');
  fwrite (fid, double (x), 'double');
end

function write_text (fid, s)
  fwrite (fid, numel (s), 'double');
  fwrite (fid, s, 'char');
end

function m = min_nodes (R)
  m = ref_pick ({0, 0, 1, 0.5, -1, NaN, -Inf, R - ref_randi([1 max(1, R)]), R - 1, R, R + 1, Inf, [R - 2, R + 5]});
end

function m = minimums ()
  % MIN_MEAN_SIZE, MIN_SPAN1, MIN_SPAN2, MIN_DURATION; now and then all of
  % them 1 or below, where the call returns at once
  low = {0.5, 1, 0.99, -1, -Inf, 0, [0.5 9]};
  any = {0.5, 1, 1.5, 2, 3, 5, 6 * rand, NaN, Inf, -Inf, -1, 0.99, [3 0]};
  pool = ref_pick ({low, any, any, any});
  m = cell (1, 4);
  for k = 1:4
    m{k} = ref_pick (pool);
  end
end

function args = break_one (args, kind)
  % At a rate of one in five, one fault that every host refuses the same way.
  if rand >= 0.2
    return;
  end
  E = args{1};
  switch kind
    case 'graph'
      R = rows (args{2});
      faults = {'edge id', 'parent id', 'edges shape', 'nodes shape', 'parent count', 'empty scalar'};
    case 'link'
      R = rows (args{2});
      faults = {'edge id', 'edges shape', 'hist shape', 'hist column'};
    case 'scatter'
      faults = {'position', 'size', 'not vector'};
  end
  switch ref_pick (faults)
    case 'edge id'
      if rows (E) > 0
        E(ref_randi (rows (E)), ref_randi (2)) = ref_pick ([0, R + 1, NaN, -3, 2^31]);
        args{1} = E;
      end
    case 'parent id'
      P = args{3};
      if numel (P) > 0
        P(ref_randi (numel (P))) = ref_pick ([0, R + 1, NaN, Inf]);
        args{3} = P;
      end
    case 'edges shape'
      args{1} = E(:, 1:2);
    case 'nodes shape'
      args{2} = args{2}(:, 1:12);
    case 'parent count'
      args{3} = [args{3}(:); 1];
    case 'empty scalar'
      % of the scalar's own class: the module takes a number for a logical
      k = ref_randi ([4 numel(args)]);
      args{k} = args{k}([]);
    case 'hist shape'
      args{3} = [args{3}, ones(rows (args{3}), 1)];
    case 'hist column'
      H = args{3};
      if rows (H) > 0
        H(ref_randi (rows (H)), ref_randi (2)) = ref_pick ([0, columns(args{2}) + 1, NaN, 2^40]);
        args{3} = H;
      end
    case 'position'
      I = args{2};
      if numel (I) > 0
        I(ref_randi (numel (I))) = ref_pick ([0, numel(args{1}) + 1, NaN, -Inf]);
        args{2} = I;
      end
    case 'size'
      args{3} = [args{3}(:); 1];
    case 'not vector'
      args{2} = [args{2}(:), args{2}(:)];
      args{3} = [args{3}(:); args{3}(:)];
  end
end

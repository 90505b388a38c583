function test_region_graph_checks ()
  % The argument checks that the three merging plug-ins share: their order,
  % their messages, and that a refused call writes nothing.
  [E, N, P] = rf_graph (4, [1 2; 3 4]);
  badClass = {int32(E), single(N), P > 0};
  merges = {
    % name               argument count  scalar arguments (all double unless noted)
    'fuseQuotaRegions',  5,  {2, 0}
    'fuseAlikeRegions',  6,  {1, 0, true}
    'fuseMinorRegions',  8,  {2, 2, 2, 2, 0}
  };
  for m = 1:rows (merges)
    [name, count, scalars] = merges{m, :};
    f = str2func (name);
    good = [{E, N, P}, scalars];
    call = @(args) @() f (args{:});
    with = @(k, v) [good(1:k-1), {v}, good(k+1:end)];

    rf_raises ([name ': one argument too few'], call (good(1:count-1)), 'Wrong number of input arguments !');
    rf_raises ([name ': no arguments'], @() f (), 'Wrong number of input arguments !');
    rf_raises ([name ': EDGES of 2 columns'], call (with (1, E(:, 1:2))), 'EDGES must be of dimensions Nx3 !');
    rf_raises ([name ': NODES of 12 columns'], call (with (2, N(:, 1:12))), 'NODES does not have enough columns !');
    rf_raises ([name ': NODESPARENTS one short'], call (with (3, P(1:3))), ...
               'NODESPARENTS does not have the same number of elements as NODES !');
    rf_raises ([name ': NODESPARENTS one long'], call (with (3, [P; 5])), ...
               'NODESPARENTS does not have the same number of elements as NODES !');
    % order: count before columns before elements before classes
    rf_raises ([name ': short EDGES beats short NODES'], call ([{E(:, 1:2), N(:, 1:12)}, good(3:end)]), ...
               'EDGES must be of dimensions Nx3 !');
    rf_raises ([name ': short NODES beats NODESPARENTS'], call ([{E, N(:, 1:12), P(1:3)}, good(4:end)]), ...
               'NODES does not have enough columns !');
    rf_raises ([name ': element count beats class'], call ([{int32(E), N, P(1:3)}, good(4:end)]), ...
               'NODESPARENTS does not have the same number of elements as NODES !');
    rf_raises ([name ': wrong arguments count beats everything'], call ([{E(:, 1:2)}, good(2:count-1)]), ...
               'Wrong number of input arguments !');
    for k = 1:3
      rf_raises (sprintf ('%s: argument %d of class %s', name, k, class (badClass{k})), ...
                 call (with (k, badClass{k})), 'Invalid data types !');
    end
    for k = 4:count
      if islogical (good{k})
        wrong = double (good{k});
      else
        wrong = logical (good{k});
      end
      rf_raises (sprintf ('%s: scalar argument %d of class %s', name, k, class (wrong)), ...
                 call (with (k, wrong)), 'Invalid data types !');
    end

    % accepted shapes: extra columns, a row of parents, extra arguments of any class
    [E2, N2, P2] = rf_graph (4, [1 2 0 7; 3 4 0 8], 20);
    P2 = P2';
    args = [{E2, N2, P2}, scalars, {'extra', {1}, int8(3)}];
    f (args{:});
    rf_same ([name ': row-vector NODESPARENTS is used'], P2, [1 1 3 3]);
    rf_same ([name ': columns beyond 3 of EDGES are kept'], E2(:, 4), [7; 8]);

    % a refused call reads and writes nothing
    [E3, N3, P3] = rf_graph (4, [1 2; 3 4]);
    args = [{E3, N3, P3}, scalars];
    args{end} = logical (args{end});  % the last argument of each has the wrong class now
    if strcmp (name, 'fuseAlikeRegions')
      args{end} = 1;
    end
    try
      f (args{:});
    catch
    end
    rf_same ([name ': refused call leaves EDGES'], E3, [1 2 0; 3 4 0]);
    rf_same ([name ': refused call leaves NODESPARENTS'], P3, (1:4)');
  end
end

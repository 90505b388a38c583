function test_scoreLinks ()
  % Edge weights through the real plug-in: worked examples, the bin limit,
  % the checks and their order, in place.

  % {NODES rows (one node a row), HIST_COLUMNS, weight of edge 1-2}
  cases = {
    [1 3; 3 1],             [1 2],        0.25
    [1 3 1 3; 3 1 3 1],     [1 2; 3 4],   0.4375
    [1 0 5 5; 0 1 1 9],     [3 4; 1 2],   1       % no shared bin: 1 whatever the other factor
    [1 3; 3 1],             zeros(0, 2),  0
    [1 3; 3 1],             [2 1; 2 -5],  0       % empty and negative bin counts read nothing
    [1 0 3; 3 0 1],         [1 3],        0.25    % a bin 0 in both adds nothing
    [0 0; 3 1],             [1 2],        0       % all-zero histogram: factor exactly 1
    [NaN 1; 3 1],           [1 2],        0
  };
  for c = 1:rows (cases)
    [nodes, hist, weight] = cases{c, :};
    E = rf_own ([1 2 -7]);
    scoreLinks (E, rf_own (nodes), rf_own (hist));
    rf_same (sprintf ('weight for NODES %s, HIST_COLUMNS %s', mat2str (nodes), mat2str (hist)), E(3), weight);
  end

  % swapped ids, a self-loop, fractional ids, extra columns kept
  N = rf_own ([0.1 0.7 0.2; 0.3 0.3 0.4]);
  E = rf_own ([1 2 0 5; 2 1 0 6; 2.5 2.5 0 7; 1.99 2.01 0 8]);
  scoreLinks (E, N, rf_own ([1 3; 2 3]));
  rf_same ('swapped ids give the same bits', E(2, 3), E(1, 3));
  rf_same ('a self-loop weighs 0', E(3, 3), 0);
  rf_same ('fractional ids are truncated', E(4, 3), E(1, 3));
  rf_same ('columns beyond 3 are kept', E(:, 4), [5; 6; 7; 8]);

  % 400 bins pass, 401 refuse and leave EDGES as it was
  N = ones (2, 401);
  E = rf_own ([1 2 9; 2 1 9]);
  scoreLinks (E, N, rf_own ([1 400]));
  rf_same ('400 bins accepted', E(:, 3), [0; 0]);
  E = rf_own ([1 2 9; 2 1 9]);
  rf_raises ('401 bins refused', @() scoreLinks (E, N, rf_own ([1 2; 1 401])), 'Histograms too big !');
  rf_same ('401 bins leave EDGES unchanged', E, [1 2 9; 2 1 9]);
  E = zeros (0, 3);
  scoreLinks (E, N, rf_own ([1 1000]));
  rf_check ('no edge rows: an over-long histogram raises nothing', true);

  % in place: a second variable sharing EDGES sees the weights
  E = rf_own ([1 2 0]);
  E2 = E;
  scoreLinks (E, rf_own ([1 3; 3 1]), rf_own ([1 2]));
  rf_same ('in place through a second variable', E2(3), 0.25);

  % the checks, in their order
  E = rf_own ([1 2 0]);  N = rf_own ([1 3; 3 1]);  H = rf_own ([1 2]);
  checks = {
    'two arguments',                 {E, N},                          'Wrong number of input arguments !'
    'EDGES of 2 columns',            {E(1:2), N, H},                  'EDGES must be of dimensions Nx3 !'
    'HIST_COLUMNS of 3 columns',     {E, N, [1 2 3]},                 'HIST_COLUMNS must be of dimensions Nx2 !'
    'HIST_COLUMNS of 1 column',      {E, N, 1},                       'HIST_COLUMNS must be of dimensions Nx2 !'
    'EDGES columns before classes',  {single(E(1:2)), N, H},          'EDGES must be of dimensions Nx3 !'
    'HIST_COLUMNS before classes',   {single(E), N, [1 2 3]},         'HIST_COLUMNS must be of dimensions Nx2 !'
    'EDGES single',                  {single(E), N, H},               'Invalid data types !'
    'NODES int32',                   {E, int32(N), H},                'Invalid data types !'
    'HIST_COLUMNS logical',          {E, N, H > 0},                   'Invalid data types !'
  };
  for c = 1:rows (checks)
    [label, args, message] = checks{c, :};
    rf_raises (label, @() scoreLinks (args{:}), message);
  end
  rf_same ('refused calls leave EDGES', E, [1 2 0]);
  scoreLinks (E, N, H, 'extra', {});
  rf_same ('extra arguments are ignored', E(3), 0.25);
end

function test_scatterAdd ()
  % In-place scatter add through the real plug-in: order of accumulation,
  % shapes, the checks and their order, in place.
  T = zeros (1, 4);
  scatterAdd (T, rf_own ([2 2 2]), rf_own ([1 2 3]));
  rf_same ('repeated positions accumulate', T, [0 6 0 0]);

  % 1e16 + 1 rounds back to 1e16, so the order of the additions shows
  T = rf_own ([1e16 0]);
  scatterAdd (T, rf_own ([1 1 1]), rf_own ([1 1 2]));
  rf_same ('additions in the order of INDICES', T(1), ((1e16 + 1) + 1) + 2);

  T = zeros (1, 3);
  scatterAdd (T, 2.9, 5);
  rf_same ('a fractional position is truncated', T, [0 5 0]);

  T = zeros (2, 3);
  scatterAdd (T, 3, 1);
  rf_same ('position 3 of a 2x3 TARGET is row 1 of column 2', T, [0 1 0; 0 0 0]);

  T = zeros (1, 3);
  scatterAdd (T, rf_own ([1 3]), rf_own ([1; 2]));
  rf_same ('a row of positions with a column of values', T, [1 0 2]);

  T = zeros (1, 3);
  T2 = T;
  scatterAdd (T, 1, 1);
  rf_same ('in place through a second variable', T2, [1 0 0]);

  % TARGET passed as INDICES too: each position is read after the previous
  % addition is stored (the first addition turns the second position into 2)
  T = rf_own ([2 1]);
  scatterAdd (T, T, rf_own ([1 10]));
  rf_same ('TARGET as INDICES is read step by step', T, [2 12]);

  % empty vectors do nothing
  for shapes = {{zeros(1, 0), zeros(1, 0)}, {zeros(0, 1), zeros(1, 0)}}
    T = zeros (1, 2);
    scatterAdd (T, shapes{1}{:});
    rf_same (sprintf ('empty %dx%d and %dx%d', size (shapes{1}{1}), size (shapes{1}{2})), T, [0 0]);
  end

  % the checks, in their order; TARGET stays unchanged
  T = zeros (1, 4);
  checks = {
    'two arguments',              {T, 1},                             'Wrong number of input arguments !'
    '1x3 against 1x4',            {T, [1 2 3], [1 2 3 4]},            'INDICES and INCREMENTVALUES must be of the same size !'
    'counts before vector tests', {T, ones(2, 2), [1 2 3]},           'INDICES and INCREMENTVALUES must be of the same size !'
    '0x0 INDICES',                {T, zeros(0, 0), zeros(1, 0)},      'INDICES must be a vector (1xN or Nx1) !'
    '1x0 against 0x0',            {T, zeros(1, 0), zeros(0, 0)},      'INCREMENTVALUES must be a vector (1xN or Nx1) !'
    '2x3 INDICES against 3x2',    {T, ones(2, 3), ones(3, 2)},        'INDICES must be a vector (1xN or Nx1) !'
    '3x2 INCREMENTVALUES',        {T, ones(1, 6), ones(3, 2)},        'INCREMENTVALUES must be a vector (1xN or Nx1) !'
    'shapes before classes',      {T, int8([1 2]), [1 2 3]},          'INDICES and INCREMENTVALUES must be of the same size !'
    'single TARGET',              {single(T), 1, 1},                  'Invalid data types !'
    'int32 INDICES',              {T, int32(1), 1},                   'Invalid data types !'
    'logical INCREMENTVALUES',    {T, 1, true},                       'Invalid data types !'
  };
  for c = 1:rows (checks)
    [label, args, message] = checks{c, :};
    rf_raises (label, @() scatterAdd (args{:}), message);
  end
  rf_same ('refused calls leave TARGET', T, zeros (1, 4));
  S = single ([1 2]);
  try
    scatterAdd (S, 1, 1);
  catch
  end
  rf_same ('a single TARGET stays unchanged', S, single ([1 2]));
  scatterAdd (T, 4, 1, 'extra');
  rf_same ('extra arguments are ignored', T, [0 0 0 1]);

  % The slices the help text lists: Octave passes a contiguous run of a
  % variable's data as it is, so the call changes the variable; other
  % slices are copies of their own.
  slices = {
    % expression     changes the variable
    'T(2:4)',        true
    'T(1:end)',      true
    'T(:)',          true
    'T''',           true
    'reshape (T, 2, 3)', true
    'M(:, 2)',       true
    'M(:, 2:3)',     true
    'M(1:2, 2)',     true
    'M(2, :)',       false
    'M(1:2, 2:3)',   false
    'T([1 3])',      false
    'T(1:2:5)',      false
    'T(2)',          false
    'M''',           false
    'T + 0',         false
  };
  for k = 1:rows (slices)
    [expression, shares] = slices{k, :};
    T = zeros (1, 6);
    M = zeros (3, 3);
    eval (['scatterAdd (' expression ', 1, 1);']);
    rf_check (sprintf ('scatterAdd (%s, 1, 1) changes the variable: %d', expression, shares), ...
              any ([T(:); M(:)] != 0) == shares);
  end
end

function test_fuseAlikeRegions ()
  % Similarity merging through the real plug-in: the weight test, the overlap
  % gate, the zero check's printed text and error, MIN_NODES.

  % Two regions of size 2 over one time step, maxWeight 0.25: each threshold
  % is SCALE / 2 + 0.25. {SCALE, weight, OVERLAP_ONLY, united}
  cases = {
    1,    0.75,                  false, true    % equal to both thresholds
    1,    0.75+eps(0.75),        false, false
    -5,   0,                     false, true    % weights of 0 or less always unite
    -5,   -0,                    false, true
    -5,   -Inf,                  false, true
    1,    NaN,                   false, false
    NaN,  0.1,                   false, false
    NaN,  -1,                    false, true
  };
  for c = 1:rows (cases)
    [scale, w, overlapOnly, united] = cases{c, :};
    [E, N, P] = rf_graph (2, [1 2 w]);
    N(:, 1) = 0.25;
    N(:, 2) = 2;
    fuseAlikeRegions (E, N, P, scale, 0, overlapOnly);
    rf_check (sprintf ('SCALE %g, weight %g', scale, w), (P(2) == 1) == united);
  end

  % the overlap gate: time ranges {a, b}, united with OVERLAP_ONLY false, true
  gates = {
    [1 5], [5 9],   true,  true     % a shared end point overlaps
    [1 4], [5 9],   true,  false
    [6 9], [1 5],   true,  false
  };
  for g = 1:rows (gates)
    [ta, tb, openUnited, gatedUnited] = gates{g, :};
    for overlapOnly = [false true]
      [E, N, P] = rf_graph (2, [1 2]);
      N(:, 8:9) = [ta; tb];
      fuseAlikeRegions (E, N, P, 1, 0, overlapOnly);
      want = ifelse_ (overlapOnly, gatedUnited, openUnited);
      rf_check (sprintf ('times %s / %s, OVERLAP_ONLY %d', mat2str (ta), mat2str (tb), overlapOnly), ...
                (P(2) == 1) == want);
    end
  end

  % a NaN time, size or largest weight would pass the comparisons without a
  % word: refused before anything is written, with or without the gate
  for c = [1 2 8 9]
    for overlapOnly = [false true]
      [E, N, P] = rf_graph (2, [1 2]);
      N(2, c) = NaN;
      rf_raises (sprintf ('NaN in NODES(2,%d), OVERLAP_ONLY %d', c, overlapOnly), ...
                 @() fuseAlikeRegions (E, N, P, 1, 0, overlapOnly), sprintf ('NODES(2,%d) is NaN, in a column the merge compares !', c));
      rf_check (sprintf ('NaN in NODES(2,%d): nothing written', c), isequal (P, [1; 2]) && E(1, 2) == 2);
    end
  end

  % the zero check prints the zero-based row, then raises; earlier unions stay
  [E, N, P] = rf_graph (4, [1 2; 3 4; 1 3]);
  N(4, 9) = N(4, 8) - 1;  % duration 0
  E(:, 3) = NaN;          % the weight is not looked at first
  E(1, 3) = 0;
  err = [];
  printed = evalc ('try, fuseAlikeRegions (E, N, P, 1, 0, false); catch err, end');
  rf_same ('zero check: printed text', printed, 'Edge 1 (zero-based index)');
  rf_check ('zero check: the error', rf_error_is (err, 'Invalid node properties ! (zero size or duration)', ...
                                                  'fuseAlikeRegions'));
  rf_same ('zero check: earlier union and current roots stay', E(:, 1:2), [1 1; 3 4; 1 3]);
  [E, N, P] = rf_graph (2, [1 2]);
  N(2, 2) = 0;
  printed = evalc ('try, fuseAlikeRegions (E, N, P, 1, 0, true); catch err, end');
  rf_same ('zero size in the first row prints index 0', printed, 'Edge 0 (zero-based index)');
  % never reached through the gate or within one region
  [E, N, P] = rf_graph (3, [1 2; 3 3]);
  N(1, 8:9) = [5 5];
  N(3, 2) = 0;
  fuseAlikeRegions (E, N, P, 1, 0, true);
  rf_same ('zero size behind the gate or in a self-loop raises nothing', P, (1:3)');

  % MIN_NODES on ten rows -> unions along a chain of zero weights
  for c = {{7, 3}, {7.5, 3}, {6.5, 4}, {10, 0}, {NaN, 9}}
    [minNodes, unions] = c{1}{:};
    [E, N, P] = rf_graph (10, [(1:9)', (2:10)']);
    fuseAlikeRegions (E, N, P, 1, minNodes, false);
    rf_check (sprintf ('MIN_NODES %g: %d unions', minNodes, unions), sum (P != (1:10)') == unions);
    rf_same (sprintf ('MIN_NODES %g: rows after the stop', minNodes), E(unions+1:end, 1), (unions+1:9)');
  end

  % only the first byte of OVERLAP_ONLY counts
  [E, N, P] = rf_graph (2, [1 2]);
  N(:, 8:9) = [1 4; 5 9];
  fuseAlikeRegions (E, N, P, 1, 0, [false true]);
  rf_same ('OVERLAP_ONLY [false true] reads false', P, [1; 1]);
end

function v = ifelse_ (c, a, b)
  if c
    v = a;
  else
    v = b;
  end
end

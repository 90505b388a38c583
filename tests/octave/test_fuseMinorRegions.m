function test_fuseMinorRegions ()
  % Small-region merging through the real plug-in: which minimum counts for
  % which pair, strict tests, the early return, MIN_NODES across two calls.

  % Region a covers time ta, region b 1..1; both size 1 (mean size 1 per
  % step), spans 1. {ta, [MIN_MEAN_SIZE MIN_SPAN1 MIN_SPAN2 MIN_DURATION], united}
  cases = {
    [1 1], [1.5 0 0 0],     true     % each overlapping minimum alone
    [1 1], [0 1.5 0 0],     true
    [1 1], [0 0 1.5 0],     true
    [1 1], [0 0 0 5],       false    % duration does not count for overlapping pairs
    [1 1], [1 1 1 2],       false    % equal to a minimum is not short of it
    [3 5], [0 0 0 3],       true     % disjoint: durations 3 and 1, so b is short of 3
    [3 5], [9 9 9 1],       false    % disjoint: judged by duration alone
    [3 5], [9 9 9 1.5],     true
    [1 1], [NaN NaN NaN NaN], false  % NaN never unites, and is no early return
  };
  for c = 1:rows (cases)
    [ta, minimums, united] = cases{c, :};
    [E, N, P] = rf_graph (2, [1 2]);
    N(1, 8:9) = ta;
    m = num2cell (minimums);
    fuseMinorRegions (E, N, P, m{:}, 0);
    rf_check (sprintf ('times %s, minimums %s', mat2str (ta), mat2str (minimums)), (P(2) == 1) == united);
  end

  % MIN_DURATION 2 lets the scan run with MIN_MEAN_SIZE 1: mean size 0.5 unites
  [E, N, P] = rf_graph (2, [1 2]);
  N(1, 9) = 2;  % size 1 over two steps
  fuseMinorRegions (E, N, P, 1, 1, 1, 2, 0);
  rf_same ('MIN_MEAN_SIZE 1 acts once the scan runs', P, [1; 1]);

  % the early return touches nothing, not even chains the lookups would shorten
  [E, N, P] = rf_graph (3, [3 1]);
  P(:) = [1; 1; 2];
  N(1, 9) = 2;
  before = {E, N, P};
  fuseMinorRegions (E, N, P, 1, 0.5, -Inf, 1, NaN);
  rf_same ('early return leaves every array', {E, N, P}, before);

  % all four minimums NaN: the scan runs, rewrites ids, unites nothing
  fuseMinorRegions (E, N, P, NaN, NaN, NaN, NaN, 0);
  rf_same ('NaN minimums: ids rewritten, no union', E(:, 1:2), [1 1]);
  rf_same ('NaN minimums: start node re-pointed', P, [1; 1; 1]);

  % a positive MIN_MEAN_SIZE picks a region of size 0, and the union refuses it
  [E, N, P] = rf_graph (2, [1 2]);
  N(2, 2) = 0;
  rf_raises ('size 0 chosen for union', @() fuseMinorRegions (E, N, P, 0.5, 0, 0, 2, 0), ...
             'Edge linked to a node of size < 1 !');

  % MIN_NODES counts from the rows of NODES in every call
  for c = {{7, 3}, {7.5, 3}, {6.5, 4}, {-1, 9}}
    [minNodes, unions] = c{1}{:};
    [E, N, P] = rf_graph (10, [(1:9)', (2:10)']);
    N(:, 2) = 0.5 + 0.5;
    fuseMinorRegions (E, N, P, 2, 0, 0, 0, minNodes);
    rf_check (sprintf ('MIN_NODES %g: %d unions', minNodes, unions), sum (P != (1:10)') == unions);
  end
  [E, N, P] = rf_graph (10, [(1:9)', (2:10)']);
  fuseMinorRegions (E, N, P, 2, 0, 0, 0, 7);
  fuseMinorRegions (E, N, P, 2, 0, 0, 0, 7);
  rf_check ('a second call makes three more unions', sum (P != (1:10)') == 6);
end

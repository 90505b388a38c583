function test_fuseQuotaRegions ()
  % Fixed-count merging through the real plug-in: the quota, MIN_NODES, what
  % the scan rewrites and what it leaves, in-place visibility, errors.
  chain = [(1:9)', (2:10)'];  % ten singletons in a chain

  % MAX_MERGES, MIN_NODES -> unions made
  cases = {
    2.5,       0,    2
    3,         0,    3
    0.99,      0,    0
    0,         0,    0
    -1,        0,    0
    NaN,       0,    9
    Inf,       0,    9
    5,         7,    3
    2,         7,    2
    Inf,       10,   0
    Inf,       NaN,  9
    [2 9 9],   [0 9], 2   % only the first element counts
  };
  for c = 1:rows (cases)
    [quota, minNodes, unions] = cases{c, :};
    [E, N, P] = rf_graph (10, chain);
    fuseQuotaRegions (E, N, P, quota, minNodes);
    label = sprintf ('MAX_MERGES %s, MIN_NODES %s', mat2str (quota), mat2str (minNodes));
    rf_check ([label ': unions'], sum (P != (1:10)') == unions);
    rf_same ([label ': rows after the stop keep their ids'], E(unions+1:end, 1:2), chain(unions+1:end, :));
    rf_same ([label ': united rows are self-loops'], E(1:unions, 1), E(1:unions, 2));
    rf_same ([label ': scalars unchanged'], {quota, minNodes}, cases(c, 1:2));
  end

  % a row within one region uses no quota but holds the root twice; 2.9 names node 2
  [E, N, P] = rf_graph (4, [2.9 3; 3 4; 4 1; 1 2]);
  P(:) = [1; 1; 2; 4];
  fuseQuotaRegions (E, N, P, 1, 0);
  rf_same ('shared root: rows rewritten, one union', E(:, 1:2), [1 1; 1 1; 4 1; 1 2]);
  rf_same ('shared root: start nodes re-pointed', P, [1; 1; 1; 1]);

  % in place: a second variable sharing the data sees the change
  [E, N, P] = rf_graph (2, [1 2]);
  E2 = E;  N2 = N;  P2 = P;
  fuseQuotaRegions (E, N, P, 1, 0);
  rf_same ('in place: EDGES seen through a copy', E2, [1 1 0]);
  rf_same ('in place: NODES seen through a copy', N2(:, 1:3), [0 2 1; 0 0 0]);
  rf_same ('in place: NODESPARENTS seen through a copy', P2, [1; 1]);

  % the feature mean rounds both products on their own: 3*(1/3) and 3*(-1/3)
  % round to 1 and -1 and cancel; a fused multiply-add leaves a residue
  [E, N, P] = rf_graph (2, [1 2], 14);
  N(:, 2) = 3;
  N(:, 14) = [-1/3; 1/3];
  fuseQuotaRegions (E, N, P, 1, 0);
  rf_same ('feature mean without fused multiply-add', N(1, 14), 0);

  % the size error keeps what was written: the first union, the roots of the
  % failing row, its re-pointed start node and the raised rank
  [E, N, P] = rf_graph (4, [1 2; 3 4; 1 4]);
  N(4, 2) = 0.5;
  N(4, 3) = 1;
  P(:) = [1; 2; 2; 4];
  rf_raises ('size below 1', @() fuseQuotaRegions (E, N, P, Inf, 0), 'Edge linked to a node of size < 1 !');
  rf_same ('size error: EDGES', E(:, 1:2), [1 1; 1 4; 1 4]);
  rf_same ('size error: NODESPARENTS', P, [1; 1; 1; 4]);
  rf_same ('size error: rank raised', N(:, 3), [2; 0; 0; 1]);

  % no-op paths leave everything, chains included
  for noop = {{zeros(0, 3), 0}, {[1 2], 4}, {[1 2], 5}}
    [pairs, minNodes] = noop{1}{:};
    [E, N, P] = rf_graph (4, pairs);
    P(:) = [1; 1; 2; 3];
    before = {E, N, P};
    fuseQuotaRegions (E, N, P, Inf, minNodes);
    rf_same (sprintf ('no-op with %d rows, MIN_NODES %d', rows (pairs), minNodes), {E, N, P}, before);
  end
end

function [E, N, P, err, out] = ref_fuseAlikeRegions (varargin)
  % Model of fuseAlikeRegions (EDGES, NODES, NODESPARENTS, SCALE, MIN_NODES,
  % OVERLAP_ONLY): returns the three arrays as the call leaves them, the error
  % text ('' if none) and the printed text.
  out = '';
  [E, N, P] = deal ([]);
  if numel (varargin) >= 3
    [E, N, P] = deal (varargin{1:3});
  end
  err = ref_graph_checks (varargin, 6, [repmat({'double'}, 1, 5), {'logical'}]);
  if ! isempty (err)
    return;
  end
  scale = varargin{4}(1);
  minNodes = varargin{5}(1);
  overlapOnly = varargin{6}(1) != 0;
  count = rows (N);
  for i = 0:rows (E) - 1
    if minNodes >= count
      break;
    end
    [P, p] = ref_findRoot (P, ref_index (E(i + 1, 1)));
    [P, q] = ref_findRoot (P, ref_index (E(i + 1, 2)));
    E(i + 1, 1) = p + 1;
    E(i + 1, 2) = q + 1;
    if p == q
      continue;
    end
    a = p + 1;
    b = q + 1;
    if overlapOnly && (N(b, 8) > N(a, 9) || N(a, 8) > N(b, 9))
      continue;
    end
    sa = N(a, 2);
    sb = N(b, 2);
    da = (N(a, 9) - N(a, 8)) + 1;
    db = (N(b, 9) - N(b, 8)) + 1;
    if sa == 0 || sb == 0 || da == 0 || db == 0
      out = sprintf ('Edge %u (zero-based index)', i);
      err = 'Invalid node properties ! (zero size or duration)';
      return;
    end
    w = E(i + 1, 3);
    if ! (0 >= w)
      ta = scale / (sa / da) + N(a, 1);
      tb = scale / (sb / db) + N(b, 1);
      if ! (w <= ta && w <= tb)
        continue;
      end
    end
    [E, N, P, err] = ref_uniteRoots (p, q, i, E, N, P);
    if ! isempty (err)
      return;
    end
    count -= 1;
  end
end

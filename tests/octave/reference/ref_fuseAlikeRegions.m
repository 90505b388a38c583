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
  [E, N, P, err, out] = ref_merge_scan (E, N, P, minNodes, Inf, ...
                                        @(N, E, a, b, i) alike (N, E, a, b, i, scale, overlapOnly), [1 8 9]);
end

function [verdict, out] = alike (N, E, a, b, i, scale, overlapOnly)
  out = '';
  verdict = 'pass';
  if overlapOnly && (N(b, 8) > N(a, 9) || N(a, 8) > N(b, 9))
    return;
  end
  sa = N(a, 2);
  sb = N(b, 2);
  da = (N(a, 9) - N(a, 8)) + 1;
  db = (N(b, 9) - N(b, 8)) + 1;
  if sa == 0 || sb == 0 || da == 0 || db == 0
    out = sprintf ('Edge %u (zero-based index)', i);
    verdict = 'Invalid node properties ! (zero size or duration)';
    return;
  end
  w = E(i + 1, 3);
  if ! (0 >= w)
    ta = scale / (sa / da) + N(a, 1);
    tb = scale / (sb / db) + N(b, 1);
    if ! (w <= ta && w <= tb)
      return;
    end
  end
  verdict = 'unite';
end

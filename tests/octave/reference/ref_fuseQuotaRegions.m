function [E, N, P, err, out] = ref_fuseQuotaRegions (varargin)
  % Model of fuseQuotaRegions (EDGES, NODES, NODESPARENTS, MAX_MERGES, MIN_NODES):
  % returns the three arrays as the call leaves them, the error text ('' if
  % none) and the printed text.
  out = '';
  [E, N, P] = deal ([]);
  if numel (varargin) >= 3
    [E, N, P] = deal (varargin{1:3});
  end
  err = ref_graph_checks (varargin, 5, repmat ({'double'}, 1, 5));
  if ! isempty (err)
    return;
  end
  quota = varargin{4}(1);
  minNodes = varargin{5}(1);
  count = rows (N);
  for i = 0:rows (E) - 1
    if minNodes >= count || 1 > quota
      break;
    end
    [P, p] = ref_findRoot (P, ref_index (E(i + 1, 1)));
    [P, q] = ref_findRoot (P, ref_index (E(i + 1, 2)));
    E(i + 1, 1) = p + 1;
    E(i + 1, 2) = q + 1;
    if p == q
      continue;
    end
    [E, N, P, err] = ref_uniteRoots (p, q, i, E, N, P);
    if ! isempty (err)
      return;
    end
    count -= 1;
    quota = quota - 1.0;
  end
end

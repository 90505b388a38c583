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
  [E, N, P, err, out] = ref_merge_scan (E, N, P, minNodes, quota, @(varargin) deal ('unite', ''), []);
end

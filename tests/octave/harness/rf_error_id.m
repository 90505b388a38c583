function suffix = rf_error_id (message)
  % The identifier suffix under which the plug-ins raise the error text
  % MESSAGE (without the "name: " prefix); '' for a text they never raise.
  table = {
    'outputRequested',          '^\w+ returns nothing: it changes its arguments in place !$'
    'wrongArgumentCount',       '^Wrong number of input arguments !$'
    'badEdgesShape',            '^EDGES must be of dimensions Nx3 !$'
    'tooFewNodeColumns',        '^NODES does not have enough columns !$'
    'parentCountMismatch',      '^NODESPARENTS does not have the same number of elements as NODES !$'
    'badHistColumnsShape',      '^HIST_COLUMNS must be of dimensions Nx2 !$'
    'sizeMismatch',             '^INDICES and INCREMENTVALUES must be of the same size !$'
    'indicesNotVector',         '^INDICES must be a vector \(1xN or Nx1\) !$'
    'incrementValuesNotVector', '^INCREMENTVALUES must be a vector \(1xN or Nx1\) !$'
    'invalidDataTypes',         '^Invalid data types !$'
    'sparseArgument',           '^[A-Z_0-9]+ must not be sparse !$'
    'tooManyRowsOrColumns',     '^[A-Z_0-9]+ has more than 2\^31 - 1 rows or columns !$'
    'complexArgument',          '^[A-Z_0-9]+ must not be complex !$'
    'emptyScalar',              '^[A-Z_0-9]+ must not be empty !$'
    'nodeSizeBelowOne',         '^Edge linked to a node of size < 1 !$'
    'zeroSizeOrDuration',       '^Invalid node properties ! \(zero size or duration\)$'
    'parentCycle',              '^NODESPARENTS has a parent chain that never reaches a root, from the node of EDGES\(\d+,\d+\) !$'
    'badEdgeId',                '^EDGES\(\d+,\d+\) is not a node id from 1 to \d+ !$'
    'badParentId',              '^NODESPARENTS\(\d+\) is not a node id from 1 to \d+ !$'
    'fractionalSelfParent',     '^NODESPARENTS\(\d+\) is a fractional id of its own node, which never reaches a root !$'
    'nanNodeValue',             '^NODES\(\d+,\d+\) is NaN, in a column the merge compares !$'
    'sharedMemory',             '^[A-Z_]+ and [A-Z_]+ share memory: pass arrays that do not overlap !$'
    'histogramsTooBig',         '^Histograms too big !$'
    'badHistValue',             '^HIST_COLUMNS\(\d+,\d+\) is not a finite column number within 32 bits !$'
    'binCountOverflow',         '^HIST_COLUMNS row \d+ gives a bin count beyond 32 bits !$'
    'badHistColumn',            '^HIST_COLUMNS\(\d+,\d+\) is not a column of NODES from 1 to \d+ !$'
    'badPosition',              '^INDICES\(\d+\) is not a position of TARGET from 1 to \d+ !$'
  };
  suffix = '';
  for k = 1:rows (table)
    if ! isempty (regexp (message, table{k, 2}, 'once'))
      suffix = table{k, 1};
      return;
    end
  end
end

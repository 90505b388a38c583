function [E, N, P, err, out] = ref_fuseMinorRegions (varargin)
  % Model of fuseMinorRegions (EDGES, NODES, NODESPARENTS, MIN_MEAN_SIZE,
  % MIN_SPAN1, MIN_SPAN2, MIN_DURATION, MIN_NODES): returns the three arrays as
  % the call leaves them, the error text ('' if none) and the printed text.
  out = '';
  [E, N, P] = deal ([]);
  if numel (varargin) >= 3
    [E, N, P] = deal (varargin{1:3});
  end
  err = ref_graph_checks (varargin, 8, repmat ({'double'}, 1, 8));
  if ! isempty (err)
    return;
  end
  minMean = varargin{4}(1);
  minSpan1 = varargin{5}(1);
  minSpan2 = varargin{6}(1);
  minDuration = varargin{7}(1);
  minNodes = varargin{8}(1);
  if minMean <= 1 && minSpan1 <= 1 && minSpan2 <= 1 && minDuration <= 1
    return;
  end
  minimums = [minMean, minSpan1, minSpan2, minDuration];
  [E, N, P, err, out] = ref_merge_scan (E, N, P, minNodes, Inf, @(N, E, a, b, i) minor (N, a, b, minimums), 8:13);
end

function [verdict, out] = minor (N, a, b, minimums)
  out = '';
  [minMean, minSpan1, minSpan2, minDuration] = deal (minimums(1), minimums(2), minimums(3), minimums(4));
  durA = (N(a, 9) + 1) - N(a, 8);
  durB = (N(b, 9) + 1) - N(b, 8);
  if N(b, 8) > N(a, 9) || N(a, 8) > N(b, 9)
    unite = minDuration > durA || minDuration > durB;
  else
    unite = minMean > N(a, 2) / durA || minMean > N(b, 2) / durB ...
            || minSpan1 > (N(a, 11) + 1) - N(a, 10) ...
            || minSpan1 > (N(b, 11) + 1) - N(b, 10) ...
            || minSpan2 > (N(a, 13) + 1) - N(a, 12) ...
            || minSpan2 > (N(b, 13) + 1) - N(b, 12);
  end
  verdict = 'pass';
  if unite
    verdict = 'unite';
  end
end

function [E, err, out] = ref_scoreLinks (varargin)
  % Model of scoreLinks (EDGES, NODES, HIST_COLUMNS): returns EDGES as the call
  % leaves it, the error text ('' if none) and the printed text.
  out = '';
  err = '';
  E = [];
  if numel (varargin) >= 1
    E = varargin{1};
  end
  if numel (varargin) < 3
    err = 'Wrong number of input arguments !';
    return;
  end
  [E0, N, H] = deal (varargin{1:3});
  if ref_columns (E0) < 3
    err = 'EDGES must be of dimensions Nx3 !';
    return;
  elseif ref_columns (H) != 2
    err = 'HIST_COLUMNS must be of dimensions Nx2 !';
    return;
  elseif ! (isa (E0, 'double') && isa (N, 'double') && isa (H, 'double'))
    err = 'Invalid data types !';
    return;
  end
  % the ids and bin ranges truncated once; they are the same for every edge
  ids = ref_index (E0(:, 1:2)) + 1;
  firsts = ref_index (H(:, 1)) + 1;
  counts = (ref_index (H(:, 2)) + 1) - (firsts - 1);
  for i = 1:rows (E0)
    a = ids(i, 1);
    b = ids(i, 2);
    prodF = 1.0;
    for j = 1:rows (H)
      first = firsts(j);
      c = counts(j);
      if c > 400
        err = 'Histograms too big !';
        return;
      end
      S = 0.0;
      if c > 0
        x = N(a, first:first + c - 1);
        y = N(b, first:first + c - 1);
        % running sums in bin order, from 0.0 (cumsum adds one element at a
        % time, left to right)
        sA = cumsum ([0.0, x])(end);
        sB = cumsum ([0.0, y])(end);
        % elementwise: each bin is one division, one sum and one difference
        p = x ./ sA;
        q = y ./ sB;
        t = p + q;
        d = p - q;
        use = t > 0;
        S = cumsum ([0.0, (d(use) .* d(use)) ./ t(use)])(end);
      end
      f = 1.0 - S * 0.5;
      prodF = prodF * f;
    end
    E(i, 3) = 1.0 - prodF;
  end
end

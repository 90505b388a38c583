function [T, err, out] = ref_scatterAdd (varargin)
  % Model of scatterAdd (TARGET, INDICES, INCREMENTVALUES): returns TARGET as
  % the call leaves it, the error text ('' if none) and the printed text.
  % With a fourth argument 'alias', INCREMENTVALUES is TARGET itself: each
  % value is read after the additions before it have been stored.
  out = '';
  err = '';
  T = [];
  if numel (varargin) >= 1
    T = varargin{1};
  end
  if numel (varargin) < 3
    err = 'Wrong number of input arguments !';
    return;
  end
  [I, V] = deal (varargin{2:3});
  alias = numel (varargin) >= 4 && strcmp (varargin{4}, 'alias');
  if rows (I) * ref_columns (I) != rows (V) * ref_columns (V)
    err = 'INDICES and INCREMENTVALUES must be of the same size !';
  elseif rows (I) != 1 && ref_columns (I) != 1
    err = 'INDICES must be a vector (1xN or Nx1) !';
  elseif rows (V) != 1 && ref_columns (V) != 1
    err = 'INCREMENTVALUES must be a vector (1xN or Nx1) !';
  elseif ! (isa (T, 'double') && isa (I, 'double') && isa (V, 'double'))
    err = 'Invalid data types !';
  end
  if ! isempty (err)
    return;
  end
  for k = 1:numel (I)
    p = ref_index (I(k)) + 1;
    if alias
      v = T(k);
    else
      v = V(k);
    end
    T(p) = T(p) + v;
  end
end

function varargout = segmentation_call (varargin)
  % The MEX entry, its errors raised as those of the calling function
  % (Octave puts the MEX file's own name before the text).
  try
    [varargout{1:max (1, nargout)}] = regionfuse_segmentation (varargin{:});
  catch err
    error (err.identifier, '%s', regexprep (err.message, '^regionfuse_segmentation: ', ''));
  end
end

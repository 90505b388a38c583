% scoreLinks  Set every edge's weight from the histograms of its two regions.
%
% Usage
%   scoreLinks(EDGES, NODES, HIST_COLUMNS)
%
%   For every edge row i, with a = EDGES(i, 1) and b = EDGES(i, 2), and for
%   every row j of HIST_COLUMNS, [first last] = HIST_COLUMNS(j, :):
%     p = NODES(a, first:last) / sum(NODES(a, first:last)), q likewise for b,
%     D(j) = 0.5 * sum((p - q).^2 ./ (p + q)) over the bins where p + q > 0,
%   and then EDGES(i, 3) = 1 - prod(1 - D), each operation rounded on its
%   own in this order. The weight is 0 where the normalised histograms
%   agree and 1 where, in some histogram, the two share no nonzero bin. A
%   histogram that sums to 0 or holds a NaN, for either region, counts as
%   agreeing (its factor is exactly 1).
%
% Inputs
%   EDGES         E-by-3 or wider. Columns 1 and 2: the 1-based ids of the
%                 edge's two regions, used directly as rows of NODES (no
%                 roots are looked up), truncated toward zero.
%   NODES         R-by-C, one row per region. Only the columns that
%                 HIST_COLUMNS names are read; the NODES array of the
%                 merging functions can be passed as it is.
%   HIST_COLUMNS  H-by-2, H >= 0. Each row [first last] names one histogram:
%                 the columns first to last of NODES, both included, at
%                 most 400 bins. Values are truncated toward zero. A row
%                 with last < first has no bin and the factor 1.
%   Every argument must be full, real and of class double: an int32 or
%   single array is refused, not converted (use double()). Further
%   arguments are ignored. There are no outputs: X = scoreLinks(...) is
%   refused.
%
% Changed in place
%   Column 3 of EDGES only; its former values play no part. NODES,
%   HIST_COLUMNS and the other columns of EDGES are only read.
%
%   The call returns nothing: it writes into the data of the array you
%   pass, and every variable that shares that data sees the change (after
%   B = EDGES, scoreLinks(EDGES, ...) changes B too). A matrix literal
%   written in a loop or a function body shares its data with the code
%   itself, so writing into it changes the literal for the next run (as
%   T = [0 0 0]; scatterAdd(T, 1, 1) in a loop grows T every pass). Build
%   EDGES with zeros, ones or arithmetic (EDGES = zeros(E, 3), then set
%   columns 1 and 2), not with a literal, nor by assigning a literal to the
%   whole array (EDGES(:) = [...] shares it too).
%   In Octave a slice that is one contiguous run of an array's data, such
%   as X(:, 2) or X(2:4), shares that data and the call changes the array
%   through it; other slices are copies (help scatterAdd has the list).
%
% Errors
%   Each is raised under the identifier regionfuse:scoreLinks:<name>,
%   with the text in quotes, in the order of the checks. Octave puts the
%   function name and a colon in front of the text.
%   outputRequested  "scoreLinks returns nothing: it changes its arguments in place !"
%       the call asks for an output; checked first
%   wrongArgumentCount  "Wrong number of input arguments !"
%       fewer than 3 arguments
%   badEdgesShape  "EDGES must be of dimensions Nx3 !"
%       EDGES has fewer than 3 columns
%   badHistColumnsShape  "HIST_COLUMNS must be of dimensions Nx2 !"
%       HIST_COLUMNS does not have exactly 2 columns
%   invalidDataTypes  "Invalid data types !"
%       EDGES, NODES or HIST_COLUMNS is not of class double (an int32
%       EDGES too: convert with double())
%   sparseArgument  "NODES must not be sparse !"
%       or EDGES or HIST_COLUMNS, named so
%   tooManyRowsOrColumns  "NODES has more than 2^31 - 1 rows or columns !"
%       or EDGES or HIST_COLUMNS
%   complexArgument  "HIST_COLUMNS must not be complex !"
%       or EDGES or NODES, also with an imaginary part of 0
%   sharedMemory  "EDGES and NODES share memory: pass arrays that do not overlap !"
%       or EDGES and HIST_COLUMNS: column 3 of EDGES, which is written,
%       shares data with what is read
%   badHistValue  "HIST_COLUMNS(i,j) is not a finite column number within 32 bits !"
%       NaN, infinite or beyond 32 bits
%   binCountOverflow  "HIST_COLUMNS row i gives a bin count beyond 32 bits !"
%   histogramsTooBig  "Histograms too big !"
%       a row of HIST_COLUMNS gives more than 400 bins
%   badHistColumn  "HIST_COLUMNS(i,j) is not a column of NODES from 1 to C !"
%       a histogram of at least one bin outside the columns of NODES
%   badEdgeId  "EDGES(i,j) is not a node id from 1 to R !"
%       an id outside 1 to R = size(NODES, 1), NaN included
%   Every check runs before the first weight is written, so a failed call
%   leaves EDGES unchanged. With no edge rows the call changes nothing and
%   looks at no row of HIST_COLUMNS.
%
% Example
%   NODES = zeros(2, 15);       % two regions, one histogram in columns 14:15
%   NODES(1, 14:15) = [1 3];
%   NODES(2, 14:15) = [3 1];
%   EDGES = zeros(1, 3);
%   EDGES(1, 1:2) = [1 2];
%   scoreLinks(EDGES, NODES, [14 15]);
%   EDGES(1, 3)   % 0.25: p = [0.25 0.75], q = [0.75 0.25], D = 0.25
%
% See also fuseAlikeRegions, fuseMinorRegions, fuseQuotaRegions, scatterAdd.

% fuseAlikeRegions  Unite regions whose edge weight is within both thresholds.
%
% Usage
%   fuseAlikeRegions(EDGES, NODES, NODESPARENTS, SCALE, MIN_NODES, ...
%                    OVERLAP_ONLY)
%
%   Walks the rows of EDGES in their stored order (it sorts nothing). For
%   each row it finds the roots a and b of the edge's two regions by
%   following NODESPARENTS and, when they differ:
%   1. with OVERLAP_ONLY true, passes the edge over when the time ranges
%      of a and b are disjoint (sharing an end point counts as overlap);
%   2. ends the call when size or duration of a or b is 0;
%   3. unites a and b when the weight w = EDGES(i, 3) is 0 or less, or
%      when w <= threshold(a) and w <= threshold(b), where
%        threshold(r) = SCALE / (size(r) / duration(r)) + maxWeight(r),
%        duration(r)  = (timeMax(r) - timeMin(r)) + 1.
%   A NaN weight or SCALE makes a comparison false (a NaN in the columns
%   of NODES that are compared is refused). Before each row
%   the scan stops once the running node count is at or below MIN_NODES;
%   the count starts at size(NODES, 1) in every call.
%
% Inputs
%   EDGES         double, E-by-3 or wider. Columns 1 and 2: the 1-based ids
%                 of the edge's two regions (rows of NODES); column 3: the
%                 weight, only read (scoreLinks sets it).
%   NODES         double, R-by-13 or wider, one row per region: 1 maxWeight,
%                 2 size (at least 1 for a root), 3 rank, 4 attrMax,
%                 5 to 7 carried along, 8 timeMin, 9 timeMax, 10 span1Min,
%                 11 span1Max, 12 span2Min, 13 span2Max, 14 and further
%                 features (such as histogram bins).
%   NODESPARENTS  double, R elements of any shape: the parent id of each
%                 region; a region whose entry is its own id is a root.
%   SCALE         double scalar: the size term of every threshold.
%   MIN_NODES     double scalar: stop once the node count is at or below it.
%   OVERLAP_ONLY  logical scalar: true or false. The doubles 0 and 1 are
%                 refused ("Invalid data types !"); logical(x) converts.
%   All full and real. Only the first element of a scalar is read. The
%   first five must be of class double: an int32 EDGES or a single NODES is
%   refused, not converted (use double()). Further arguments are ignored.
%   There are no outputs: X = fuseAlikeRegions(...) is refused.
%
% Changed in place
%   EDGES         columns 1 and 2 of every row visited hold the root ids;
%                 the row of a union holds the survivor's id twice. Column
%                 3 and the rows from the stop onward keep their values.
%   NODES         the survivor's row combines both regions: sizes summed,
%                 rank raised by 1 on a tie, maxWeight the largest of both
%                 and w, time and span ranges widened, attrMax by maximum,
%                 features averaged by size. The absorbed root keeps its
%                 row but gets size 0.
%   NODESPARENTS  the absorbed root points to the survivor; each looked-up
%                 edge end points straight to its root.
%   The survivor is the root of higher rank; on a tie, the root of the id
%   in column 1.
%
%   The call returns nothing: it writes into the data of the arrays you
%   pass, and every variable that shares that data sees the change (after
%   B = NODES, the call changes B too). A matrix literal written in a loop
%   or a function body shares its data with the code itself, so writing
%   into it changes the literal for the next run (as T = [0 0 0];
%   scatterAdd(T, 1, 1) in a loop grows T every pass). Build EDGES, NODES
%   and NODESPARENTS with zeros, ones or arithmetic, not with a literal,
%   nor by assigning a literal to a whole array (X(:) = [...] shares it
%   too). In Octave a bare range (NODESPARENTS = 1:R) is kept as a
%   formula: the call writes into a temporary copy and the variable keeps
%   its values; (1:R)' and (1:R) + 0 are arrays of their own.
%   In Octave a slice that is one contiguous run of an array's data, such
%   as X(:, 2) or X(2:4), shares that data and the call changes the array
%   through it; other slices are copies (help scatterAdd has the list).
%
% Errors
%   Each is raised under the identifier regionfuse:fuseAlikeRegions:<name>,
%   with the text in quotes, in the order of the checks. Octave puts the
%   function name and a colon in front of the text.
%   outputRequested  "fuseAlikeRegions returns nothing: it changes its arguments in place !"
%       the call asks for an output; checked first
%   wrongArgumentCount  "Wrong number of input arguments !"
%       fewer than 6 arguments
%   badEdgesShape  "EDGES must be of dimensions Nx3 !"
%       EDGES has fewer than 3 columns
%   tooFewNodeColumns  "NODES does not have enough columns !"
%       NODES has fewer than 13 columns
%   parentCountMismatch  "NODESPARENTS does not have the same number of elements as NODES !"
%       numel(NODESPARENTS) is not size(NODES, 1)
%   invalidDataTypes  "Invalid data types !"
%       one of the first five arguments is not of class double, or
%       OVERLAP_ONLY is not logical (0 and 1 are doubles: pass false or true)
%   sparseArgument  "EDGES must not be sparse !"
%       or any other argument, named so
%   tooManyRowsOrColumns  "NODES has more than 2^31 - 1 rows or columns !"
%       or EDGES or NODESPARENTS
%   complexArgument  "NODES must not be complex !"
%       or any other argument, also with an imaginary part of 0
%   emptyScalar  "SCALE must not be empty !"
%       or MIN_NODES, OVERLAP_ONLY
%   sharedMemory  "NODES and NODESPARENTS share memory: pass arrays that do not overlap !"
%       or EDGES and NODES, or EDGES and NODESPARENTS: two of the three
%       share data (NODESPARENTS passed as NODES(2:R+1), say), which every
%       union would write through; checked whatever the scalars
%   badEdgeId  "EDGES(i,j) is not a node id from 1 to R !"
%   badParentId  "NODESPARENTS(k) is not a node id from 1 to R !"
%       an id outside 1 to R = size(NODES, 1), NaN included
%   nanNodeValue  "NODES(i,j) is NaN, in a column the merge compares !"
%       a NaN in columns 1 (maxWeight), 2 (size), 8 and 9 (times) of NODES, which would
%       pass the comparisons without a word
%   zeroSizeOrDuration  "Invalid node properties ! (zero size or duration)"
%       a pair reaching step 2 has a size or duration of 0; the call first
%       prints "Edge i (zero-based index)" with the zero-based edge row
%   nodeSizeBelowOne  "Edge linked to a node of size < 1 !"
%       a root to be united has a size below 1
%   parentCycle  "NODESPARENTS has a parent chain that never reaches a root, from the node of EDGES(i,j) !"
%       a parent chain that loops, found as the scan follows it
%   fractionalSelfParent  "NODESPARENTS(k) is a fractional id of its own node, which never reaches a root !"
%       an entry such as 4.9 at node 4, met as the scan follows a chain
%   The argument checks, the ids and the NaN test come before anything is
%   written.
%   What the call wrote before a later error stays written.
%
% Example
%   NODES = zeros(3, 13);     % three regions of one element each
%   NODES(:, 2) = 1;          % size
%   NODES(:, 8:13) = 1;       % time, span1 and span2 ranges 1..1
%   PARENTS = (1:3)';
%   EDGES = zeros(2, 3);
%   EDGES(:, 1:2) = [1 2; 2 3];
%   EDGES(:, 3) = [0.2; 0.8]; % weights
%   fuseAlikeRegions(EDGES, NODES, PARENTS, 0.5, 0, false);
%   PARENTS'   % 1 1 3: 0.2 is within both thresholds (0.5), 0.8 is not
%
% See also fuseMinorRegions, fuseQuotaRegions, scoreLinks, scatterAdd.

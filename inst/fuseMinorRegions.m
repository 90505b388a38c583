% fuseMinorRegions  Absorb regions that are too small, narrow or short.
%
% Usage
%   fuseMinorRegions(EDGES, NODES, NODESPARENTS, MIN_MEAN_SIZE, MIN_SPAN1, ...
%                    MIN_SPAN2, MIN_DURATION, MIN_NODES)
%
%   Walks the rows of EDGES in their stored order (it sorts nothing). For
%   each row it finds the roots a and b of the edge's two regions by
%   following NODESPARENTS and, when they differ, unites them when
%   - their time ranges are disjoint (timeMin of one above timeMax of the
%     other) and MIN_DURATION > duration of a or of b; or
%   - their time ranges overlap (sharing an end point counts) and, for a
%     or for b, MIN_MEAN_SIZE > mean size, MIN_SPAN1 > span1 length or
%     MIN_SPAN2 > span2 length.
%   Lengths are inclusive: duration = (timeMax + 1) - timeMin, span1 length
%   = (span1Max + 1) - span1Min, and so on; mean size = size / duration.
%   The tests are strict and a NaN threshold never unites (a NaN in the
%   columns of NODES that are compared is refused). When all four of
%   MIN_MEAN_SIZE, MIN_SPAN1, MIN_SPAN2 and MIN_DURATION are 1 or below,
%   the call returns at once and changes nothing. Before each row the scan
%   stops once the running node count is at or below MIN_NODES; the count
%   starts at size(NODES, 1) in every call.
%
% Inputs (all of class double, full and real)
%   EDGES          E-by-3 or wider. Columns 1 and 2: the 1-based ids of the
%                  edge's two regions (rows of NODES); column 3: its weight.
%   NODES          R-by-13 or wider, one row per region: 1 maxWeight,
%                  2 size (at least 1 for a root), 3 rank, 4 attrMax,
%                  5 to 7 carried along, 8 timeMin, 9 timeMax, 10 span1Min,
%                  11 span1Max, 12 span2Min, 13 span2Max, 14 and further
%                  features (such as histogram bins).
%   NODESPARENTS   R elements of any shape: the parent id of each region;
%                  a region whose entry is its own id is a root.
%   MIN_MEAN_SIZE  scalar: minimum mean size, for overlapping time ranges.
%   MIN_SPAN1      scalar: minimum span1 length, for overlapping ranges.
%   MIN_SPAN2      scalar: minimum span2 length, for overlapping ranges.
%   MIN_DURATION   scalar: minimum duration, for disjoint time ranges.
%   MIN_NODES      scalar: stop once the node count is at or below it.
%   Only the first element of a scalar is read. Every argument must be of
%   class double: an int32 EDGES or a single NODES is refused, not
%   converted (use double()). Further arguments are ignored. There are no
%   outputs: X = fuseMinorRegions(...) is refused.
%
% Changed in place
%   EDGES          columns 1 and 2 of every row visited hold the root ids;
%                  the row of a union holds the survivor's id twice. Column
%                  3 and the rows from the stop onward keep their values.
%   NODES          the survivor's row combines both regions: sizes summed,
%                  rank raised by 1 on a tie, maxWeight the largest of both
%                  and the edge weight, time and span ranges widened,
%                  attrMax by maximum, features averaged by size. The
%                  absorbed root keeps its row but gets size 0.
%   NODESPARENTS   the absorbed root points to the survivor; each looked-up
%                  edge end points straight to its root.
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
%   Each is raised under the identifier regionfuse:fuseMinorRegions:<name>,
%   with the text in quotes, in the order of the checks. Octave puts the
%   function name and a colon in front of the text.
%   outputRequested  "fuseMinorRegions returns nothing: it changes its arguments in place !"
%       the call asks for an output; checked first
%   wrongArgumentCount  "Wrong number of input arguments !"
%       fewer than 8 arguments
%   badEdgesShape  "EDGES must be of dimensions Nx3 !"
%       EDGES has fewer than 3 columns
%   tooFewNodeColumns  "NODES does not have enough columns !"
%       NODES has fewer than 13 columns
%   parentCountMismatch  "NODESPARENTS does not have the same number of elements as NODES !"
%       numel(NODESPARENTS) is not size(NODES, 1)
%   invalidDataTypes  "Invalid data types !"
%       one of the eight arguments is not of class double (an int32 EDGES too)
%   sparseArgument  "EDGES must not be sparse !"
%       or any other argument, named so
%   tooManyRowsOrColumns  "NODES has more than 2^31 - 1 rows or columns !"
%       or EDGES or NODESPARENTS
%   complexArgument  "NODES must not be complex !"
%       or any other argument, also with an imaginary part of 0
%   emptyScalar  "MIN_MEAN_SIZE must not be empty !"
%       or MIN_SPAN1, MIN_SPAN2, MIN_DURATION, MIN_NODES
%   sharedMemory  "NODES and NODESPARENTS share memory: pass arrays that do not overlap !"
%       or EDGES and NODES, or EDGES and NODESPARENTS: two of the three
%       share data (NODESPARENTS passed as NODES(2:R+1), say), which every
%       union would write through; checked whatever the scalars
%   badEdgeId  "EDGES(i,j) is not a node id from 1 to R !"
%   badParentId  "NODESPARENTS(k) is not a node id from 1 to R !"
%       an id outside 1 to R = size(NODES, 1), NaN included
%   nanNodeValue  "NODES(i,j) is NaN, in a column the merge compares !"
%       a NaN in columns 2 (size) and 8 to 13 (times and spans) of NODES, which would
%       pass the comparisons without a word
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
%   NODES = zeros(3, 13);     % three regions in time step 1
%   NODES(:, 2) = [5; 1; 5];  % sizes: region 2 is small
%   NODES(:, 8:13) = 1;       % time, span1 and span2 ranges 1..1
%   PARENTS = (1:3)';
%   EDGES = zeros(2, 3);
%   EDGES(:, 1:2) = [1 2; 2 3];
%   fuseMinorRegions(EDGES, NODES, PARENTS, 2, 0, 0, 0, 0);
%   PARENTS'   % 1 1 3: region 2 (mean size 1 < 2) joins region 1, whose
%              % size 6 and region 3's size 5 then pass
%
% See also fuseAlikeRegions, fuseQuotaRegions, scoreLinks, scatterAdd.

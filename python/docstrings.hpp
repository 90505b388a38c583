// The help of the module and its five functions. Python shows each
// function's signature above its text. Columns and places are counted from
// 0, as NumPy indexes them; ids, positions and the column numbers in
// hist_columns are values, 1-based as in the plug-ins.
#pragma once

#include <string>

namespace regionfuse::python::docs {

// Assembles the Python help from string literals and shared fragments, joined once when the
// strings are initialised. The three merging texts wrap their own rules and scalars around common
// passages on the graph, the in-place changes and the errors, while the module text and all five
// function texts end with this passage on arrays. A fragment must be defined above the texts that
// use it. The line breaks at the edges of the literals are part of the layout: this one opens with
// a newline, which gives a blank line after a text that ends in one.
inline const std::string arrays = R"doc(
Arrays
    The functions take the arrays of the Octave and MATLAB plug-ins: float64
    values, 1-based ids (id k names row k - 1 of nodes), and 2-D arrays in
    column-major (Fortran) order, so a graph saved from Octave or MATLAB
    means the same here. Columns and places here are counted from 0, as
    NumPy indexes them: nodes[:, 1] is the size. A 1-D array counts
    as a column, a scalar as 1 x 1, and an N-D array has the product of its
    trailing dimensions as columns.

    An array written in place must be a writeable, Fortran-contiguous
    numpy.ndarray of float64 (numpy.zeros((r, c), order="F"),
    numpy.asfortranarray(a)). Anything else is refused, never copied, since
    the results would go into the copy: a C-ordered 2-D array, a strided
    view, a read-only array, another dtype. An argument that is only read
    may be anything NumPy turns into float64 without loss: a Python number,
    a list, an array of bools, integers or floats of at most 64 bits, in any
    order. A masked array is refused, since its mask would not be seen.
    Arrays that a call writes may not share memory with one another, nor
    with an array it reads after a write (scatter_add excepted, below).

    The function returns None: it writes into the memory of the arrays you
    pass, so every view of that memory sees the change. It releases the GIL
    while it runs, so that threads can run calls on different arrays at
    once; no other thread may change or resize the arrays of a call while it
    runs.
)doc";

// The summary sits directly behind the opening delimiter, so the help starts with it and not with
// an empty line. Argument names here are the Python keywords, which the error messages also use,
// so renaming a keyword means changing the signatures here, the function texts and the quoted
// messages together. Two differ from the plug-ins: parents stands for NODESPARENTS and values for
// INCREMENTVALUES. Only places shift between the two conventions, not ids: EDGES(2,1) and edges[1,
// 0] are the same element, and an id of 1 stored there means the first row of nodes in both.
inline const std::string module = R"doc(The inner loops of a region-merging segmentation of video, in place on NumPy arrays.

The region adjacency graph lives in three float64 arrays that you own:
edges (one row per edge: two region ids and a weight), nodes (one row per
region: size, union rank, time and spatial extents, feature columns such as
histograms) and parents (the union-find parent of each region).

    score_links(edges, nodes, hist_columns)
    fuse_quota_regions(edges, nodes, parents, max_merges, min_nodes)
    fuse_alike_regions(edges, nodes, parents, scale, min_nodes, overlap_only)
    fuse_minor_regions(edges, nodes, parents, min_mean_size, min_span1,
                       min_span2, min_duration, min_nodes)
    scatter_add(target, indices, values)

They are the Octave and MATLAB plug-ins scoreLinks, fuseQuotaRegions,
fuseAlikeRegions, fuseMinorRegions and scatterAdd, built from the same code:
the same results bit for bit and the same checks in the same order. The
messages name the arguments by their keywords and count places from 0
("edges[1, 0] is not a node id from 1 to 4 !" where a plug-in says
"EDGES(2,1) ..."). A wrong type, dtype or class raises TypeError and names
the argument and what it is, anything else raises ValueError.
)doc" + arrays;

// What the three merging functions share: the NODES columns, the survivor,
// what is written in place and the errors of the region graph.
inline const std::string regionGraph = R"doc(
    edges         E x 3 or wider, written. Columns 0 and 1: the 1-based ids
                  of the edge's two regions (id k is row k - 1 of nodes);
                  column 2: its weight, only read.
    nodes         R x 13 or wider, written, one row per region, columns
                  from 0: 0 maxWeight, 1 size (at least 1 for a root),
                  2 rank, 3 attrMax, 4 to 6 carried along, 7 timeMin,
                  8 timeMax, 9 span1Min, 10 span1Max, 11 span2Min,
                  12 span2Max, 13 and further features (such as histogram
                  bins).
    parents       R elements of any shape, written: the parent id of each
                  region, parents[k] for row k of nodes; a region whose
                  entry is its own id (parents[k] == k + 1) is a root.)doc";

// For example, uniting sizes 1 and 3 whose feature values are 10 and 2 gives size 4 and feature (1
// * 10 + 3 * 2) / 4 = 4. With maxWeight 0.1 and 0.3 and an edge weight of 0.2 the survivor holds
// 0.3. Ranks 0 and 0 give 1, while ranks 1 and 0 leave 1, since only a tie makes the tree deeper.
// An edge [3, 1] between two roots of equal rank keeps 3, so swapping the two ids of a row can
// change which row of nodes holds the result.
inline const std::string changedInPlace = R"doc(
Changed in place
    edges    columns 0 and 1 of every row visited hold the root ids; the row
             of a union holds the survivor's id twice. Column 2 and the rows
             from the stop onward keep their values.
    nodes    the survivor's row combines both regions: sizes summed, rank
             raised by 1 on a tie, maxWeight the largest of both and the
             edge weight, time and span ranges widened, attrMax by maximum,
             features averaged by size. The absorbed root keeps its row but
             gets size 0.
    parents  the absorbed root points to the survivor; each looked-up edge
             end points straight to its root.
    The survivor is the root of higher rank; on a tie, the root of the id in
    column 0. What a call wrote before an error stays written.
)doc";

// The errors of a merging function whose compared columns of nodes are
// `compared`, up to the class check.
inline std::string regionGraphErrors(const char* compared)
{
    // The explicit std::string makes the joins below string additions, as two character pointers
    // cannot be added. The text of `compared` lands in the middle of an indented line, so a list
    // that runs onto a second line must bring its own newline and eight spaces, as the one in
    // fuseAlikeRegions does. The result starts with a newline, which separates it from
    // changedInPlace, and ends without one. Whatever follows therefore has to open with a newline,
    // which lets fuseAlikeRegions slip in one more error before the shared refusals.
    return std::string(R"doc(
Errors (TypeError for a type, dtype or class, ValueError otherwise)
    "edges must be of dimensions Nx3 !"
        edges has fewer than 3 columns
    "nodes does not have enough columns !"
        nodes has fewer than 13 columns
    "parents does not have the same number of elements as nodes !"
        parents does not have one element per row of nodes
    "parents is written in place and must be of dtype float64, not int64 !"
        edges, nodes or parents is not a float64 numpy.ndarray (named, with
        what it is), or a scalar does not turn into float64 without loss
    "nodes and parents share memory: pass arrays that do not overlap !"
        two of edges, nodes and parents share memory (parents a view into
        nodes, say), which every union would write through
    "nodes[i, j] is NaN, in a column the merge compares !"
        a NaN in )doc") + compared + R"doc(
    "Edge linked to a node of size < 1 !"
        a root to be united has a size below 1)doc";
}

// The passage separates checks made before the first write from the parent chain check, which
// happens during the scan, when earlier rows may already have been changed and stay so. In the
// example, 4.9 at parents[3] names node 4, the entry's own node, yet it is not equal to 4. The
// root test parents[k] == k + 1 therefore fails while following the entry leads back to the same
// place, so no root would ever be found. The text ends with a newline, and the Example literal
// after it adds the blank line.
inline const std::string regionGraphRefusals = R"doc(
    Also refused before anything is written: an id outside 1 to R in edges
    or parents ("edges[i, j] is not a node id from 1 to R !",
    "parents[k] is not a node id from 1 to R !"), an empty scalar
    ("min_nodes must not be empty !"), and the arrays that cannot be written
    in place ("edges must be in Fortran (column-major) order, not C order !"
    and so on). A parent chain that never reaches a root is found as the
    scan follows it ("parents has a parent chain that never reaches a root,
    from the node of edges[i, j] !", or "parents[k] is a fractional id of
    its own node, which never reaches a root !" for an entry such as 4.9 at
    parents[3]).
)doc";

// In the example both bins have p + q = 1 and (p - q)**2 = 0.25, so the sum is 0.5, D is 0.25 and
// the weight is 1 - 0.75 = 0.25. A second histogram with the same D would give 1 - 0.75 * 0.75 =
// 0.4375, and a single D of 1 makes the product 0 and the weight 1 whatever the others say. With H
// = 0 the product is empty, so the weight is 0. The row [14, 413] has exactly 400 bins and is the
// widest allowed from column 14. The shared regionGraph passage does not fit here, as ids are only
// read and nodes needs no 13 columns.
inline const std::string scoreLinks = R"doc(Set every edge's weight from the histograms of its two regions.

For every edge row i, with the ids a = edges[i, 0] and b = edges[i, 1], and
for every row j of hist_columns, [first, last] = hist_columns[j, :] (1-based
column numbers, both included, so nodes[:, first-1:last]):
    p = nodes[a-1, first-1:last] / sum(...), q likewise for b,
    D[j] = 0.5 * sum((p - q)**2 / (p + q)) over the bins where p + q > 0,
and then edges[i, 2] = 1 - prod(1 - D), each operation rounded on its own in
this order. The weight is 0 where the normalised histograms agree and 1
where, in some histogram, the two share no nonzero bin. A histogram that
sums to 0 or holds a NaN, for either region, counts as agreeing (factor 1).

Arguments
    edges         E x 3 or wider, written. Columns 0 and 1: the 1-based ids
                  of the edge's two regions, id k naming row k - 1 of nodes
                  directly (no roots are looked up), truncated toward zero.
    nodes         R x C, one row per region, only read. Only the columns
                  that hist_columns names are read.
    hist_columns  H x 2, H >= 0, only read. Each row [first, last] names one
                  histogram: the 1-based column numbers first to last of
                  nodes, at most 400 bins. Values are truncated toward zero.
                  A row with last < first has no bin and the factor 1.

Changed in place
    Column 2 of edges only; its former values play no part.

Errors (TypeError for a type, dtype or class, ValueError otherwise)
    "edges must be of dimensions Nx3 !"
        edges has fewer than 3 columns
    "hist_columns must be of dimensions Nx2 !"
        hist_columns does not have exactly 2 columns
    "edges is written in place and must be of dtype float64, not float32 !"
        edges is not a float64 numpy.ndarray, or nodes or hist_columns does
        not turn into float64 without loss (named, with what it is)
    "edges and nodes share memory: pass arrays that do not overlap !"
        column 2 of edges shares memory with nodes or hist_columns, which
        later edges would read after a weight is written
    "Histograms too big !"
        a row of hist_columns gives more than 400 bins
    Also refused: an edges array that cannot be written in place ("edges
    must be in Fortran (column-major) order, not C order !" and so on), a
    hist_columns value that is NaN, infinite or beyond 32 bits
    ("hist_columns[i, j] is not a finite column number within 32 bits !"),
    a row whose bin count leaves 32 bits ("hist_columns[i] gives a bin
    count beyond 32 bits !"), a histogram outside the columns of nodes
    ("hist_columns[i, j] is not a column of nodes from 1 to C !"), an id
    outside 1 to R ("edges[i, j] is not a node id from 1 to R !").
    Every check runs before the first weight is written, so a failed call
    leaves edges unchanged. With no edge rows the call changes nothing and
    looks at no row of hist_columns.

Example
    >>> nodes = numpy.zeros((2, 15), order="F")  # one histogram, nodes[:, 13:15]
    >>> nodes[0, 13:15] = [1, 3]
    >>> nodes[1, 13:15] = [3, 1]
    >>> edges = numpy.zeros((1, 3), order="F")
    >>> edges[0, :2] = [1, 2]
    >>> score_links(edges, nodes, [[14, 15]])    # column numbers 14 and 15
    >>> edges[0, 2]  # p = [0.25, 0.75], q = [0.75, 0.25], D = 0.25
    0.25
)doc" + arrays;

inline const std::string fuseQuotaRegions = R"doc(Unite regions edge by edge, at most max_merges times.

Walks the rows of edges in their stored order (it sorts nothing). For each row
it finds the roots of the edge's two regions by following parents and, when
they differ, unites them. Before each row it stops once fewer than 1 of the
max_merges quota is left, or once the running node count is at or below
min_nodes; the count starts at the number of rows of nodes in every call and
drops by 1 per union.

Arguments)doc" + regionGraph + R"doc(
    max_merges    scalar: the most unions (2.5 makes two; below 1 none; NaN
                  or inf sets no limit).
    min_nodes     scalar: stop once the node count is at or below it.
    Only the first element of a scalar is read.
)doc" + changedInPlace + regionGraphErrors("nodes[:, 1] (size)") + regionGraphRefusals + R"doc(
Example
    >>> nodes = numpy.zeros((4, 13), order="F")  # four regions of one element
    >>> nodes[:, 1] = 1                          # size
    >>> nodes[:, 7:13] = 1                       # time, span1 and span2 ranges 1..1
    >>> parents = numpy.arange(1.0, 5.0)
    >>> edges = numpy.zeros((3, 3), order="F")
    >>> edges[:, :2] = [[1, 2], [3, 4], [2, 3]]
    >>> fuse_quota_regions(edges, nodes, parents, 2, 0)  # two unions
    >>> parents
    array([1., 1., 3., 3.])
)doc" + arrays;

// In the example each region starts with size 1 and duration 1, so its threshold is 0.5 / (1 / 1)
// + 0 = 0.5 and the weight 0.2 unites regions 1 and 2. The survivor has size 2 and maxWeight 0.2,
// which lowers its threshold to 0.5 / 2 + 0.2 = 0.45. The weight 0.8 exceeds that, so the second
// row unites nothing, but it was visited and now holds the roots [1, 3]. Step 2 has to precede
// step 3, because the threshold divides by duration and by size / duration. Even a weight of 0 or
// less passes through steps 1 and 2 first.
inline const std::string fuseAlikeRegions = R"doc(Unite regions whose edge weight is within both regions' thresholds.

Walks the rows of edges in their stored order (it sorts nothing). For each row
i it finds the roots a and b of the edge's two regions by following parents
and, when they differ:
1. with overlap_only true, passes the edge over when the time ranges of a
   and b are disjoint (sharing an end point counts as overlap);
2. ends the call when size or duration of a or b is 0;
3. unites a and b when the weight w = edges[i, 2] is 0 or less, or when
   w <= threshold(a) and w <= threshold(b), where
     threshold(r) = scale / (size(r) / duration(r)) + maxWeight(r),
     duration(r)  = (timeMax(r) - timeMin(r)) + 1.
A NaN weight or scale makes a comparison false (a NaN in the columns of
nodes that are compared is refused). Before each row the scan stops once
the running node count is at or below min_nodes; the count starts at the
number of rows of nodes in every call.

Arguments)doc" + regionGraph + R"doc(
    scale         scalar: the size term of every threshold.
    min_nodes     scalar: stop once the node count is at or below it.
    overlap_only  scalar switch: True or False (a number: true unless 0).
    Only the first element of a scalar is read.
)doc" + changedInPlace +
                                           regionGraphErrors("nodes[:, 0] (maxWeight), nodes[:, 1] (size), nodes[:, 7] or\n        nodes[:, 8] (times)") + R"doc(
    "Invalid node properties ! (zero size or duration)"
        a pair reaching step 2 has a size or duration of 0; the call first
        prints "Edge i (zero-based index)" with the zero-based edge row)doc" +
                                           regionGraphRefusals + R"doc(
Example
    >>> nodes = numpy.zeros((3, 13), order="F")  # three regions of one element
    >>> nodes[:, 1] = 1                          # size
    >>> nodes[:, 7:13] = 1                       # time, span1 and span2 ranges 1..1
    >>> parents = numpy.arange(1.0, 4.0)
    >>> edges = numpy.zeros((2, 3), order="F")
    >>> edges[:, :2] = [[1, 2], [2, 3]]
    >>> edges[:, 2] = [0.2, 0.8]                 # weights
    >>> fuse_alike_regions(edges, nodes, parents, 0.5, 0, False)
    >>> parents  # 0.2 is within both thresholds (0.5), 0.8 is not
    array([1., 1., 3.])
)doc" + arrays;

// In the example regions 1 and 2 overlap in time and 2 > 1 holds for the mean size of region 2,
// which is enough, as one side failing a minimum unites the pair. The survivor has mean size 6 and
// region 3 has 5, so the second edge unites nothing. min_duration plays no part there, as it
// counts only for disjoint ranges: times 1 to 2 and 3 to 5 have durations 2 and 3, so a minimum of
// 3 unites them, whereas 1 to 2 and 2 to 5 share a time step and are judged by the other three
// thresholds.
inline const std::string fuseMinorRegions = R"doc(Absorb regions that are too small, too narrow or too short.

Walks the rows of edges in their stored order (it sorts nothing). For each row
it finds the roots a and b of the edge's two regions by following parents
and, when they differ, unites them when
- their time ranges are disjoint (timeMin of one above timeMax of the other)
  and min_duration > duration of a or of b; or
- their time ranges overlap (sharing an end point counts) and, for a or for
  b, min_mean_size > mean size, min_span1 > span1 length or min_span2 >
  span2 length.
Lengths are inclusive: duration = (timeMax + 1) - timeMin, span1 length =
(span1Max + 1) - span1Min, and so on; mean size = size / duration. The tests
are strict and a NaN threshold never unites (a NaN in the columns of nodes
that are compared is refused). When all four of
min_mean_size, min_span1, min_span2 and min_duration are 1 or below, the
call returns at once and changes nothing. Before each row the scan stops
once the running node count is at or below min_nodes; the count starts at
the number of rows of nodes in every call.

Arguments)doc" + regionGraph + R"doc(
    min_mean_size scalar: minimum mean size, for overlapping time ranges.
    min_span1     scalar: minimum span1 length, for overlapping ranges.
    min_span2     scalar: minimum span2 length, for overlapping ranges.
    min_duration  scalar: minimum duration, for disjoint time ranges.
    min_nodes     scalar: stop once the node count is at or below it.
    Only the first element of a scalar is read.
)doc" + changedInPlace +
                                           regionGraphErrors("nodes[:, 1] (size) or nodes[:, 7:13] (times and spans)") +
                                           regionGraphRefusals + R"doc(
Example
    >>> nodes = numpy.zeros((3, 13), order="F")  # three regions in time step 1
    >>> nodes[:, 1] = [5, 1, 5]                  # sizes: region 2 is small
    >>> nodes[:, 7:13] = 1                       # time, span1 and span2 ranges 1..1
    >>> parents = numpy.arange(1.0, 4.0)
    >>> edges = numpy.zeros((2, 3), order="F")
    >>> edges[:, :2] = [[1, 2], [2, 3]]
    >>> fuse_minor_regions(edges, nodes, parents, 2, 0, 0, 0, 0)
    >>> parents  # region 2 (mean size 1 < 2) joins region 1; sizes 6 and 5 pass
    array([1., 1., 3.])
)doc" + arrays;

// Position 5 in the example is offset 4 in column order; with 2 rows that is column 2, row 0. The
// order of additions is part of the result, because each sum is rounded: adding 1e16, 1 and -1e16
// to 0 gives 0, while 1e16, -1e16 and 1 give 1. As for shared memory, take x = [2, 1] passed as
// all three arguments. Both positions are valid at the start, but the first addition turns x[1]
// into 1 + 2 = 3, so the next position read is 3, beyond the 2 elements. The call is refused at
// indices[1] and x stays [2, 3].
inline const std::string scatterAdd = R"doc(Add values into an array at 1-based positions, in place.

For k = 0, 1, ..., n - 1 in order: element p = indices[k] of target, counted
from 1 in column order (target.flat[p - 1] for a Fortran array), becomes
target.flat[p - 1] + values[k]. A position that occurs several times
receives each of its values in turn, as ((target.flat[p - 1] + v0) + v1) + ...

Arguments
    target   float64 array of any shape, written. Position p names its p-th
             element in column order.
    indices  vector, 1 x n or n x 1 (or 1-D), only read: the positions,
             each truncated toward zero (2.9 names element 2), from 1 to
             target.size.
    values   vector, 1 x n or n x 1 (or 1-D), only read: the values to add.
             Its orientation may differ from that of indices.

Changed in place
    target only. Elements that no position names keep their values.

Errors (TypeError for a type, dtype or class, ValueError otherwise)
    "indices and values must be of the same size !"
        their element counts differ (checked before their shapes)
    "indices must be a vector (1xN or Nx1) !"
    "values must be a vector (1xN or Nx1) !"
        neither 1 row nor 1 column (a 0 x 0 array included)
    "target is written in place and must be of dtype float64, not int64 !"
        target is not a float64 numpy.ndarray, or indices or values does
        not turn into float64 without loss (named, with what it is)
    Also refused: a target that cannot be written in place ("target must be
    in Fortran (column-major) order, not C order !" and so on) and a
    position outside 1 to target.size, NaN included ("indices[k] is not a
    position of target from 1 to N !"). Every check runs before the first
    addition, so a failed call leaves target unchanged, with one exception:
    when target shares memory with indices or values (the same array passed
    twice), an addition can change a later position, so each position is
    checked as it is read, and a call refused at indices[k] keeps the
    additions before it.

Example
    >>> target = numpy.zeros((2, 3), order="F")
    >>> scatter_add(target, [2, 2, 2, 5], [1, 2, 3, 10])
    >>> target  # position 2 gets 1 + 2 + 3 = 6; position 5, target[0, 2], gets 10
    array([[ 0.,  0., 10.],
           [ 6.,  0.,  0.]])
)doc" + arrays;

}  // namespace regionfuse::python::docs

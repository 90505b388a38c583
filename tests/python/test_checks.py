"""Every check of the five functions and its message, in one table: the
plug-ins' checks in the plug-ins' order, in the module's words (keywords,
places from 0, the dtype given), TypeError for a wrong type, dtype or class
and ValueError for the rest, and the refusals of arrays that cannot be
written in place. A refused call leaves its arrays as they were, except
where a merging scan had already written (`keep` is then empty)."""

import inspect
import pydoc

import numpy as np
import pytest

import regionfuse as rf
from conftest import bits, fortran

ALL = (0, 1, 2)


def graph(*scalars):
    """Four regions of one element and the edges 1-2, 3-4, 2-3 (old weight
    0.5), one feature column; every merging function unites along row 1."""
    edges = fortran([1, 3, 2, 2, 4, 3, 0.5, 0.5, 0.5], 3, 3)
    nodes = np.zeros((4, 14), order="F")
    nodes[:, 1] = 1
    nodes[:, 7:13] = 1
    nodes[:, 13] = [1, 2, 3, 4]
    return [edges, nodes, np.arange(1.0, 5.0), *scalars]


QUOTA = (rf.fuse_quota_regions, lambda: graph(np.inf, 0))
ALIKE = (rf.fuse_alike_regions, lambda: graph(1.0, 0, False))
MINOR = (rf.fuse_minor_regions, lambda: graph(2, 2, 2, 2, 0))
# each with the position of its MIN_NODES
MERGES = [(QUOTA, 4), (ALIKE, 4), (MINOR, 7)]


def links():
    """Four nodes with two histograms of three bins, columns 1-3 and 4-6; the
    old weights 7 must survive a refused call."""
    edges = fortran([1, 3, 2, 2, 4, 3, 7, 7, 7], 3, 3)
    return [edges, np.arange(1.0, 25.0).reshape((4, 6), order="F"), [[1, 3], [4, 6]]]


def scatter():
    return [np.arange(1.0, 7.0).reshape((2, 3), order="F"), [1, 3, 2], [10, 20, 30]]


LINKS = (rf.score_links, links)
SCATTER = (rf.scatter_add, scatter)


def put(k, value):
    return lambda a: a[:k] + [value(a[k]) if callable(value) else value] + a[k + 1:]


def at(k, index, value):
    def edit(a):
        x = np.array(a[k], order="F")
        x[index] = value
        return a[:k] + [x] + a[k + 1:]
    return edit


def both(*edits):
    def edit(a):
        for e in edits:
            a = e(a)
        return a
    return edit


def read_only(x):
    x = x.copy(order="F")
    x.flags.writeable = False
    return x


def strided(x):
    wide = np.zeros((x.shape[0], 2 * x.shape[1]), order="F")
    wide[:, ::2] = x
    return wide[:, ::2]


def misaligned(x):
    raw = np.zeros(x.size * 8 + 1, np.uint8)
    y = raw[1:].view(np.float64).reshape(x.shape, order="F")
    y[...] = x
    return y


def parents_in_nodes(a):
    """The reported call: parents as a view of nodes after its first element,
    holding valid ids (maxWeight 1, 2, 3 of rows 1 to 3, then the size 1 of
    row 0)."""
    nodes = a[1]
    nodes[1:4, 0] = [1, 2, 3]
    return [a[0], nodes, nodes.reshape(-1, order="F")[1:5], *a[3:]]


def weights_as_hist_columns(a):
    edges = a[0]
    edges[:2, 2] = [1, 3]
    return [edges, a[1], edges[:2, 2].reshape(1, 2)]


c_order = np.ascontiguousarray
big_endian = lambda x: x.astype(">f8", order="F")
as_float32 = lambda x: np.asarray(x, np.float32, order="F")
as_complex = lambda x: np.asarray(x, np.complex128, order="F")
as_list = lambda x: np.asarray(x).tolist()

T, V = TypeError, ValueError


def keywords(call):
    """The argument names of a function, from its signature."""
    return list(inspect.signature(call[0]).parameters)

# (function and fresh arguments, what is wrong, edit of the arguments,
#  exception, message, arguments that come back bit for bit)
CASES = [
    # scoreLinks, checks in order: count, shapes, classes, storage, values
    (LINKS, "two arguments", lambda a: a[:2], T,
     "score_links() missing 1 required positional argument: 'hist_columns'", ALL),
    (LINKS, "four arguments", lambda a: a + [1], T, "score_links() takes 3 positional arguments but 4 were given", ALL),
    (LINKS, "EDGES of 2 columns", put(0, lambda e: e[:, :2].copy(order="F")), V, "edges must be of dimensions Nx3 !", (1, 2)),
    (LINKS, "1-D EDGES: a column", put(0, lambda e: e[:, 0].copy()), V, "edges must be of dimensions Nx3 !", (1, 2)),
    (LINKS, "HIST_COLUMNS of 3 columns", put(2, [[1, 2, 3]]), V, "hist_columns must be of dimensions Nx2 !", (0, 1)),
    (LINKS, "float32 EDGES of 2 columns: shapes first", put(0, lambda e: as_float32(e[:, :2])), V,
     "edges must be of dimensions Nx3 !", (1, 2)),
    (LINKS, "float32 EDGES", put(0, as_float32), T, "edges is written in place and must be of dtype float64, not float32 !",
     ALL),
    (LINKS, "EDGES as a list", put(0, as_list), T, "edges is written in place and must be a numpy.ndarray, not list !", (1, 2)),
    (LINKS, "NODES of strings", put(1, lambda n: n.astype(str)), T,
     "nodes must hold numbers that float64 holds exactly, not <U32 !", ALL),
    (LINKS, "NODES of objects", put(1, lambda n: n.astype(object)), T,
     "nodes must hold numbers that float64 holds exactly, not object !", ALL),
    (LINKS, "a ragged NODES: one element of no class", put(1, [[1, 2], [3]]), T,
     "nodes must be an array of numbers, and NumPy makes none of this list !", ALL),
    (LINKS, "a ragged HIST_COLUMNS: 1 x 1", put(2, [[1, 3], [4]]), V, "hist_columns must be of dimensions Nx2 !", ALL),
    (LINKS, "HIST_COLUMNS of int64 beyond 2^53", put(2, np.array([[1, 2**53 + 1]])), T,
     "hist_columns holds int64 values that float64 does not hold exactly !", ALL),
    (LINKS, "NODES of float128", put(1, lambda n: n.astype(np.longdouble)), T,
     "nodes must hold numbers that float64 holds exactly, not float128 !", ALL),
    (LINKS, "complex NODES", put(1, as_complex), T, "nodes must not be complex !", ALL),
    (LINKS, "complex EDGES", put(0, as_complex), T, "edges must not be complex !", (1, 2)),
    (LINKS, "C-ordered EDGES", put(0, c_order), V, "edges must be in Fortran (column-major) order, not C order !", ALL),
    (LINKS, "C-ordered EDGES of a bad id: the layout first", both(at(0, (0, 0), 9), put(0, c_order)), V,
     "edges must be in Fortran (column-major) order, not C order !", ALL),
    (LINKS, "read-only EDGES", put(0, read_only), V, "edges must be a writeable array !", ALL),
    (LINKS, "EDGES a strided view", put(0, strided), V,
     "edges must be contiguous in Fortran (column-major) order, not a strided view !", ALL),
    (LINKS, "big-endian EDGES", put(0, big_endian), T, "edges is written in place and must be of dtype float64, not >f8 !",
     ALL),
    (LINKS, "misaligned EDGES", put(0, misaligned), V, "edges must be aligned to 8 bytes !", ALL),
    # counts beyond 32 bits on arrays of no elements, which narrowed would pass
    (LINKS, "EDGES of 0 x (2^32 + 3)", put(0, np.zeros((0, 2**32 + 3), order="F")), V,
     "edges has more than 2^31 - 1 rows or columns !", (1, 2)),
    (LINKS, "NODES of 0 x 2^32", put(1, np.zeros((0, 2**32))), V, "nodes has more than 2^31 - 1 rows or columns !",
     ALL),
    (LINKS, "an id above the rows of NODES", at(0, (1, 0), 5), V, "edges[1, 0] is not a node id from 1 to 4 !", ALL),
    (LINKS, "a NaN id", at(0, (2, 1), np.nan), V, "edges[2, 1] is not a node id from 1 to 4 !", ALL),
    (LINKS, "a histogram beyond NODES", put(2, [[1, 3], [4, 7]]), V,
     "hist_columns[1, 1] is not a column of nodes from 1 to 6 !", ALL),
    (LINKS, "a NaN in HIST_COLUMNS", put(2, [[np.nan, 3]]), V,
     "hist_columns[0, 0] is not a finite column number within 32 bits !", ALL),
    (LINKS, "a bin count beyond 32 bits", put(2, [[-2147483647, 2147483647]]), V,
     "hist_columns[0] gives a bin count beyond 32 bits !", ALL),
    (LINKS, "nodes a view of edges, weights included", lambda a: [a[0], a[0], [[1, 2]]], V,
     "edges and nodes share memory: pass arrays that do not overlap !", ALL),
    (LINKS, "hist_columns over the weights", weights_as_hist_columns, V,
     "edges and hist_columns share memory: pass arrays that do not overlap !", ALL),
    (LINKS, "a masked nodes", put(1, lambda n: np.ma.masked_array(n, n > 20)), T,
     "nodes is a masked array, whose mask the call would not see: pass nodes.data or nodes.filled(...) !", ALL),
    (LINKS, "401 bins", both(put(1, lambda n: np.ones((4, 401), order="F")), put(2, [[1, 401]])), V,
     "Histograms too big !", ALL),
    # the merging functions share checks (a) to (e); each gets every row
    *[row for merge, min_nodes in MERGES for row in [
        (merge, "one argument short", lambda a: a[:-1], T,
         f"{merge[0].__name__}() missing 1 required positional argument: '{keywords(merge)[-1]}'", ALL),
        (merge, "one argument more", lambda a: a + [0], T,
         f"{merge[0].__name__}() takes {len(keywords(merge))} positional arguments but {len(keywords(merge)) + 1} were given",
         ALL),
        (merge, "EDGES of 2 columns", put(0, lambda e: e[:, :2].copy(order="F")), V,
         "edges must be of dimensions Nx3 !", (1, 2)),
        (merge, "NODES of 12 columns", put(1, lambda n: n[:, :12].copy(order="F")), V,
         "nodes does not have enough columns !", (0, 2)),
        (merge, "a parent too many", put(2, lambda p: np.append(p, 1.0)), V,
         "parents does not have the same number of elements as nodes !", (0, 1)),
        (merge, "NODES of 12 columns and float32 EDGES: shapes first",
         both(put(0, as_float32), put(1, lambda n: n[:, :12].copy(order="F"))), V,
         "nodes does not have enough columns !", (2,)),
        (merge, "float32 NODES", put(1, as_float32), T,
         "nodes is written in place and must be of dtype float64, not float32 !", ALL),
        (merge, "int64 NODESPARENTS", put(2, lambda p: np.arange(1, 5)), T,
         "parents is written in place and must be of dtype float64, not int64 !", ALL),
        (merge, "NODESPARENTS as a list", put(2, as_list), T,
         "parents is written in place and must be a numpy.ndarray, not list !", (0, 1)),
        (merge, "a string scalar", put(3, "2"), T,
         f"{keywords(merge)[3]} must hold numbers that float64 holds exactly, not <U1 !", ALL),
        (merge, "float32 EDGES and a string scalar: in argument order", both(put(0, as_float32), put(3, "2")), T,
         "edges is written in place and must be of dtype float64, not float32 !", ALL),
        (merge, "complex NODESPARENTS", put(2, as_complex), T, "parents must not be complex !", (0, 1)),
        (merge, "C-ordered NODES", put(1, c_order), V,
         "nodes must be in Fortran (column-major) order, not C order !", ALL),
        (merge, "read-only NODESPARENTS", put(2, read_only), V, "parents must be a writeable array !", ALL),
        (merge, "NODESPARENTS a strided view", put(2, lambda p: np.repeat(p, 2)[::2]), V,
         "parents must be contiguous in Fortran (column-major) order, not a strided view !", ALL),
        (merge, "an empty MIN_NODES", put(min_nodes, []), V, "min_nodes must not be empty !", ALL),
        (merge, "NODESPARENTS of 0 x 2^32 for NODES of no rows",
         both(put(0, np.zeros((0, 3), order="F")), put(1, np.zeros((0, 13), order="F")),
              put(2, np.zeros((0, 2**32), order="F"))), V, "parents has more than 2^31 - 1 rows or columns !", ()),
        (merge, "an id above the rows of NODES", at(0, (2, 1), 5), V, "edges[2, 1] is not a node id from 1 to 4 !", ALL),
        (merge, "a parent of 0", at(2, 2, 0), V, "parents[2] is not a node id from 1 to 4 !", ALL),
        (merge, "a cycle of two parents", put(2, np.array([2.0, 1, 3, 4])), V,
         "parents has a parent chain that never reaches a root, from the node of edges[0, 0] !", ()),
        (merge, "a root of size 0.5", at(1, (1, 1), 0.5), V, "Edge linked to a node of size < 1 !", ()),
        (merge, "a NaN size", at(1, (2, 1), np.nan), V, "nodes[2, 1] is NaN, in a column the merge compares !", ALL),
        (merge, "4.9 at node 4, a fractional self-parent", both(put(0, fortran([4, 4, 0], 1, 3)), at(2, 3, 4.9)), V,
         "parents[3] is a fractional id of its own node, which never reaches a root !", ()),
        (merge, "parents a view into nodes, the reported case", parents_in_nodes, V,
         "nodes and parents share memory: pass arrays that do not overlap !", ALL),
        (merge, "edges as nodes", lambda a: [a[1], a[1], *a[2:]], V,
         "edges and nodes share memory: pass arrays that do not overlap !", ALL),
        (merge, "parents a view into edges", lambda a: [a[0], a[1], a[0].reshape(-1, order="F")[5:9], *a[3:]], V,
         "edges and parents share memory: pass arrays that do not overlap !", ALL),
    ]],
    (ALIKE, "a NaN time", at(1, (0, 8), np.nan), V, "nodes[0, 8] is NaN, in a column the merge compares !", ALL),
    (ALIKE, "a NaN maxWeight", at(1, (1, 0), np.nan), V, "nodes[1, 0] is NaN, in a column the merge compares !", ALL),
    (MINOR, "a NaN span", at(1, (3, 11), np.nan), V, "nodes[3, 11] is NaN, in a column the merge compares !", ALL),
    (QUOTA, "a NaN time: not compared", at(1, (0, 8), np.nan), None, "", ()),
    (QUOTA, "an empty MAX_MERGES", put(3, np.zeros((0, 2))), V, "max_merges must not be empty !", ALL),
    (ALIKE, "OVERLAP_ONLY a string", put(5, "no"), T,
     "overlap_only must hold numbers that float64 holds exactly, not <U2 !", ALL),
    (ALIKE, "a complex SCALE", put(3, 1j), T, "scale must not be complex !", ALL),
    (ALIKE, "a root of size 0", at(1, (1, 1), 0), V, "Invalid node properties ! (zero size or duration)", ()),
    (MINOR, "an empty MIN_SPAN2", put(5, np.zeros(0)), V, "min_span2 must not be empty !", ALL),
    # scatterAdd: count, element counts, vector shapes, classes, storage, positions
    (SCATTER, "two arguments", lambda a: a[:2], T, "scatter_add() missing 1 required positional argument: 'values'", ALL),
    (SCATTER, "three positions and two values", put(2, [1, 2]), V,
     "indices and values must be of the same size !", ALL),
    (SCATTER, "2 x 2 INDICES", both(put(1, [[1, 2], [3, 4]]), put(2, [1, 1, 1, 1])), V,
     "indices must be a vector (1xN or Nx1) !", ALL),
    (SCATTER, "0 x 0 INDICES", both(put(1, np.zeros((0, 0))), put(2, [])), V,
     "indices must be a vector (1xN or Nx1) !", ALL),
    (SCATTER, "2 x 3 against 3 x 2", both(put(1, np.ones((3, 2))), put(2, np.ones((2, 3)))), V,
     "indices must be a vector (1xN or Nx1) !", ALL),
    (SCATTER, "1 x 0 INDICES and 0 x 0 values", both(put(1, np.zeros((1, 0))), put(2, np.zeros((0, 0)))), V,
     "values must be a vector (1xN or Nx1) !", ALL),
    (SCATTER, "float32 TARGET", put(0, as_float32), T,
     "target is written in place and must be of dtype float64, not float32 !", ALL),
    (SCATTER, "float32 TARGET and a bad position: the class first", both(put(0, as_float32), put(1, [0, 1, 2])), T,
     "target is written in place and must be of dtype float64, not float32 !", ALL),
    (SCATTER, "TARGET as a list", put(0, as_list), T, "target is written in place and must be a numpy.ndarray, not list !",
     (1, 2)),
    (SCATTER, "INDICES of strings", put(1, ["1", "3", "2"]), T,
     "indices must hold numbers that float64 holds exactly, not <U1 !", ALL),
    (SCATTER, "complex TARGET", put(0, as_complex), T, "target must not be complex !", (1, 2)),
    (SCATTER, "C-ordered TARGET", put(0, c_order), V,
     "target must be in Fortran (column-major) order, not C order !", ALL),
    (SCATTER, "read-only TARGET", put(0, read_only), V, "target must be a writeable array !", ALL),
    (SCATTER, "TARGET a strided view", put(0, strided), V,
     "target must be contiguous in Fortran (column-major) order, not a strided view !", ALL),
    (SCATTER, "INDICES of 0 x (2^32 + 1)", both(put(1, np.zeros((0, 2**32 + 1))), put(2, np.zeros((1, 0)))), V,
     "indices has more than 2^31 - 1 rows or columns !", ALL),
    (SCATTER, "a position above TARGET", put(1, [1, 7, 2]), V, "indices[1] is not a position of target from 1 to 6 !",
     ALL),
    (SCATTER, "a NaN position", put(1, [1, 3, np.nan]), V, "indices[2] is not a position of target from 1 to 6 !", ALL),
    (SCATTER, "a masked target", put(0, lambda t: np.ma.masked_array(t, t > 3)), T,
     "target is a masked array, whose mask the call would not see: pass target.data or target.filled(...) !", ALL),
    (SCATTER, "masked values", put(2, np.ma.masked_array([10, 20, 30], [0, 1, 0])), T,
     "values is a masked array, whose mask the call would not see: pass values.data or values.filled(...) !", ALL),
    (SCATTER, "a position 0.5", put(1, [0.5, 3, 2]), V, "indices[0] is not a position of target from 1 to 6 !", ALL),
]


@pytest.mark.parametrize("call, what, edit, error, message, keep", CASES,
                         ids=[f"{c[0][0].__name__}: {c[1]}" for c in CASES])
def test_refused_with_the_plugins_message(call, what, edit, error, message, keep, capsys):
    function, make = call
    args = edit(make())
    before = [a.copy(order="K") if isinstance(a, np.ndarray) else a for a in args]
    if error is None:
        function(*args)
        return
    with pytest.raises(error) as raised:
        function(*args)
    assert str(raised.value) == message
    for k in keep:
        if k < len(args) and isinstance(args[k], np.ndarray) and args[k].dtype.kind == "f":
            assert np.array_equal(bits(args[k]), bits(before[k])), f"argument {k + 1} changed"
    printed = capsys.readouterr().out
    assert printed == ("Edge 0 (zero-based index)\n" if "zero size" in message else "")


def test_keywords_name_the_arguments():
    edges, nodes, parents = graph()
    rf.fuse_quota_regions(min_nodes=0, max_merges=1, parents=parents, nodes=nodes, edges=edges)
    assert parents.tolist() == [1, 1, 3, 4]
    with pytest.raises(TypeError, match="unexpected keyword argument 'quota'"):
        rf.fuse_quota_regions(edges, nodes, parents, 1, quota=0)
    with pytest.raises(TypeError, match="multiple values for argument 'edges'"):
        rf.fuse_quota_regions(edges, nodes, parents, 1, 0, edges=edges)


def test_sparse_arguments_are_refused_after_the_class_check():
    sparse = pytest.importorskip("scipy.sparse")
    edges, nodes, parents = links()
    with pytest.raises(TypeError, match="^nodes must not be sparse !$"):
        rf.score_links(edges, sparse.csc_matrix(nodes), parents)
    with pytest.raises(ValueError, match="^edges must be of dimensions Nx3 !$"):
        rf.score_links(sparse.csc_matrix(edges[:, :2]), nodes, parents)


class Raising:
    """An argument whose conversion to an array raises `error`."""

    def __init__(self, error):
        self.error = error

    def __array__(self, *args, **kwargs):
        raise self.error


@pytest.mark.parametrize("error", [KeyboardInterrupt, MemoryError, SystemExit, RuntimeError])
@pytest.mark.parametrize("position", [1, 2])
def test_exceptions_of_a_conversion_pass_through_unchanged(error, position):
    target, indices, values = scatter()
    args = [target, indices, values]
    raised = error("from __array__")
    args[position] = Raising(raised)
    with pytest.raises(error) as caught:
        rf.scatter_add(*args)
    assert caught.value is raised
    assert target.tolist() == scatter()[0].tolist()


def test_a_conversion_that_finds_no_numbers_is_a_type_mismatch():
    target = scatter()[0]
    with pytest.raises(TypeError, match=r"^indices must be an array of numbers, and NumPy makes none of this Raising !$"):
        rf.scatter_add(target, Raising(TypeError("no numbers")), [1.0])


@pytest.mark.parametrize("function", [rf.score_links, rf.fuse_quota_regions, rf.fuse_alike_regions,
                                      rf.fuse_minor_regions, rf.scatter_add])
def test_help_shows_the_signature(function):
    text = pydoc.render_doc(function, renderer=pydoc.plaintext)
    parameters = list(inspect.signature(function).parameters)
    assert f"{function.__name__}({', '.join(parameters)})" in text
    assert "PyCapsule" not in text
    assert parameters[0] in ("edges", "target")

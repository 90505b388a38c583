"""Where the results go: into the caller's own memory, views included, with
arguments that are only read taken as they come; calls on different arrays
from several threads at once; the examples of the docstrings."""

import doctest
import threading

import numpy as np

import regionfuse as rf
from conftest import bits, fortran


def test_writes_land_in_a_fortran_view_of_a_larger_array():
    # columns 2 to 4 of a Fortran array are one contiguous block of it
    block = np.full((3, 5), -1.0, order="F")
    edges = block[:, 1:4]
    edges[:, :2] = [[1, 2], [2, 2], [1, 2]]
    nodes = fortran([1, 3, 3, 1], 2, 2)
    rf.score_links(edges, nodes, [[1, 2]])
    assert block[:, 3].tolist() == [0.25, 0.0, 0.25]
    assert (block[:, [0, 4]] == -1).all()


def test_one_dimensional_and_n_dimensional_arrays_are_columns_and_blocks():
    target = np.zeros((2, 3, 2), order="F")
    rf.scatter_add(target, np.array([7.0, 2.9]), [5, 1])  # 7: row 1, column 1, page 2
    assert target[0, 0, 1] == 5 and target[1, 0, 0] == 1 and target.sum() == 6

    parents = np.arange(1.0, 5.0)  # a 1-D NODESPARENTS, a column of four
    edges = fortran([1, 3, 2, 4, 0, 0], 2, 3)
    nodes = np.zeros((4, 13), order="F")
    nodes[:, 1] = 1
    rf.fuse_quota_regions(edges, nodes, parents, np.inf, 0)
    assert parents.tolist() == [1, 1, 3, 3]
    assert nodes[:, 1].tolist() == [2, 0, 2, 0]


def test_arguments_only_read_may_come_in_any_form_numpy_converts_exactly():
    rng = np.random.default_rng(5)
    nodes = rng.integers(0, 5, (6, 8)).astype(np.float64, order="F")
    ids = rng.integers(1, 7, (20, 2))
    want = np.zeros((20, 3), order="F")
    want[:, :2] = ids
    rf.score_links(want, nodes, np.array([[1, 4], [3, 8]], order="F", dtype=np.float64))
    for form in (lambda n: n.tolist(), np.ascontiguousarray, lambda n: n.astype(np.int32),
                 lambda n: n.astype(np.float32), lambda n: n.astype(np.uint8)):
        got = np.zeros((20, 3), order="F")
        got[:, :2] = ids
        rf.score_links(got, form(nodes), [(1, 4), (3, 8)])
        assert np.array_equal(bits(got), bits(want))


def test_an_array_passed_twice_is_one_memory_as_in_the_plugins():
    # INDICES is a view of TARGET: each step reads its position after the
    # step before stored its sum. Position 2, then the new TARGET(2), which
    # is 2 again; a copy of the positions would have named 2, then 1.
    target = np.array([2.0, 1.0, 0.0])
    rf.scatter_add(target, target[:2], [1.0, 10.0])
    assert target.tolist() == [2.0, 12.0, 0.0]


def merged_hierarchy(seed):
    """A random graph merged by all three rules after its weights are set."""
    rng = np.random.default_rng(seed)
    regions, edge_count = 400, 1600
    nodes = np.zeros((regions, 13 + 8), order="F")
    nodes[:, 1] = rng.integers(1, 20, regions)
    nodes[:, 7] = rng.integers(1, 5, regions)
    nodes[:, 8] = nodes[:, 7] + rng.integers(0, 3, regions)
    nodes[:, 9:13] = np.repeat(rng.integers(1, 30, (regions, 2)), 2, axis=1)
    nodes[:, 13:] = rng.integers(0, 9, (regions, 8))
    edges = np.zeros((edge_count, 3), order="F")
    edges[:, :2] = rng.integers(1, regions + 1, (edge_count, 2))
    parents = np.arange(1.0, regions + 1)
    rf.score_links(edges, nodes, [[14, 17], [18, 21]])
    edges = np.asfortranarray(edges[np.argsort(edges[:, 2], kind="stable")])
    rf.fuse_alike_regions(edges, nodes, parents, 0.5, 50, True)
    rf.fuse_minor_regions(edges, nodes, parents, 3, 2, 2, 2, 20)
    rf.fuse_quota_regions(edges, nodes, parents, 100, 10)
    return edges, nodes, parents


def test_threads_run_calls_on_different_arrays_at_once():
    want = [merged_hierarchy(seed) for seed in range(8)]
    got = [None] * 8

    def run(seed):
        got[seed] = merged_hierarchy(seed)

    threads = [threading.Thread(target=run, args=(seed,)) for seed in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for w, g in zip(want, got):
        for a, b in zip(w, g):
            assert np.array_equal(bits(a), bits(b))


def test_the_examples_of_the_docstrings_run():
    for name in ("score_links", "fuse_quota_regions", "fuse_alike_regions", "fuse_minor_regions", "scatter_add"):
        function = getattr(rf, name)
        test = doctest.DocTestParser().get_doctest(function.__doc__, {"numpy": np, name: function}, name, None, 0)
        assert test.examples, name
        result = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE).run(test)
        assert result.failed == 0, name

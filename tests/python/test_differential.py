"""The module against the Octave plug-ins of the same build: random calls of
all five functions, the same inputs through both, every written bit, the
error text (in the module's words) and the printed line compared."""

import numpy as np
import pytest

import regionfuse
from conftest import bits, in_python_words, run_octave

FUNCTIONS = {
    1: regionfuse.score_links,
    2: regionfuse.fuse_quota_regions,
    3: regionfuse.fuse_alike_regions,
    4: regionfuse.fuse_minor_regions,
    5: regionfuse.scatter_add,
}
CALLS = 1000


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def doubles(self, n):
        a = np.frombuffer(self.data, "<f8", int(n), self.pos)
        self.pos += 8 * int(n)
        return a

    def array(self):
        logical, rows, columns = self.doubles(3)
        values = self.doubles(rows * columns).reshape((int(rows), int(columns)), order="F")
        return values.astype(bool) if logical else np.asfortranarray(values)

    def text(self):
        n = int(self.doubles(1)[0])
        s = self.data[self.pos:self.pos + n].decode()
        self.pos += n
        return s

    def calls(self):
        while self.pos < len(self.data):
            kind, count = (int(v) for v in self.doubles(2))
            args = [self.array() for _ in range(count)]
            written = [self.array() for _ in range(int(self.doubles(1)[0]))]
            yield kind, args, written, self.text(), self.text()


@pytest.fixture(scope="module")
def octave_calls(tmp_path_factory):
    path = tmp_path_factory.mktemp("octave") / "calls.bin"
    run_octave(f"write_octave_calls('{path}', {CALLS}, true);")
    return list(Reader(path.read_bytes()).calls())


def as_python_passes(a, written, rng):
    """The argument as a Python caller may pass it: a written array stays the
    float64 Fortran array (a 1-D one for a column); a read one is now and then
    a Python number, a 1-D array, an integer array or in C order, and a
    logical now and then uint8."""
    if written:
        return a[:, 0].copy() if a.shape[1] == 1 and rng.random() < 0.5 else a.copy(order="F")
    r = rng.random()
    if a.dtype == bool and r < 0.3:
        return a.astype(np.uint8)  # a logical as scipy.io loads it
    if a.size == 1 and r < 0.3:
        return a.dtype.type(a[0, 0]).item()
    if a.shape[1] == 1 and r < 0.5:
        return a[:, 0].copy()
    if a.dtype == np.float64 and a.size and np.all(np.abs(a) < 2**31) and np.all(a == np.trunc(a)) and r < 0.7:
        return a.astype(np.int64 if r < 0.6 else np.int32)
    if r < 0.8:
        return np.ascontiguousarray(a)
    return a


@pytest.mark.parametrize("kind", sorted(FUNCTIONS), ids=lambda k: FUNCTIONS[k].__name__)
def test_every_bit_as_the_plugins_write_it(octave_calls, kind, capsys):
    rng = np.random.default_rng(kind)
    calls = [c for c in octave_calls if c[0] == kind]
    assert len(calls) >= CALLS // 5
    failures, refused = [], 0
    for n, (_, args, want, want_error, want_printed) in enumerate(calls):
        given = [as_python_passes(a, k < len(want), rng) for k, a in enumerate(args)]
        error = ""
        try:
            FUNCTIONS[kind](*given)
        except (TypeError, ValueError) as e:
            error = str(e)
            refused += 1
        printed = capsys.readouterr().out
        for k, w in enumerate(want):
            got = np.reshape(given[k], w.shape, order="F")
            if not np.array_equal(bits(got), bits(w)):
                failures.append(f"call {n}: argument {k + 1} differs")
        if error != in_python_words(want_error):
            failures.append(f"call {n}: error {error!r}, plug-in {want_error!r}")
        if printed != (want_printed + "\n" if want_printed else ""):
            failures.append(f"call {n}: printed {printed!r}, plug-in {want_printed!r}")
    assert not failures, "\n".join(failures[:20])
    # the random calls reach the refusals as well as the loops
    assert 0 < refused < len(calls)

"""examples/python/segment_clip.py runs and finds the two moving shapes."""

import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"))


def test_the_example_segments_its_clip(tmp_path):
    pytest.importorskip("matplotlib")
    import segment_clip

    clip = segment_clip.make_clip()
    hierarchy = segment_clip.segment(clip)
    counts = [int(level.max()) + 1 for level in hierarchy]
    assert counts == sorted(counts, reverse=True) and counts[-1] < counts[0]
    # on the coarsest level the disc's centre and the square's centre in frame 1
    # lie in two regions, neither of them the background's
    coarsest = hierarchy[-1][:, :, 0]
    disc, square, background = coarsest[24, 14], coarsest[10, 46], coarsest[40, 60]
    assert len({disc, square, background}) == 3
    out = tmp_path / "levels.png"
    segment_clip.main(str(out))
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

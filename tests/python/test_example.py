"""The Python examples: segment_clip.py segments a video with the library
and writes the hierarchy and the pictures; compose_plugins.py composes the
five kernels into levels and finds the two moving shapes."""

import pathlib
import shutil
import subprocess
import sys

import numpy as np
import pytest

import regionfuse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"))


def test_segment_clip_writes_the_hierarchy_and_the_pictures(tmp_path, capsys):
    pytest.importorskip("av")
    pytest.importorskip("matplotlib")
    if shutil.which("ffmpeg") is None or not hasattr(regionfuse, "segment_video"):
        pytest.skip("needs ffmpeg and the library")
    from PIL import Image

    import segment_clip

    video = tmp_path / "clip.mp4"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x72:rate=10",
                    "-frames:v", "10", "-pix_fmt", "yuv420p", str(video)], check=True, stdin=subprocess.DEVNULL)
    out = tmp_path / "out"
    h = segment_clip.main([str(video), "--out", str(out), "--regions", "4", "--width", "48",
                           "--max-frames", "8", "--threads", "2", "--mp4"])
    assert h.shape == (8, 36, 48) and h.counts[-1] == 4 and h.parameters["threads"] == 2
    saved = regionfuse.load_hierarchy(out / "hierarchy.h5")
    assert saved.counts == h.counts
    np.testing.assert_array_equal(saved.labels(-1), h.labels(-1))
    summary = Image.open(out / "summary.png")
    assert summary.width >= 4 * 48 and summary.height > 3 * 36
    assert (out / "regions.mp4").stat().st_size > 0
    said = capsys.readouterr().out
    assert "8 frames of 48x36" in said and "100 %" in said
    with pytest.raises(SystemExit):
        segment_clip.arguments([str(video), "--regions", "many"])


def test_compose_plugins_segments_its_clip(tmp_path):
    pytest.importorskip("matplotlib")
    import compose_plugins

    clip = compose_plugins.make_clip()
    hierarchy = compose_plugins.segment(clip)
    counts = [int(level.max()) + 1 for level in hierarchy]
    assert counts == sorted(counts, reverse=True) and counts[-1] < counts[0]
    # on the coarsest level the disc's centre and the square's centre in frame 1
    # lie in two regions, neither of them the background's
    coarsest = hierarchy[-1][:, :, 0]
    disc, square, background = coarsest[24, 14], coarsest[10, 46], coarsest[40, 60]
    assert len({disc, square, background}) == 3
    out = tmp_path / "levels.png"
    compose_plugins.main(str(out))
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

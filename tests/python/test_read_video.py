"""regionfuse.read_video on small files that ffmpeg writes here: size,
rotation, scaling, and what a missing, foreign, truncated or soundless
file raises."""

import shutil
import subprocess

import numpy as np
import pytest

import regionfuse as rf

pytest.importorskip("av")
if shutil.which("ffmpeg") is None:
    pytest.skip("ffmpeg is not installed", allow_module_level=True)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *map(str, args)], check=True, stdin=subprocess.DEVNULL)


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    d = tmp_path_factory.mktemp("videos")
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=96x48:rate=10", "-frames:v", 12, "-pix_fmt", "yuv420p", d / "wide.mp4")
    ffmpeg("-i", d / "wide.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", d / "rot.mp4")
    ffmpeg("-i", d / "wide.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=270", d / "rot270.mp4")
    # A file cut in half whose index comes first: its frames stop early.
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-frames:v", 40, "-pix_fmt", "yuv420p",
           "-movflags", "+faststart", d / "long.mp4")
    data = (d / "long.mp4").read_bytes()
    (d / "truncated.mp4").write_bytes(data[: len(data) // 2])
    ffmpeg("-f", "lavfi", "-i", "sine=duration=1", d / "sound.m4a")
    (d / "text.mp4").write_text("not a video\n")
    return d


def ffmpeg_frames(path, width, height):
    """The frames as ffmpeg itself decodes them, turned upright."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)


def test_reads_every_frame_as_ffmpeg_decodes_it(files):
    video = rf.read_video(files / "wide.mp4")
    assert video.shape == (12, 48, 96, 3) and video.dtype == np.uint8 and video.flags.c_contiguous
    np.testing.assert_array_equal(video, ffmpeg_frames(files / "wide.mp4", 96, 48))


@pytest.mark.parametrize("name", ["rot.mp4", "rot270.mp4"])
def test_rotated_streams_come_upright(files, name):
    video = rf.read_video(str(files / name))
    assert video.shape == (12, 96, 48, 3)
    np.testing.assert_array_equal(video, ffmpeg_frames(files / name, 48, 96))


SIZES = [
    ("max_frames", "wide.mp4", {"max_frames": 5}, (5, 48, 96, 3)),
    ("more max_frames than frames", "wide.mp4", {"max_frames": 50}, (12, 48, 96, 3)),
    ("width", "wide.mp4", {"width": 48}, (12, 24, 48, 3)),
    ("odd width", "wide.mp4", {"width": 33}, (12, 16, 33, 3)),
    ("one pixel wide", "wide.mp4", {"width": 1}, (12, 1, 1, 3)),
    ("width of the upright frame", "rot.mp4", {"width": 24, "max_frames": 3}, (3, 48, 24, 3)),
    ("frames before the cut", "truncated.mp4", {"max_frames": 3}, (3, 120, 160, 3)),
]


@pytest.mark.parametrize("name, kwargs, shape", [c[1:] for c in SIZES], ids=[c[0] for c in SIZES])
def test_sizes(files, name, kwargs, shape):
    assert rf.read_video(files / name, **kwargs).shape == shape


BAD = [
    ("missing", "none.mp4", {}, FileNotFoundError, r"no such video file: '.*none\.mp4'"),
    ("text", "text.mp4", {}, rf.VideoError, r"^.*text\.mp4 is not a video file that can be read"),
    ("sound only", "sound.m4a", {}, rf.VideoError, r"^.*sound\.m4a holds no video stream$"),
    ("truncated", "truncated.mp4", {}, rf.VideoError, r"^.*truncated\.mp4 ended early after frame \d+"),
    ("zero width", "wide.mp4", {"width": 0}, ValueError, r"^width must be a whole number of pixels of at least 1, not 0$"),
    ("fractional max_frames", "wide.mp4", {"max_frames": 2.5}, ValueError, r"^max_frames must be a whole number"),
    ("bool max_frames", "wide.mp4", {"max_frames": True}, ValueError, r"^max_frames must be a whole number"),
]


@pytest.mark.parametrize("name, kwargs, error, message", [c[1:] for c in BAD], ids=[c[0] for c in BAD])
def test_bad_files_and_arguments(files, name, kwargs, error, message):
    with pytest.raises(error, match=message):
        rf.read_video(files / name, **kwargs)


def test_a_video_error_is_a_value_error():
    assert issubclass(rf.VideoError, ValueError)


def test_a_window_reader_gives_the_frames_read_video_gives(files):
    whole = rf.read_video(files / "wide.mp4")
    with rf.WindowReader(files / "wide.mp4") as reader:
        assert (reader.frames, reader.height, reader.width) == (12, 48, 96)
        for start, stop in [(0, 6), (4, 10), (8, 12)]:
            np.testing.assert_array_equal(reader(start, stop), whole[start:stop])
        with pytest.raises(ValueError, match=r"^frame 2 was read before and is no longer held$"):
            reader(2, 4)
    with rf.WindowReader(files / "rot.mp4", max_frames=5, width=24) as reader:
        assert (reader.frames, reader.height, reader.width) == (5, 48, 24)
        np.testing.assert_array_equal(reader(0, 5), rf.read_video(files / "rot.mp4", max_frames=5, width=24))


@pytest.mark.parametrize("windows", [
    [(8, 12)],  # a reader that begins at a later window, as a window task's does
    [(0, 3), (6, 9), (10, 12)],  # gaps between windows
], ids=["late start", "gaps"])
def test_a_window_reader_skips_to_a_window_past_what_it_holds(files, windows):
    whole = rf.read_video(files / "wide.mp4")
    with rf.WindowReader(files / "wide.mp4") as reader:
        for start, stop in windows:
            np.testing.assert_array_equal(reader(start, stop), whole[start:stop])


def test_a_window_reader_of_a_truncated_file_says_where_it_ended(files):
    with rf.WindowReader(files / "truncated.mp4") as reader:
        assert reader.frames == 40
        with pytest.raises(rf.VideoError, match=r"truncated\.mp4 ended early after frame \d+"):
            reader(0, 40)

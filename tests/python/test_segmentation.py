"""regionfuse.segment_video and the hierarchy file from Python: what is
refused before any work, the file read back, and the same labels as the
Octave host for the same frames and parameters. The tests that segment wait
for the stages of the library (they fail with "not yet built" until then)."""

import math
import os
import pathlib
import threading

import numpy as np
import pytest

import regionfuse as rf
from conftest import MEX_DIR, run_octave

OCTAVE_DIR = pathlib.Path(os.environ.get("REGIONFUSE_OCTAVE_DIR", MEX_DIR.parent / "octave"))


def make_clip(frames=6, height=18, width=24):
    """(T, H, W, 3) uint8: a dark and a light half, a red square moving right."""
    clip = np.empty((frames, height, width, 3), np.uint8)
    clip[:, :, : width // 2] = (50, 50, 45)
    clip[:, :, width // 2:] = (205, 205, 185)
    for t in range(frames):
        clip[t, height // 4: height // 2, 2 + t: 2 + t + width // 4] = (230, 25, 25)
    return clip


# ---- refused before any work ------------------------------------------------

GOOD = np.full((2, 3, 4, 3), 0.5)

REFUSED = [
    # frames
    ("a list", [[[[0.5] * 3]]], {}, TypeError, r"numpy|array"),
    ("3-D frames", np.zeros((3, 4, 3)), {}, ValueError,
     r"^frames must have the shape \(frames, height, width, 3\), not \(3, 4, 3\)$"),
    ("two channels", np.zeros((2, 3, 4, 2)), {}, ValueError, r"not \(2, 3, 4, 2\)$"),
    ("int64 frames", np.zeros((2, 3, 4, 3), np.int64), {}, TypeError,
     r"^frames must be uint8, float32 or float64, not int64$"),
    ("bool frames", np.zeros((2, 3, 4, 3), bool), {}, TypeError, r"not bool$"),
    ("big-endian frames", np.zeros((2, 3, 4, 3), ">f8"), {}, TypeError, r"not >f8$"),
    ("no frames", np.zeros((0, 3, 4, 3)), {}, ValueError, r"^the video has no frames$"),
    ("no rows", np.zeros((2, 0, 4, 3)), {}, ValueError, r"^the frames are empty \(0 x 4 pixels\)"),
    ("no columns", np.zeros((2, 3, 0, 3), np.uint8), {}, ValueError, r"^the frames are empty \(3 x 0 pixels\)"),
    ("NaN colour", np.where(np.arange(72).reshape(2, 3, 4, 3) == 40, np.nan, 0.5), {}, ValueError,
     r"^the video has a NaN colour at frame 2 of 2, row 1 of 3, column 2 of 4$"),
    ("colour above 1", np.full((2, 3, 4, 3), 1.5, np.float32), {}, ValueError,
     r"must lie in \[0, 1\], not 1\.5 at frame 1 of 2, row 1 of 3, column 1 of 4$"),
    ("colour below 0", np.full((2, 3, 4, 3), -0.5), {}, ValueError, r"not -0\.5 at frame 1"),
    # parameters
    ("unknown keyword", GOOD, {"scale": 1}, TypeError, r"^segment_video\(\) got an unexpected keyword argument 'scale'$"),
    ("Octave's field name", GOOD, {"BINS": 8}, TypeError, r"unexpected keyword argument 'BINS'$"),
    ("a string", GOOD, {"bins": "8"}, TypeError, r"^bins must be an int, not str$"),
    ("a bool", GOOD, {"smoothing": True}, TypeError, r"^smoothing must be a float, not bool$"),
    ("None", GOOD, {"regions": None}, TypeError, r"^regions must be an int, not NoneType$"),
    ("a fraction", GOOD, {"bins": 8.5}, ValueError, r"^bins must be a whole number, not 8\.5$"),
    ("NaN", GOOD, {"supervoxel_scale": math.nan}, ValueError, r"^supervoxel_scale must be a number, not NaN$"),
    ("below the range", GOOD, {"bins": 1}, ValueError, r"^bins must lie in \[2, 64\], not 1$"),
    ("above the range", GOOD, {"max_weight": np.float32(1.5)}, ValueError, r"^max_weight must lie in \(0, 1\], not 1\.5$"),
    ("an open end", GOOD, {"supervoxel_scale": 0}, ValueError, r"^supervoxel_scale must lie in \(0, 10\], not 0$"),
    ("negative threads", GOOD, {"threads": np.int64(-1)}, ValueError, r"^threads must lie in \[0, 1024\], not -1$"),
    ("a progress that is not callable", GOOD, {"progress": 3}, TypeError, r"^progress must be a callable or None$"),
]


@pytest.mark.parametrize("frames, kwargs, error, message", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_refused_before_any_work(frames, kwargs, error, message):
    with pytest.raises(error, match=message):
        rf.segment_video(frames, **kwargs)


def test_a_bad_parameter_is_named_before_bad_frames():
    with pytest.raises(ValueError, match=r"^bins must lie"):
        rf.segment_video(np.zeros((0, 3, 4, 3)), bins=1)


def test_default_parameters_come_from_the_table():
    p = rf.default_parameters()
    assert list(p)[:2] == ["smoothing", "supervoxel_scale"]
    assert {"supervoxel_scale", "bins", "levels", "regions", "window", "overlap"} <= set(p)
    assert isinstance(p["bins"], int) and isinstance(p["supervoxel_scale"], float)
    p["bins"] = 3
    assert rf.default_parameters()["bins"] != 3, "a fresh dict each call"
    # The docstring gives each parameter with its default and range.
    for name, value in rf.default_parameters().items():
        assert f"{name} : " in rf.segment_video.__doc__
        assert f"default {value:g}, in " in rf.segment_video.__doc__


def test_the_kernels_stay_in_the_package():
    for name in ["score_links", "fuse_quota_regions", "fuse_alike_regions", "fuse_minor_regions", "scatter_add"]:
        assert getattr(rf, name) is getattr(rf._native, name)


# ---- files ---------------------------------------------------------------------

BAD_FILES = [
    ("missing", None, r"^cannot open hierarchy file .*missing\.h5: No such file or directory$"),
    ("text", b"not a hierarchy\n", r"^hierarchy file .*text\.h5 is not an HDF5 file$"),
    ("empty", b"", r"^hierarchy file .*empty\.h5 is not an HDF5 file$"),
]


@pytest.mark.parametrize("name, content, message", BAD_FILES, ids=[c[0] for c in BAD_FILES])
def test_bad_files_are_refused_by_name(tmp_path, name, content, message):
    path = tmp_path / f"{name}.h5"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(OSError, match=message):
        rf.load_hierarchy(path)


def test_a_foreign_hdf5_file_is_refused(tmp_path):
    h5py = pytest.importorskip("h5py")
    path = tmp_path / "foreign.h5"
    with h5py.File(path, "w") as f:
        f["supervoxels"] = np.ones((1, 2, 2), np.uint32)
    with pytest.raises(OSError, match=r"foreign\.h5 is not a regionfuse hierarchy \(no format attribute\)$"):
        rf.load_hierarchy(str(path))


SUPERVOXELS = np.array([[[1, 1, 2], [3, 3, 2]], [[1, 4, 2], [3, 4, 2]]], np.uint32)
LEVELS = np.array([[1, 2, 3, 4], [1, 2, 1, 4], [1, 1, 1, 1]], np.uint32)


def write_by_hand(path):
    """A file with the datasets as docs/segmentation.md gives them, from h5py."""
    h5py = pytest.importorskip("h5py")
    with h5py.File(path, "w") as f:
        f.attrs["format"] = np.bytes_("regionfuse hierarchy")
        f.attrs["version"] = np.int32(1)
        f["supervoxels"] = SUPERVOXELS
        f["levels"] = LEVELS
        f["counts"] = np.array([4, 3, 1], np.uint32)
        f["times/stage"] = np.array([b"features", b"levels"], "S12")
        f["times/seconds"] = np.array([0.5, 1.25])
        f.create_group("parameters").attrs["bins"] = np.int32(12)
    return path


def test_a_file_written_by_hand_reads_as_documented(tmp_path):
    h5py = pytest.importorskip("h5py")
    h = rf.load_hierarchy(write_by_hand(tmp_path / "by_hand.h5"))
    assert (h.levels, h.counts, h.shape) == (3, [4, 3, 1], (2, 2, 3))
    np.testing.assert_array_equal(h.supervoxels, SUPERVOXELS)
    assert not h.supervoxels.flags.writeable
    assert h.times == {"features": 0.5, "levels": 1.25}
    assert h.parameters["bins"] == 12 and h.parameters["regions"] == rf.default_parameters()["regions"]
    # Saved again and read by h5py: the same datasets, nothing else left.
    h.save(tmp_path / "again.h5")
    with h5py.File(tmp_path / "again.h5", "r") as f:
        np.testing.assert_array_equal(f["levels"][()], LEVELS)
        np.testing.assert_array_equal(f["supervoxels"][()], SUPERVOXELS)
        assert f["parameters"].attrs["bins"] == 12
        assert f.attrs["format"] == b"regionfuse hierarchy"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["again.h5", "by_hand.h5"]
    with pytest.raises(IndexError, match=r"^level 3 is not one of the 3 levels"):
        h.labels(3)


def test_a_hierarchy_pickles(tmp_path):
    """So that it goes between processes, as a task's result."""
    import pickle

    h = rf.load_hierarchy(write_by_hand(tmp_path / "by_hand.h5"))
    back = pickle.loads(pickle.dumps(h))
    assert (back.shape, back.counts, back.times, back.parameters) == (h.shape, h.counts, h.times, h.parameters)
    np.testing.assert_array_equal(back.supervoxels, h.supervoxels)
    back.save(bytes(tmp_path / "back.h5"))  # paths as str, bytes or os.PathLike
    assert rf.load_hierarchy(str(tmp_path / "back.h5")).counts == [4, 3, 1]


def test_a_file_from_octave_reads_the_same_voxels(tmp_path):
    """Octave's height x width x frames arrays are Python's (T, H, W) ones."""
    run_octave(f"""
        addpath('{OCTAVE_DIR}');
        r.supervoxels = uint32 (cat (3, [1 1 2; 3 3 2], [1 4 2; 3 4 2]));
        r.region_of = uint32 ([1 1 1; 2 2 1; 3 1 1; 4 4 1]);
        r.times = struct ('stage', {{'features', 'levels'}}, 'seconds', {{0.5, 1.25}});
        r.parameters = struct ('BINS', 12, 'REGIONS', 3);
        save_hierarchy (r, '{tmp_path / "octave.h5"}');
    """)
    h = rf.load_hierarchy(tmp_path / "octave.h5")
    assert (h.shape, h.counts) == ((2, 2, 3), [4, 3, 1])
    np.testing.assert_array_equal(h.supervoxels, SUPERVOXELS)
    assert h.times == {"features": 0.5, "levels": 1.25}
    assert (h.parameters["bins"], h.parameters["regions"]) == (12, 3)
    h5py = pytest.importorskip("h5py")
    with h5py.File(tmp_path / "octave.h5", "r") as f:
        np.testing.assert_array_equal(f["levels"][()], LEVELS)


def test_labels_and_ids_of_a_level(tmp_path):
    """Needs the library's Hierarchy.labels and ids."""
    h = rf.load_hierarchy(write_by_hand(tmp_path / "by_hand.h5"))
    np.testing.assert_array_equal(h.ids(1), np.array([1, 1, 2, 1, 1, 2, 1, 4, 2, 1, 4, 2]).reshape(2, 2, 3))
    np.testing.assert_array_equal(h.labels(-2), np.array([1, 1, 2, 1, 1, 2, 1, 3, 2, 1, 3, 2]).reshape(2, 2, 3))


def test_save_into_a_missing_folder_names_the_file(tmp_path):
    h5py = pytest.importorskip("h5py")
    path = tmp_path / "h.h5"
    with h5py.File(path, "w") as f:
        f.attrs["format"] = np.bytes_("regionfuse hierarchy")
        f.attrs["version"] = np.int32(1)
        f["supervoxels"] = np.ones((1, 1, 1), np.uint32)
        f["levels"] = np.ones((1, 1), np.uint32)
        f["counts"] = np.ones(1, np.uint32)
        f["times/stage"] = np.array([], "S1")
        f["times/seconds"] = np.array([], float)
        f.create_group("parameters")
    h = rf.load_hierarchy(path)
    target = tmp_path / "no" / "h.h5"
    with pytest.raises(OSError, match=r"^cannot write hierarchy file .*no/h\.h5: cannot create a file in its folder$"):
        h.save(target)


# ---- end to end: these wait for the stages --------------------------------------

def check_hierarchy(h, shape, windows=False):
    assert h.shape == shape
    assert h.levels == len(h.counts) >= 1
    assert h.supervoxels.shape == shape and h.supervoxels.dtype == np.uint32
    for k in range(h.levels):
        labels, ids = h.labels(k), h.ids(k)
        assert labels.shape == shape and labels.dtype == np.uint32
        assert set(np.unique(labels)) == set(range(1, h.counts[k] + 1))
        assert len(np.unique(ids)) == h.counts[k]
    if not windows:  # in windows, level 0 carries the supervoxels' ids across the cuts
        np.testing.assert_array_equal(h.ids(0), h.supervoxels)


CLIPS = [
    ("one frame", (1, 12, 16)),
    ("1 x 1 frames", (5, 1, 1)),
    ("one 1 x 1 frame", (1, 1, 1)),
    ("one row", (4, 1, 9)),
    ("one column", (4, 9, 1)),
    ("small clip", (6, 18, 24)),
]


@pytest.mark.parametrize("shape", [c[1] for c in CLIPS], ids=[c[0] for c in CLIPS])
def test_segments_small_and_degenerate_clips(shape):
    frames = make_clip(*shape) if min(shape[1:]) > 1 else np.full(shape + (3,), 120, np.uint8)
    check_hierarchy(rf.segment_video(frames), shape)


def test_any_layout_and_dtype_give_the_same_labels():
    clip = make_clip()
    h = rf.segment_video(clip)
    strided = np.zeros((6, 18, 24, 3, 2), np.uint8)[..., 0]
    strided[...] = clip
    floats = np.asfortranarray(clip / 255.0)
    for other in (rf.segment_video(strided), rf.segment_video(floats), rf.segment_video(floats.astype(np.float32))):
        assert other.counts == h.counts
        for k in range(h.levels):
            np.testing.assert_array_equal(other.labels(k), h.labels(k))


def test_progress_and_times():
    seen = []
    threads = set()

    def note(stage, done, text):
        seen.append((stage, done, text))
        threads.add(threading.get_ident())

    h = rf.segment_video(make_clip(), progress=note)
    assert threads == {threading.get_ident()}, "progress comes on the calling thread"
    assert list(h.times)[:3] == ["features", "supervoxels", "region graph"]
    assert all(s >= 0 for s in h.times.values())
    shares = [done for _, done, _ in seen]
    assert shares == sorted(shares) and shares[-1] == 1.0
    assert all(isinstance(text, str) and text for _, _, text in seen)


def test_an_error_in_progress_ends_the_run():
    def stop(stage, done, text):
        raise KeyError("stop here")

    with pytest.raises(KeyError, match="stop here"):
        rf.segment_video(make_clip(), progress=stop)


def test_parameters_are_kept_and_the_file_reads_back_equal(tmp_path):
    h = rf.segment_video(make_clip(), bins=6, regions=3)
    assert h.parameters["bins"] == 6 and h.parameters["regions"] == 3
    h.save(tmp_path / "clip.h5")
    back = rf.load_hierarchy(tmp_path / "clip.h5")
    assert (back.shape, back.counts, back.times, back.parameters) == (h.shape, h.counts, h.times, h.parameters)
    np.testing.assert_array_equal(back.supervoxels, h.supervoxels)
    for k in range(h.levels):
        np.testing.assert_array_equal(back.ids(k), h.ids(k))


def test_windows_cover_the_video():
    h = rf.segment_video(make_clip(frames=14), window=6, overlap=2)
    check_hierarchy(h, (14, 18, 24), windows=True)
    assert h.parameters["window"] == 6 and h.parameters["overlap"] == 2


@pytest.mark.parametrize("parameters", [{"bins": 6, "regions": 4, "threads": 2},
                                        {"supervoxel_scale": 0.05, "window": 4, "overlap": 2}],
                         ids=["whole", "windows"])
def test_both_hosts_give_the_same_labels(tmp_path, parameters):
    """Octave segments the same frames with the same parameters, reads the
    Python file and writes its own; every level's labels must be equal."""
    clip = make_clip(frames=7, height=16, width=20)
    h = rf.segment_video(clip, **parameters)
    h.save(tmp_path / "python.h5")
    clip.tofile(tmp_path / "frames.u8")
    fields = ", ".join(f"'{k.upper()}', {v}" for k, v in parameters.items())
    run_octave(f"""
        addpath('{OCTAVE_DIR}');
        fid = fopen('{tmp_path / "frames.u8"}'); raw = fread(fid, Inf, 'uint8=>uint8'); fclose(fid);
        video = permute(reshape(raw, [3, {clip.shape[2]}, {clip.shape[1]}, {clip.shape[0]}]), [3 2 1 4]);
        r = segment_video(video, struct({fields}));
        save_hierarchy(r, '{tmp_path / "octave.h5"}');
        theirs = load_hierarchy('{tmp_path / "python.h5"}');
        same = numel(theirs.levels) == numel(r.levels);
        for k = 1:numel(r.levels)
          same = same && isequal(theirs.levels(k).labels, r.levels(k).labels) ...
                 && isequal(theirs.levels(k).ids, r.levels(k).ids) && theirs.levels(k).count == r.levels(k).count;
        end
        if ! same, error('the Python file differs from the Octave run'); end
    """)
    octave = rf.load_hierarchy(tmp_path / "octave.h5")
    assert octave.counts == h.counts
    assert octave.parameters == h.parameters
    for k in range(h.levels):
        np.testing.assert_array_equal(octave.labels(k), h.labels(k))
        np.testing.assert_array_equal(octave.ids(k), h.ids(k))


def test_the_docs_give_every_parameter_with_its_default():
    docs = (pathlib.Path(__file__).resolve().parents[2] / "docs" / "segmentation.md").read_text()
    for name, value in rf.default_parameters().items():
        row = f"| `{name}` | `{name.upper()}` | {value:g} |"
        assert row in docs, row


def test_plan_windows():
    assert rf.plan_windows(14, 6, 2) == (6, 2, [(slice(0, 6, 1), slice(0, 5, 1)), (slice(4, 10, 1), slice(5, 9, 1)),
                                                (slice(8, 14, 1), slice(9, 14, 1))])
    window, overlap, spans = rf.plan_windows(6, 3, 9)
    assert (window, overlap, len(spans)) == (3, 2, 4)
    assert rf.plan_windows(5, 0, 8) == (5, 4, [(slice(0, 5, 1), slice(0, 5, 1))])
    with pytest.raises(ValueError, match="frames >= 1"):
        rf.plan_windows(0, 6, 2)


def test_stitching_windows_segmented_apart_equals_the_windowed_run():
    """Waits for the stages."""
    clip = make_clip(frames=14)
    whole = rf.segment_video(clip, window=6, overlap=2)
    _, _, spans = rf.plan_windows(len(clip), 6, 2)
    parts = [rf.segment_video(clip[read]) for read, _ in spans]
    joined = rf.stitch_windows(parts, frames=len(clip), window=6, overlap=2)
    assert joined.counts == whole.counts and joined.parameters == whole.parameters
    np.testing.assert_array_equal(joined.supervoxels, whole.supervoxels)
    for k in range(whole.levels):
        np.testing.assert_array_equal(joined.ids(k), whole.ids(k))
    with pytest.raises(ValueError, match=r"^window 2 of 3 has 5 frames of 18 x 24, not the 6 frames"):
        rf.stitch_windows([parts[0], rf.segment_video(clip[:5]), parts[2]], frames=14, window=6, overlap=2)
    with pytest.raises(ValueError, match=r"^2 windows given, not the 3 planned$"):
        rf.stitch_windows(parts[:2], frames=14, window=6, overlap=2)


# ---- straight to a file ----------------------------------------------------------

def test_segment_video_to_file_refuses_before_writing(tmp_path):
    out = tmp_path / "out.h5"
    with pytest.raises(ValueError, match=r"^bins must lie in \[2, 64\], not 1$"):
        rf.segment_video_to_file(make_clip(), out, bins=1)
    with pytest.raises(TypeError, match=r"unexpected keyword argument 'scale'"):
        rf.segment_video_to_file(make_clip(), out, scale=1)
    with pytest.raises(ValueError, match=r"^the video has no frames$"):
        rf.segment_video_to_file(np.zeros((0, 3, 4, 3)), out)
    with pytest.raises(ValueError, match=r"shape \(frames, height, width, 3\)"):
        rf.segment_video_to_file(np.zeros((3, 4, 3)), out)
    with pytest.raises(ValueError, match=r"NaN colour at frame 1 of 6"):
        rf.segment_video_to_file(np.full((6, 3, 4, 3), np.nan), out, window=3, overlap=1)
    with pytest.raises(FileNotFoundError, match=r"no such video file"):
        rf.segment_video_to_file(tmp_path / "none.mp4", out)
    with pytest.raises(OSError, match=r"^cannot write hierarchy file .*no/out\.h5: cannot create a file in its folder$"):
        rf.segment_video_to_file(make_clip(), tmp_path / "no" / "out.h5")
    assert list(tmp_path.iterdir()) == [], "nothing is written"


def test_segment_video_to_file_writes_what_segment_video_gives(tmp_path):
    """Waits for the stages."""
    clip = make_clip(frames=14)
    for window in (0, 6):
        want = rf.segment_video(clip, window=window, overlap=2)
        rf.segment_video_to_file(clip, tmp_path / "out.h5", window=window, overlap=2)
        got = rf.load_hierarchy(tmp_path / "out.h5")
        assert got.counts == want.counts
        np.testing.assert_array_equal(got.supervoxels, want.supervoxels)
        for k in range(want.levels):
            np.testing.assert_array_equal(got.ids(k), want.ids(k))


def test_segment_video_to_file_reads_a_video_file_window_by_window(tmp_path):
    """Waits for the stages."""
    import shutil
    import subprocess

    if shutil.which("ffmpeg") is None:
        pytest.skip("ffmpeg is not installed")
    video = tmp_path / "clip.mp4"
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=48x32:rate=10", "-frames:v", "15",
                    "-pix_fmt", "yuv420p", str(video)], check=True, stdin=subprocess.DEVNULL)
    want = rf.segment_video(rf.read_video(video, width=24), window=6, overlap=2)
    rf.segment_video_to_file(video, tmp_path / "clip.h5", width=24, window=6, overlap=2)
    got = rf.load_hierarchy(tmp_path / "clip.h5")
    assert got.counts == want.counts
    np.testing.assert_array_equal(got.ids(-1), want.ids(-1))

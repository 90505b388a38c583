"""examples/demo/demo.py, what make demo runs, on small files written here:
what it writes, rotated and cut videos, folders of frames, an OUT that cannot
be written, windows that MEMORY picks, parameters by their upper-case names,
and the progress line. tests/octave/demo_make_names.sh runs it through make
under names that make or a shell would run."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

import numpy as np
import pytest

import regionfuse as rf

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEMO = ROOT / "examples" / "demo" / "demo.py"

if not hasattr(rf, "segment_video"):
    pytest.skip("regionfuse.segment_video is not built yet", allow_module_level=True)
pytest.importorskip("av")
pytest.importorskip("matplotlib")
if shutil.which("ffmpeg") is None:
    pytest.skip("ffmpeg is not installed", allow_module_level=True)

from PIL import Image  # noqa: E402


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *map(str, args)], check=True, stdin=subprocess.DEVNULL)


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    d = tmp_path_factory.mktemp("videos")
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=96x48:rate=10", "-frames:v", 12, "-pix_fmt", "yuv420p", d / "wide.mp4")
    ffmpeg("-i", d / "wide.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", d / "rot.mp4")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v", 40, "-pix_fmt", "yuv420p", d / "whole.mp4")
    # A file cut in half whose index comes first: its frames stop early.
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-frames:v", 40, "-pix_fmt", "yuv420p",
           "-movflags", "+faststart", d / "long.mp4")
    data = (d / "long.mp4").read_bytes()
    (d / "cut.mp4").write_bytes(data[: len(data) // 2])
    return d


def demo(out, **settings):
    """Runs the demo as make runs it, the settings in the environment."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("REGIONFUSE_DEMO_")}
    env.update({f"REGIONFUSE_DEMO_{k}": str(v) for k, v in settings.items()})
    env["REGIONFUSE_DEMO_OUT"] = str(out)
    env.setdefault("REGIONFUSE_DEMO_THREADS", "2")
    return subprocess.run([sys.executable, str(DEMO)], env=env, capture_output=True, text=True, timeout=300)


def mp4_frames(path):
    probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames,width,height", "-of", "csv=p=0", str(path)],
                           capture_output=True, text=True, check=True)
    width, height, frames = map(int, probe.stdout.strip().split(","))
    return frames, width, height


def test_a_video_gives_the_hierarchy_the_summary_and_the_mp4(files, tmp_path):
    run = demo(tmp_path, VIDEO=files / "wide.mp4", REGIONS=3)
    assert run.returncode == 0, run.stderr
    assert f"12 frames of 96x48: {files / 'wide.mp4'}" in run.stdout
    h = rf.load_hierarchy(tmp_path / "hierarchy.h5")
    assert h.shape == (12, 48, 96) and h.counts[-1] == 3 and h.parameters["regions"] == 3
    summary = np.asarray(Image.open(tmp_path / "summary.png"))
    assert summary.shape[1] >= 4 * 96 and summary.shape[2] in (3, 4)
    # every frame, enlarged as in the summary (96 px: by 3), even-sided
    assert mp4_frames(tmp_path / "regions.mp4") == (12, 288, 144)
    assert "regions.mp4   every frame with the boundaries of level" in run.stdout
    assert "ffmpeg" not in run.stdout + run.stderr and "frame=" not in run.stdout + run.stderr


def test_a_rotated_video_is_segmented_upright(files, tmp_path):
    run = demo(tmp_path, VIDEO=files / "rot.mp4")
    assert run.returncode == 0, run.stderr
    assert "12 frames of 48x96" in run.stdout
    assert rf.load_hierarchy(tmp_path / "hierarchy.h5").shape == (12, 96, 48)
    assert mp4_frames(tmp_path / "regions.mp4") == (12, 288, 576)


CAPS = [
    ("MAX_FRAMES", {"MAX_FRAMES": 5}, ["kept the first 5 of 12 frames (MAX_FRAMES=5; MAX_FRAMES=0 keeps all)"],
     (5, 48, 96)),
    ("WIDTH", {"WIDTH": 48}, ["shrunk 96x48 to 48x24 (WIDTH=48; WIDTH=0 keeps the full size)"], (12, 24, 48)),
    ("no cap", {"WIDTH": 0, "MAX_FRAMES": 0}, [], (12, 48, 96)),
]


@pytest.mark.parametrize("settings, notes, shape", [c[1:] for c in CAPS], ids=[c[0] for c in CAPS])
def test_caps_are_said_with_the_option_that_lifts_them(files, tmp_path, settings, notes, shape):
    run = demo(tmp_path, VIDEO=files / "wide.mp4", **settings)
    assert run.returncode == 0, run.stderr
    assert re.findall(r"note: (.*)", run.stdout) == notes
    assert rf.load_hierarchy(tmp_path / "hierarchy.h5").shape == shape


def test_a_cut_video_says_where_it_ended_and_leaves_no_hierarchy(files, tmp_path):
    run = demo(tmp_path, VIDEO=files / "cut.mp4", MAX_FRAMES=0)
    assert run.returncode == 1
    assert re.match(r".*cut\.mp4 ended early after frame \d+.* \(a MAX_FRAMES below that segments the frames "
                    r"before\)$", run.stderr.strip()), run.stderr
    assert "Traceback" not in run.stderr
    assert not (tmp_path / "hierarchy.h5").exists()


def test_a_folder_of_frames_in_natural_order(tmp_path):
    folder = tmp_path / "frames"
    folder.mkdir()
    names = ["1", "2", "3", "007", "8", "9", "10", "11"]
    for k, name in enumerate(names, start=1):
        frame = np.zeros((24, 32, 3), np.uint8)
        frame[:, : 3 * k] = 200  # a bar that grows frame by frame
        Image.fromarray(frame).save(folder / f"{name}.png")
    run = demo(tmp_path / "out", FRAMES=folder, MAX_FRAMES=6, WIDTH=16)
    assert run.returncode == 0, run.stderr
    assert re.findall(r"note: (.*)", run.stdout) == [
        "kept the first 6 of 8 images (MAX_FRAMES=6; MAX_FRAMES=0 keeps all)",
        "shrunk 32x24 to 16x12 (WIDTH=16; WIDTH=0 keeps the full size)"]
    h = rf.load_hierarchy(tmp_path / "out" / "hierarchy.h5")
    assert h.shape == (6, 12, 16)
    # in natural order the bar grows: the region under pixel (6, 4) of
    # frame 1 (bar 1.5 px wide once shrunk; 007 first: 6 px) differs from frame 6's (9 px)
    labels = h.labels(0)
    assert labels[0, 6, 4] == labels[0, 6, 15] and labels[5, 6, 4] != labels[5, 6, 15]


def test_the_generated_clip_is_scored_on_its_truth(tmp_path):
    clip = tmp_path / "clip"
    clip.mkdir()
    frames = np.zeros((4, 16, 20, 3), np.uint8)
    frames[:, :, 10:] = 220
    truth = np.ones((4, 16, 20), np.uint8)
    truth[:, :, 10:] = 2
    frames.tofile(clip / "frames.rgb")
    truth.tofile(clip / "truth.u8")
    (clip / "clip.txt").write_text("4 16 20\ngenerated clip, two halves\n")
    run = demo(tmp_path / "out", CLIP=clip)
    assert run.returncode == 0, run.stderr
    assert "4 frames of 20x16: generated clip, two halves" in run.stdout
    rows = re.findall(r"^ +0 +\d+ +([\d.]+) +([\d.]+) +([\d.]+)$", run.stdout, re.M)
    assert rows == [("0.0000", "1.0000", "1.0000")]


def test_memory_picks_windows_and_the_windows_say_what_they_count(files, tmp_path):
    # 40 frames of 64x48 with room for 10 of them at the demo's 320 bytes a voxel
    memory = 10 * 64 * 48 * 320 / 2**30
    run = demo(tmp_path, VIDEO=files / "whole.mp4", MAX_FRAMES=0, MEMORY=memory, OVERLAP=2, REGIONS=4)
    assert run.returncode == 0, run.stderr
    assert re.search(r"note: 40 frames do not fit MEMORY=[\d.e-]+ GB in one piece: windows of 10 frames", run.stdout)
    assert "5 windows of 10 frames overlapping by 2" in run.stdout
    assert re.search(r"window 2 of 5: frames 9 to 18, kept \d+ to \d+; \d+ supervoxels, \d+ regions in its "
                     r"coarsest level", run.stdout), run.stdout
    h = rf.load_hierarchy(tmp_path / "hierarchy.h5")
    assert h.shape == (40, 48, 64) and h.parameters["window"] == 10
    assert ("in windows: counts over the whole video, a region across a cut once; REGIONS=4 is each window's "
            "coarsest level") in run.stdout
    assert mp4_frames(tmp_path / "regions.mp4")[0] == 40


def test_the_overlap_said_is_the_one_used(files, tmp_path):
    run = demo(tmp_path, VIDEO=files / "wide.mp4", WINDOW=2, OVERLAP=1000000000)
    assert run.returncode == 0, run.stderr
    assert "windows of 2 frames overlapping by 1 (overlap 1000000000 clamped to 1: at most window - 1)" in run.stdout
    assert rf.load_hierarchy(tmp_path / "hierarchy.h5").parameters["overlap"] == 1


REFUSED = [
    ("REGIONS out of range", {"REGIONS": -1}, "REGIONS must lie in [0, 1e+09], not -1"),
    ("BINS a fraction", {"BINS": 2.5}, "BINS must be a whole number, not 2.5"),
    ("SUPERVOXEL_SCALE not a number", {"SUPERVOXEL_SCALE": "0.03x"}, "SUPERVOXEL_SCALE must be a number, not 0.03x"),
    ("MAX_FRAMES negative", {"MAX_FRAMES": -2}, "MAX_FRAMES must be a whole number of 0 or more, not -2"),
    ("MEMORY zero", {"MEMORY": 0}, "MEMORY must be a number of gigabytes above 0, not 0"),
    ("MP4_LEVEL past the coarsest", {"MP4_LEVEL": 99}, "MP4_LEVEL must be one of the levels 0 to"),
    ("VIDEO and FRAMES", {"FRAMES": "/tmp"}, "Give VIDEO=file or FRAMES=folder, not both"),
]


@pytest.mark.parametrize("settings, message", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_bad_settings_are_refused_by_their_names(files, tmp_path, settings, message):
    run = demo(tmp_path, **{"VIDEO": files / "wide.mp4", **settings})
    assert run.returncode == 1 and run.stderr.startswith(message), run.stderr
    if "MP4_LEVEL" not in settings:  # refused before any work
        assert not (tmp_path / "hierarchy.h5").exists()


def test_an_out_that_cannot_be_written_is_found_before_the_source(tmp_path):
    blocker = tmp_path / "a file"
    blocker.write_text("")
    missing = tmp_path / "no such video.mp4"
    cases = [(blocker, f"OUT cannot be written: {blocker} is a file, not a folder"),
             (blocker / "out", f"OUT cannot be written: {blocker / 'out'} ({blocker} is a file, not a folder)"),
             (blocker / "deeper" / "out",
              f"OUT cannot be written: {blocker / 'deeper' / 'out'} ({blocker} is a file, not a folder)")]
    if os.geteuid() != 0:  # root writes into a read-only folder
        locked = tmp_path / "locked"
        locked.mkdir(mode=0o555)
        cases.append((locked, f"OUT cannot be written: {locked} (Permission denied)"))
    for out, message in cases:
        run = demo(out, VIDEO=missing)
        assert (run.returncode, run.stderr.strip()) == (1, message)
    run = demo(tmp_path / "fine", VIDEO=missing)
    assert run.stderr.strip() == f"No such video file: {missing}"


def test_the_makefile_passes_every_parameter_of_the_library():
    makefile = (ROOT / "Makefile").read_text()
    listed = re.search(r"^DEMO_PARAMETERS = ((?:.*\\\n)*.*)$", makefile, re.M).group(1)
    assert listed.replace("\\\n", " ").split() == [name.upper() for name in rf.default_parameters()]


def test_the_progress_line_gives_the_share_done_and_the_time_left():
    sys.path.insert(0, str(DEMO.parent))
    try:
        import demo as demo_module
    finally:
        sys.path.remove(str(DEMO.parent))
    now, lines = [100.0], []
    progress = demo_module.Progress(clock=lambda: now[0], write=lines.append)
    now[0] = 101
    progress("features", 0.01, "features of 90 frames (1.00 s)")
    now[0] = 130
    progress("window 1", 0.25, "window 1 of 4: frames 1 to 30, kept 1 to 26; 500 supervoxels, 20 regions in its "
                               "coarsest level")
    progress("level 3", 0.3, "fuseAlikeRegions, fuseMinorRegions: 80 regions")
    now[0] = 400
    progress("window 4", 1.0, "window 4 of 4: ...")
    progress("windows", 0.0, "1 windows of 30 frames overlapping by 8")
    assert [re.sub(r" +", " ", line).strip() for line in lines] == [
        "1 % 1 s features of 90 frames (1.00 s)",
        "25 % 30 s about 90 s left window 1 of 4: frames 1 to 30, kept 1 to 26; 500 supervoxels, 20 regions "
        "in its coarsest level",
        "30 % 30 s about 70 s left level 3: fuseAlikeRegions, fuseMinorRegions: 80 regions",
        "100 % 5 min 00 s window 4 of 4: ..."]


def test_make_demo_without_a_video_segments_the_clip_of_make_clip(tmp_path):
    """What make demo alone runs: write_clip.m, then the demo on its files."""
    if shutil.which("octave-cli") is None:
        pytest.skip("octave-cli is not installed")
    clip = tmp_path / "clip"
    subprocess.run(["octave-cli", "--no-gui", "--norc", "--no-history", "--quiet", "--no-window-system", "--eval",
                    f"addpath('{ROOT / 'examples' / 'demo'}'); write_clip(getenv('CLIP_FOLDER'))"],
                   check=True, env={**os.environ, "CLIP_FOLDER": str(clip)}, capture_output=True)
    lines = (clip / "clip.txt").read_text().splitlines()
    assert lines[0] == "30 120 160" and lines[1].startswith("generated clip, ")
    truth = np.fromfile(clip / "truth.u8", np.uint8).reshape(30, 120, 160)
    assert set(np.unique(truth)) == {1, 2, 3, 4} and (clip / "frames.rgb").stat().st_size == 30 * 120 * 160 * 3
    run = demo(tmp_path / "out", CLIP=clip)
    assert run.returncode == 0, run.stderr
    assert f"30 frames of 160x120: {lines[1]}" in run.stdout
    # the supervoxels follow the objects: achievable accuracy near 1
    accuracy = float(re.search(r"^ +0 +\d+ +[\d.]+ +[\d.]+ +([\d.]+)$", run.stdout, re.M).group(1))
    assert accuracy > 0.98
    assert all((tmp_path / "out" / name).stat().st_size > 0 for name in ("hierarchy.h5", "summary.png", "regions.mp4"))

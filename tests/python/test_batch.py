"""regionfuse.batch: many videos on a LocalCluster and on a dask-scheduler
with dask-worker processes of its own, a worker killed inside a task,
reruns and cut-off videos. Every result is compared with the same video
segmented in this process."""

import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import regionfuse

if not hasattr(regionfuse, "segment_video"):
    pytest.skip("regionfuse.segment_video is not built yet: the batch runner runs the segmentation library",
                allow_module_level=True)

from distributed import Client, LocalCluster  # noqa: E402

from regionfuse import batch  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
# Seconds a test may take; a hang fails the test instead of stopping make test.
TEST_SECONDS = 180
STEP_SECONDS = 60


@pytest.fixture(autouse=True)
def time_bound():
    def out_of_time(signum, frame):
        raise TimeoutError(f"the test ran over {TEST_SECONDS} s")

    previous = signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(TEST_SECONDS)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


def write_video(path, frames, seed, height=48, width=64):
    """A disc moving over a two-coloured background, through ffmpeg."""
    if shutil.which("ffmpeg") is None:
        pytest.fail("ffmpeg is not installed: apt-get install ffmpeg")
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    background = rng.integers(30, 220, size=3)
    video = np.empty((frames, height, width, 3), dtype=np.uint8)
    for t in range(frames):
        video[t] = background
        video[t, : height // 3] = (40, 160, 40)
        centre = (width // 4 + 3 * t + 5 * seed) % width
        video[t][(x - centre) ** 2 + (y - height // 2) ** 2 < (height // 4) ** 2] = 255 - background
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-s", f"{width}x{height}", "-r", "10", "-i", "-", "-c:v", "mpeg4", "-q:v", "2",
                    "-pix_fmt", "yuv420p", str(path)],
                   input=video.tobytes(), check=True, timeout=STEP_SECONDS)


class Videos:
    """Five small videos, one in a subfolder, and a corrupt one: the first
    half of a good file."""

    def __init__(self, folder):
        self.folder = folder
        self.good = [folder / "a.mp4", folder / "b.avi", folder / "c.mkv", folder / "sub" / "d.mp4",
                     folder / "e.mp4"]
        for seed, path in enumerate(self.good):
            write_video(path, frames=6 + seed, seed=seed)
        self.corrupt = folder / "broken.mp4"
        whole = self.good[0].read_bytes()
        self.corrupt.write_bytes(whole[: len(whole) // 2])
        self.names = {self.good[0]: "a", self.good[1]: "b", self.good[2]: "c", self.good[3]: "sub/d",
                      self.good[4]: "e", self.corrupt: "broken"}

    @property
    def all(self):
        return self.good + [self.corrupt]


@pytest.fixture(scope="module")
def videos(tmp_path_factory):
    return Videos(tmp_path_factory.mktemp("videos"))


@pytest.fixture(scope="module")
def reference(videos):
    """Each good video segmented in this process, one thread."""
    return {path: regionfuse.segment_video(regionfuse.read_video(str(path)), threads=1) for path in videos.good}


@pytest.fixture(scope="module")
def local_client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, \
            Client(cluster) as client:
        yield client


def assert_same_hierarchy(loaded, expected):
    assert loaded.levels == expected.levels
    assert list(loaded.counts) == list(expected.counts)
    for level in range(expected.levels):
        np.testing.assert_array_equal(loaded.labels(level), expected.labels(level))
        np.testing.assert_array_equal(loaded.ids(level), expected.ids(level))


def assert_complete(out, videos, reference, results):
    """Every good video done and equal to this process's run, the corrupt
    one failed with its error, summary.json saying the same, and no
    temporary file or attempt folder left."""
    assert set(results) == {str(path) for path in videos.all}
    for path in videos.good:
        result = results[str(path)]
        assert result["status"] in ("done", "skipped"), result
        name = videos.names[path]
        record = json.loads((out / f"{name}.json").read_text())
        assert record["counts"] == list(reference[path].counts)
        assert record["levels"] == reference[path].levels
        assert record["frames"] == reference[path].labels(0).shape[0]
        assert record["times"] and all(seconds >= 0 for _, seconds in record["times"])
        assert record["parameters"]["levels"] == regionfuse.default_parameters()["levels"]
        assert (out / f"{name}.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
        assert_same_hierarchy(regionfuse.load_hierarchy(str(out / f"{name}.h5")), reference[path])
    failed = results[str(videos.corrupt)]
    assert failed["status"] == "failed"
    assert failed["error"]
    assert not (out / "broken.json").exists() and not (out / "broken.h5").exists()
    summary = json.loads((out / "summary.json").read_text())
    assert {key: r["status"] for key, r in summary["videos"].items()} == \
        {key: r["status"] for key, r in results.items()}
    assert summary["videos"][str(videos.corrupt)]["error"] == failed["error"]
    assert summary["pending"] == 0 and "finished" in summary
    leftovers = [p for p in out.rglob("*") if p.name.endswith(".tmp") or batch.PARTIAL in p.parts]
    assert leftovers == []


def test_local_cluster_segments_every_video_and_reports_the_corrupt_one(local_client, videos, reference,
                                                                          tmp_path):
    out = tmp_path / "out"
    results = batch.segment_many([videos.folder], out, client=local_client)
    assert_complete(out, videos, reference, results)
    assert [r["status"] for r in results.values()].count("done") == len(videos.good)
    # On a cluster it was given, each task runs the library on one thread.
    assert json.loads((out / "a.json").read_text())["parameters"]["threads"] == 1
    assert (out / "sub" / "d.h5").is_file()


@pytest.fixture(scope="module")
def finished(local_client, videos, tmp_path_factory):
    """An output folder of one whole run, copied (times kept) by each test
    that changes it."""
    out = tmp_path_factory.mktemp("finished") / "out"
    batch.segment_many([videos.folder], out, client=local_client)
    return out


def copy_of(finished, tmp_path):
    out = tmp_path / "out"
    shutil.copytree(finished, out, copy_function=shutil.copy2)
    return out


def cut_json(out, name, source):
    (out / f"{name}.json").unlink()


def truncate_hierarchy(out, name, source):
    path = out / f"{name}.h5"
    stat = path.stat()
    path.write_bytes(path.read_bytes()[:100])
    os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns))


def rewrite_hierarchy(out, name, source):
    """Another run's hierarchy of the same size, written later."""
    path = out / f"{name}.h5"
    stat = path.stat()
    path.write_bytes(path.read_bytes())
    os.utime(path, (stat.st_atime, stat.st_mtime + 5))


def remove_hierarchy(out, name, source):
    (out / f"{name}.h5").unlink()


def garble_json(out, name, source):
    path = out / f"{name}.json"
    path.write_text(path.read_text()[:40])


def remove_picture(out, name, source):
    (out / f"{name}.png").unlink()


def touch_source(out, name, source):
    stat = source.stat()
    os.utime(source, (stat.st_atime, stat.st_mtime + 5))


def leave_dead_attempt(out, name, source):
    attempt = out / batch.PARTIAL / f"{batch._attempt_prefix(name)}host-1-dead"
    attempt.mkdir(parents=True)
    (attempt / "hierarchy.h5").write_bytes(b"half")


# What a run cut off at any point, or something else, leaves of one finished
# video, and what a rerun does with that video.
CHANGES = [
    ("JSON not yet written", cut_json, "done"),
    ("hierarchy cut short", truncate_hierarchy, "done"),
    ("hierarchy written by another run", rewrite_hierarchy, "done"),
    ("hierarchy missing", remove_hierarchy, "done"),
    ("JSON garbled", garble_json, "done"),
    ("picture missing", remove_picture, "done"),
    ("source video changed", touch_source, "done"),
    ("a dead worker's attempt folder", leave_dead_attempt, "skipped"),
]


@pytest.mark.parametrize("what, change, expected", CHANGES, ids=[row[0] for row in CHANGES])
def test_rerun_redoes_a_cut_off_video_and_skips_the_others(local_client, videos, reference, finished, tmp_path,
                                                          what, change, expected):
    out = copy_of(finished, tmp_path)
    changed = videos.good[1]
    source_times = changed.stat()
    others = {p: (out / f"{videos.names[p]}.h5").stat().st_mtime_ns for p in videos.good if p != changed}
    change(out, videos.names[changed], changed)
    source_time_in_run = int(changed.stat().st_mtime)
    try:
        results = batch.segment_many([videos.folder], out, client=local_client)
    finally:
        os.utime(changed, ns=(source_times.st_atime_ns, source_times.st_mtime_ns))
    assert results[str(changed)]["status"] == expected
    assert {p: results[str(p)]["status"] for p in others} == {p: "skipped" for p in others}
    # Skipped videos are not written again.
    assert others == {p: (out / f"{videos.names[p]}.h5").stat().st_mtime_ns for p in others}
    # The corrupt video is tried again, and fails again.
    assert results[str(videos.corrupt)]["status"] == "failed"
    assert json.loads((out / f"{videos.names[changed]}.json").read_text())["source_mtime"] == source_time_in_run
    assert_complete(out, videos, reference, results)


@pytest.mark.parametrize("parameters, expected", [
    ({"threads": 2}, "skipped"),  # threads never changes the labels
    ({"levels": regionfuse.default_parameters()["levels"]}, "skipped"),  # the default, given
    ({"levels": 3}, "done"),
])
def test_rerun_with_other_parameters_redoes_every_video(local_client, videos, finished, tmp_path, parameters,
                                                        expected):
    out = copy_of(finished, tmp_path)
    results = batch.segment_many([videos.folder], out, client=local_client, **parameters)
    assert {results[str(p)]["status"] for p in videos.good} == {expected}
    for path in videos.good:
        used = json.loads((out / f"{videos.names[path]}.json").read_text())["parameters"]
        assert used["levels"] == parameters.get("levels", regionfuse.default_parameters()["levels"])


def test_unknown_parameter_is_refused_before_any_work(local_client, videos, tmp_path):
    with pytest.raises(ValueError, match="unknown segmentation parameter supervoxel_scal"):
        batch.segment_many([videos.folder], tmp_path / "out", client=local_client, supervoxel_scal=0.1)
    assert not (tmp_path / "out").exists()


def test_a_missing_file_is_reported_and_the_others_go_on(local_client, videos, reference, tmp_path):
    missing = tmp_path / "nothing.mp4"
    results = batch.segment_many([missing, videos.good[0]], tmp_path / "out", client=local_client)
    assert results[str(missing)]["status"] == "failed"
    assert "nothing.mp4" in results[str(missing)]["error"]
    assert results[str(videos.good[0])]["status"] == "done"


@pytest.fixture(scope="module")
def long_video(tmp_path_factory):
    path = tmp_path_factory.mktemp("long") / "long.mp4"
    write_video(path, frames=30, seed=7)
    return path


def test_a_long_video_is_a_task_a_window_and_equals_a_single_process_run(local_client, long_video, videos,
                                                                          tmp_path):
    out = tmp_path / "out"
    short = videos.good[0]  # 6 frames: one window, one task
    paths = [long_video, short, videos.corrupt]
    results = batch.segment_many(paths, out, client=local_client, window=12, overlap=4)
    assert [results[str(p)]["status"] for p in paths] == ["done", "done", "failed"]
    expected = {path: regionfuse.segment_video(regionfuse.read_video(str(path)), threads=1, window=12, overlap=4)
                for path in (long_video, short)}
    for path in (long_video, short):
        assert_same_hierarchy(regionfuse.load_hierarchy(str(out / f"{path.stem}.h5")), expected[path])
    record = json.loads((out / "long.json").read_text())
    assert [w["frames"] for w in record["windows"]] == [[0, 11], [8, 19], [16, 27], [24, 29]]
    assert all(w["seconds"] >= 0 and w["worker"] for w in record["windows"])
    assert (record["frames"], record["parameters"]["window"], record["parameters"]["overlap"]) == (30, 12, 4)
    assert record["counts"] == list(expected[long_video].counts)
    assert "windows" not in json.loads((out / "a.json").read_text())
    assert (out / "long.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert not (out / batch.PARTIAL).exists()
    # Finished: the rerun skips it; another overlap is another result.
    again = batch.segment_many([long_video], out, client=local_client, window=12, overlap=4)
    assert again[str(long_video)]["status"] == "skipped"
    other = batch.segment_many([long_video], out, client=local_client, window=12, overlap=2)
    assert other[str(long_video)]["status"] == "done"
    assert [w["frames"] for w in json.loads((out / "long.json").read_text())["windows"]] == \
        [[0, 11], [10, 21], [20, 29]]


def test_a_window_of_a_cut_video_fails_the_video(local_client, long_video, tmp_path):
    """A file that declares 30 frames (its index first) and holds half."""
    whole = tmp_path / "whole.mp4"
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", str(long_video), "-c", "copy", "-movflags",
                    "+faststart", str(whole)], check=True, timeout=STEP_SECONDS)
    cut = tmp_path / "cut.mp4"
    cut.write_bytes(whole.read_bytes()[: whole.stat().st_size // 2])
    out = tmp_path / "out"
    results = batch.segment_many([cut], out, client=local_client, window=12, overlap=4)
    result = results[str(cut)]
    assert result["status"] == "failed" and "ended early" in result["error"], result
    assert result["error"].startswith("frames "), result  # the window's
    assert sorted(p.name for p in out.iterdir()) == ["summary.json"]


def test_a_video_longer_than_a_worker_holds_is_cut_in_windows(local_client, long_video, videos, tmp_path,
                                                             monkeypatch):
    """With window 0, the window is the frames of 48 x 64 a worker's memory
    holds: a bytes-a-voxel figure that lets 20 frames fit."""
    limit = min(w["memory_limit"] for w in local_client.scheduler_info()["workers"].values())
    monkeypatch.setattr(batch, "BYTES_PER_VOXEL", int(batch.MEMORY_SHARE * limit / (20.5 * 48 * 64)))
    out = tmp_path / "out"
    results = batch.segment_many([long_video, videos.good[0]], out, client=local_client)
    assert {r["status"] for r in results.values()} == {"done"}
    overlap = regionfuse.default_parameters()["overlap"]
    expected = regionfuse.segment_video(regionfuse.read_video(str(long_video)), threads=1, window=20,
                                        overlap=overlap)
    assert_same_hierarchy(regionfuse.load_hierarchy(str(out / "long.h5")), expected)
    record = json.loads((out / "long.json").read_text())
    assert [w["frames"] for w in record["windows"]] == [[0, 19], [12, 29]]
    assert record["parameters"]["window"] == 20 and record["requested"]["window"] == 0
    assert "windows" not in json.loads((out / "a.json").read_text())  # 6 frames fit
    # The window came from the memory, not from the parameters: a rerun skips.
    again = batch.segment_many([long_video], out, client=local_client)
    assert again[str(long_video)]["status"] == "skipped"


def test_videos_of_one_name_in_two_folders_keep_apart(tmp_path):
    for folder in ("x", "y"):
        (tmp_path / folder).mkdir()
        (tmp_path / folder / "clip.mp4").write_bytes(b"")
    (tmp_path / "x" / "summary.mp4").write_bytes(b"")
    (tmp_path / "x" / "notes.txt").write_bytes(b"")
    found = batch.find_videos([tmp_path / "x", tmp_path / "y", tmp_path / "x" / "clip.mp4"])
    names = [video.name for video in found]
    assert len(found) == 3 and len(set(names)) == 3
    assert all(name.startswith(("clip-", "summary-")) for name in names)


def test_command_line_runs_a_local_cluster(videos, tmp_path):
    out = tmp_path / "out"
    run = subprocess.run(
        [sys.executable, "-m", "regionfuse.batch", str(videos.good[0]), str(videos.corrupt), "--out", str(out),
         "--workers", "2", "--levels", "4"],
        capture_output=True, text=True, timeout=STEP_SECONDS * 2)
    assert run.returncode == 1, run.stderr  # one video failed
    assert "dashboard: " in run.stdout
    assert "windows: a video longer than a worker's memory holds (" in run.stdout
    assert f"failed: {videos.corrupt}" in run.stderr
    record = json.loads((out / "a.json").read_text())
    assert record["parameters"]["levels"] == 4
    # Seven cores each for two workers on a machine of 15.
    assert record["parameters"]["threads"] == max(1, os.cpu_count() // 2)
    summary = json.loads((out / "summary.json").read_text())
    assert summary["count"] == {"done": 1, "skipped": 0, "failed": 1}

    usage = subprocess.run([sys.executable, "-m", "regionfuse.batch", str(videos.good[0]), "--out", str(out),
                            "--scheduler", "tcp://127.0.0.1:1", "--workers", "2"],
                           capture_output=True, text=True, timeout=STEP_SECONDS)
    assert usage.returncode == 2 and "--workers and --memory-limit" in usage.stderr


class DaskProcesses:
    """A dask scheduler and workers on 127.0.0.1 as processes of their own,
    on ports they choose; stopped however the test ends."""

    def __init__(self, folder):
        self.folder = folder
        self.scheduler_file = folder / "scheduler.json"
        self.processes = []

    def start(self, arguments, log):
        # A session of its own, so that a kill reaches the process alone.
        process = subprocess.Popen([sys.executable, "-m", "dask", *arguments], stdin=subprocess.DEVNULL,
                                   stdout=open(self.folder / log, "w"), stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def scheduler(self):
        self.start(["scheduler", "--host", "127.0.0.1", "--port", "0", "--dashboard-address", "127.0.0.1:0",
                    "--scheduler-file", str(self.scheduler_file), "--idle-timeout", "600s"], "scheduler.log")
        deadline = time.monotonic() + STEP_SECONDS
        while not self.scheduler_file.exists():
            assert time.monotonic() < deadline, (self.folder / "scheduler.log").read_text()
            time.sleep(0.1)

    def worker(self, index):
        return self.start(["worker", "--scheduler-file", str(self.scheduler_file), "--host", "127.0.0.1",
                           "--nthreads", "1", "--no-nanny", "--no-dashboard", "--memory-limit", "0",
                           "--death-timeout", "60", "--preload", str(HERE / "batch_hold_worker.py")],
                          f"worker{index}.log")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait(timeout=STEP_SECONDS)


@pytest.fixture
def dask_processes(tmp_path):
    processes = DaskProcesses(tmp_path)
    try:
        yield processes
    finally:
        processes.stop()


def kill_a_worker_inside_a_task(out, workers, killed):
    """Waits until one of `workers` has started a video (its attempt folder,
    named with its pid, exists), then kills that worker."""
    by_pid = {process.pid: process for process in workers}
    deadline = time.monotonic() + STEP_SECONDS
    while time.monotonic() < deadline and not killed:
        partial = out / batch.PARTIAL
        attempts = list(partial.iterdir()) if partial.is_dir() else []
        for attempt in attempts:
            pid = int(attempt.name.rsplit("-", 2)[1])
            if pid in by_pid:
                by_pid[pid].kill()
                killed.append((pid, attempt))
                return
        time.sleep(0.01)


# Windows of 4 frames cut the videos of 6 to 10 frames in two or three.
IN_WINDOWS = {"window": 4, "overlap": 1}


@pytest.fixture(scope="module")
def reference_in_windows(videos):
    """Each good video segmented in this process in the windows of IN_WINDOWS."""
    return {path: regionfuse.segment_video(regionfuse.read_video(str(path)), threads=1, **IN_WINDOWS)
            for path in videos.good}


# A worker killed in a video's task, or in a windowed video's stitch, whose
# windows it may hold: the scheduler runs again what died with it.
@pytest.mark.parametrize("windowed", [False, True], ids=["whole videos", "windows"])
def test_dask_workers_survive_one_killed_inside_a_task(dask_processes, videos, request, tmp_path, monkeypatch,
                                                       windowed):
    reference = request.getfixturevalue("reference_in_windows" if windowed else "reference")
    parameters = IN_WINDOWS if windowed else {}
    # Windows hold less: a windowed video holds its worker once a window
    # and once more for the stitch.
    monkeypatch.setenv("REGIONFUSE_TEST_HOLD_SECONDS", "0.3" if windowed else "1")
    dask_processes.scheduler()
    workers = [dask_processes.worker(index) for index in range(2)]
    out = tmp_path / "out"
    killed = []
    with Client(scheduler_file=str(dask_processes.scheduler_file), timeout=STEP_SECONDS) as client:
        client.wait_for_workers(2, timeout=STEP_SECONDS)
        killer = threading.Thread(target=kill_a_worker_inside_a_task, args=(out, workers, killed), daemon=True)
        killer.start()
        results = batch.segment_many([videos.folder], out, client=client, **parameters)
        killer.join(timeout=STEP_SECONDS)
        assert killed, "no worker was killed inside a task"
        pid, attempt = killed[0]
        assert len(client.scheduler_info()["workers"]) == 1
    assert_complete(out, videos, reference, results)
    # The video of the killed task was done again by the other worker.
    survivor = next(process.pid for process in workers if process.pid != pid)
    done_by = {json.loads((out / f"{videos.names[p]}.json").read_text())["worker"].rsplit(":", 1)[1]
               for p in videos.good}
    assert done_by <= {str(pid), str(survivor)}
    assert not attempt.exists()
    if windowed:
        record = json.loads((out / "e.json").read_text())  # 10 frames
        assert [w["frames"] for w in record["windows"]] == [[0, 3], [3, 6], [6, 9]]
        assert record["parameters"]["window"] == 4 and record["parameters"]["overlap"] == 1


def test_a_video_that_kills_its_worker_every_time_is_reported(videos, reference, tmp_path, monkeypatch):
    import dask

    monkeypatch.setenv("REGIONFUSE_TEST_HOLD_SECONDS", "0")
    deadly = tmp_path / "dies-here.mp4"
    shutil.copy(videos.good[0], deadly)
    out = tmp_path / "out"
    # Two deaths, then the scheduler gives the task up. A worker holds
    # only the video it runs, so the good videos never die with it.
    with dask.config.set({"distributed.scheduler.allowed-failures": 1}), \
            LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0",
                         preload=[str(HERE / "batch_hold_worker.py")]) as cluster, Client(cluster) as client:
        results = batch.segment_many([deadly, videos.good[0], videos.good[1]], out, client=client)
    assert results[str(deadly)]["status"] == "failed"
    assert results[str(deadly)]["error"].startswith("KilledWorker: the worker died each time")
    for path in videos.good[:2]:
        assert results[str(path)]["status"] == "done", results[str(path)]
        assert_same_hierarchy(regionfuse.load_hierarchy(str(out / f"{videos.names[path]}.h5")), reference[path])
    assert not (out / batch.PARTIAL).exists()
    assert not (out / "dies-here.json").exists()


# The command's own workers hold each segmentation (batch_hold_worker.py),
# so that the kill lands inside a video's task or a windowed video's stitch.
@pytest.mark.parametrize("windowed", [False, True], ids=["whole videos", "windows"])
def test_resume_after_the_whole_run_was_killed(local_client, tmp_path, windowed):
    """The command and its LocalCluster killed at once while a video is
    half done, as by a power cut; segment_many then finishes the rest."""
    clips = tmp_path / "clips"
    paths = [clips / f"long{i}.mp4" for i in range(3)]
    for seed, path in enumerate(paths):
        write_video(path, frames=10, seed=seed)
    parameters = IN_WINDOWS if windowed else {}
    out = tmp_path / "out"
    options = [f"--{name}={value}" for name, value in parameters.items()]
    hold = {"DASK_DISTRIBUTED__WORKER__PRELOAD": json.dumps([str(HERE / "batch_hold_worker.py")]),
            "REGIONFUSE_TEST_HOLD_SECONDS": "1"}
    run = subprocess.Popen([sys.executable, "-m", "regionfuse.batch", str(clips), "--out", str(out),
                            "--workers", "1", "--threads", "1", *options],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                           env={**os.environ, **hold})
    try:
        deadline = time.monotonic() + STEP_SECONDS
        while not (out / batch.PARTIAL).is_dir() or not any((out / batch.PARTIAL).iterdir()):
            assert run.poll() is None, "the run ended before a video was started"
            assert time.monotonic() < deadline, "no video was started"
            time.sleep(0.005)
    finally:
        os.killpg(run.pid, signal.SIGKILL)
        run.wait(timeout=STEP_SECONDS)
    cut = [p for p in paths if not (out / f"{p.stem}.json").exists()]
    assert cut, "every video was finished before the kill"

    results = batch.segment_many([clips], out, client=local_client, **parameters)
    assert {results[str(p)]["status"] for p in cut} == {"done"}
    assert {results[str(p)]["status"] for p in paths if p not in cut} <= {"skipped"}
    for path in paths:
        expected = regionfuse.segment_video(regionfuse.read_video(str(path)), threads=1, **parameters)
        assert_same_hierarchy(regionfuse.load_hierarchy(str(out / f"{path.stem}.h5")), expected)
        assert ("windows" in json.loads((out / f"{path.stem}.json").read_text())) == windowed
    assert not (out / batch.PARTIAL).exists()
    assert [p for p in out.iterdir() if p.name.endswith(".tmp")] == []


def test_command_line_runs_on_a_running_scheduler(dask_processes, videos, tmp_path, monkeypatch):
    monkeypatch.setenv("REGIONFUSE_TEST_HOLD_SECONDS", "0")
    dask_processes.scheduler()
    dask_processes.worker(0)
    address = json.loads(dask_processes.scheduler_file.read_text())["address"]
    with Client(address, timeout=STEP_SECONDS) as client:
        client.wait_for_workers(1, timeout=STEP_SECONDS)
    out = tmp_path / "out"
    run = subprocess.run([sys.executable, "-m", "regionfuse.batch", str(videos.good[0]), str(videos.good[1]),
                          "--out", str(out), "--scheduler", address, "--levels", "5"],
                         capture_output=True, text=True, timeout=STEP_SECONDS * 2)
    assert run.returncode == 0, run.stderr
    assert f"2 videos on the cluster at {address}: 1 workers" in run.stdout
    assert "dashboard: " in run.stdout
    # The test's worker has no memory limit.
    assert "windows: none (no worker has a memory limit)" in run.stdout
    for name in ("a", "b"):
        used = json.loads((out / f"{name}.json").read_text())["parameters"]
        # Each worker thread runs a task of its own: the library on one thread.
        assert used["threads"] == 1 and used["levels"] == 5

"""Many videos at once: each video one task on Dask distributed.

    python3 -m regionfuse.batch VIDEOS_OR_FOLDERS... --out DIR [--scheduler ADDRESS]
        [--workers N] [--memory-limit BYTES] [--max-frames N] [--width PX]
        [--supervoxel_scale 0.03 --regions 25 ...]

Without --scheduler the videos run on a LocalCluster of this machine's
cores; with it, on the workers of an existing `dask-scheduler`. From Python,
`segment_many(paths, out, client=None, **parameters)` does the same and
returns a dict from each video's path to its result or error.

For each video, DIR receives NAME.h5 (the hierarchy, `load_hierarchy`),
NAME.png (the summary picture) and NAME.json (counts, stage times, the
parameters used), and DIR/summary.json lists every video of the last run.
Each file appears whole, under its final name, through os.replace from a
folder of its own attempt in DIR/.partial. NAME.json is written last: a
video is finished when its JSON and its hierarchy are both there and agree,
and a rerun skips exactly those.

A video is one task. A video longer than the `window` parameter, or, with
`window` 0, longer than a worker's memory holds (a window of frames
derived from the smallest worker memory limit), becomes one task for each
window of regionfuse.plan_windows and then a task that joins them with
regionfuse.stitch_windows and writes the video's files: the result is
segment_video(frames, window=..., overlap=...) of the whole video. Only that
last task writes; a window's hierarchy is a task's result in the cluster's
memory, never a file in DIR, so a run cut off in a video's windows leaves
the video unfinished, and its rerun segments every window again.
"""

import argparse
import hashlib
import json
import os
import pathlib
import shutil
import socket
import sys
import time
import uuid

import regionfuse

VIDEO_SUFFIXES = frozenset(
    ".avi .mp4 .m4v .mov .mkv .webm .mpg .mpeg .ogv .wmv .flv .ts .mts .3gp .y4m".split())
SUMMARY = "summary.json"
PARTIAL = ".partial"
# threads never changes the labels, so a rerun with another count still skips.
PARAMETERS_NOT_COMPARED = frozenset({"threads"})
# A video that fails to read or segment fails the same way again; writing
# its results (a full disk, a network file system) may not.
DEFAULT_RETRIES = 2
# What the segmentation of one window may take per voxel (frames, features,
# supervoxels, graph and levels at the peak): make bench-batch measures
# about 225 bytes above an idle worker at 320x240 on one thread; with room.
BYTES_PER_VOXEL = 360
# The share of a worker's memory limit a window's run may take: Dask pauses
# a worker at 80 % and ends it at 95 %, and the worker itself takes ~100 MB.
MEMORY_SHARE = 0.8


class Video:
    """One input: the path as given (the key of the results), the file, and
    the name of its outputs in DIR."""

    def __init__(self, key, path, name):
        self.key = key
        self.path = path
        self.name = name

    def outputs(self, out):
        return {kind: out / f"{self.name}{suffix}"
                for kind, suffix in (("hierarchy", ".h5"), ("picture", ".png"), ("json", ".json"))}


def find_videos(paths):
    """The videos of `paths`: files as given, and in folders (recursively)
    every file with a video suffix, in sorted order. A folder's videos are
    named by their path inside it, so DIR mirrors its subfolders; names
    that would clash get a suffix from their file's full path."""
    found = []
    seen = set()
    for given in paths:
        given_path = pathlib.Path(given)
        if given_path.is_dir():
            inside = sorted(p for p in given_path.rglob("*")
                            if p.suffix.lower() in VIDEO_SUFFIXES and p.is_file()
                            and not any(part.startswith(".") for part in p.relative_to(given_path).parts))
            entries = [(str(p), p, p.relative_to(given_path).with_suffix("").as_posix()) for p in inside]
        else:
            # A missing file stays in the list: its result says so.
            entries = [(str(given), given_path, given_path.stem)]
        for key, path, name in entries:
            resolved = path.resolve()
            if resolved in seen:
                continue
            seen.add(resolved)
            found.append(Video(key, resolved, name))
    by_name = {}
    for video in found:
        by_name.setdefault(video.name.lower(), []).append(video)
    for name, videos in by_name.items():
        if len(videos) > 1 or name == pathlib.Path(SUMMARY).stem or name.startswith("."):
            for video in videos:
                video.name += "-" + hashlib.sha1(str(video.path).encode()).hexdigest()[:8]
    return found


def parameters_used(parameters):
    """Every parameter as the run uses it: the defaults with the given ones."""
    defaults = regionfuse.default_parameters()
    unknown = sorted(set(parameters) - set(defaults))
    if unknown:
        raise ValueError(f"unknown segmentation parameter {unknown[0]}: "
                         f"known are {', '.join(sorted(defaults))}")
    return {**defaults, **parameters}


def _source_stamp(path):
    stat = os.stat(path)
    return {"source": str(path), "source_bytes": stat.st_size, "source_mtime": int(stat.st_mtime)}


def finished_record(video, out, parameters, reading):
    """The JSON of a finished video, or None when the video has to be done:
    no JSON or one that does not parse, no hierarchy or picture, a
    hierarchy whose size or time is not the one recorded (cut off, or
    written by another run), another source file, or other parameters."""
    outputs = video.outputs(out)
    try:
        record = json.loads(outputs["json"].read_text())
        stat = os.stat(outputs["hierarchy"])
        if (record["hierarchy"] != outputs["hierarchy"].name or record["picture"] != outputs["picture"].name
                or stat.st_size != record["hierarchy_bytes"] or int(stat.st_mtime) != record["hierarchy_mtime"]
                or not outputs["picture"].is_file()):
            return None
        stamp = _source_stamp(video.path)
        if any(record[k] != v for k, v in stamp.items()) or record["reading"] != reading:
            return None
        # As asked, not as used: a window derived from the workers' memory
        # is not a parameter of the run.
        requested = record["requested"]
        if any(requested.get(k) != v for k, v in parameters.items() if k not in PARAMETERS_NOT_COMPARED):
            return None
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        return None
    return record


def _attempt_prefix(name):
    # A hash, so that one video's attempts never match another's by prefix.
    return hashlib.sha1(name.encode()).hexdigest()[:16] + "-"


def _remove_attempts(out, name):
    """Removes what attempts of `name` left behind, once none can still be
    running: Dask runs a task at least once, not exactly once, so a task
    never removes another's folder."""
    partial = out / PARTIAL
    if not partial.is_dir():
        return
    for attempt in partial.glob(_attempt_prefix(name) + "*"):
        shutil.rmtree(attempt, ignore_errors=True)


def _write_json(path, record):
    temporary = path.with_name(f".{path.name}.{uuid.uuid4().hex}.tmp")
    try:
        temporary.write_text(json.dumps(record, indent=1, default=_plain) + "\n")
        os.replace(temporary, path)
    finally:
        temporary.unlink(missing_ok=True)


def _plain(value):
    """NumPy scalars and arrays as JSON numbers and lists."""
    if hasattr(value, "tolist"):
        return value.tolist()
    raise TypeError(f"{type(value).__name__} is not JSON")


def voxel_budget(client):
    """Voxels a window may hold on the workers of `client`: a share of the
    smallest memory limit, over BYTES_PER_VOXEL; None when no worker has a
    limit (or none has joined yet)."""
    limits = [w.get("memory_limit") or 0 for w in client.scheduler_info()["workers"].values()]
    limits = [limit for limit in limits if limit > 0]
    if not limits:
        return None
    return int(MEMORY_SHARE * min(limits) / BYTES_PER_VOXEL)


def window_for(frames, height, width, parameters, budget):
    """The window of a video of `frames` frames of height x width: the
    `window` parameter, or with window 0 the frames `budget` voxels hold
    (at least 2 x overlap + 1); None when the video is one window."""
    defaults = regionfuse.default_parameters()
    window = parameters.get("window", defaults["window"])
    if window == 0 and budget:
        overlap = parameters.get("overlap", defaults["overlap"])
        window = max(2 * overlap + 1, budget // (height * width))
    return window if 0 < window < frames else None


def segment_one(source, out, name, parameters, reading, budget=None):
    """One video, on a worker: read, segment, write the hierarchy, the
    picture and the JSON. A video that cannot be read or segmented returns
    its error; a failure to write raises, so that the scheduler retries.

    A video longer than its window (window_for) is not segmented here: the
    result {"status": "windowed", "frames", "window", "overlap"} asks the
    runner for a segment_window task per window and a stitch_one task."""
    source, out = pathlib.Path(source), pathlib.Path(out)
    video = Video(str(source), source, name)
    # The scheduler runs a task again when the worker that held its result
    # dies: what that first run finished stays.
    record = finished_record(video, out, parameters_used(parameters), reading)
    if record is not None:
        return record
    started = time.time()
    if parameters.get("window") or budget:
        try:
            with regionfuse.WindowReader(str(source), **reading) as reader:
                frames, height, width = reader.frames, reader.height, reader.width
        except Exception as error:  # the video's own fault: no retry
            return _failed(name, error, started)
        window = window_for(frames, height, width, parameters, budget)
        if window is not None:
            overlap = parameters.get("overlap", regionfuse.default_parameters()["overlap"])
            return {"status": "windowed", "name": name, "frames": frames, "window": window, "overlap": overlap}
    with _Attempt(out, video) as attempt:
        try:
            frames = regionfuse.read_video(str(source), **reading)
            hierarchy = regionfuse.segment_video(frames, **parameters)
        except Exception as error:  # the video's own fault: no retry
            return _failed(name, error, started)
        return attempt.write(frames, hierarchy, parameters, reading, started, {})


def segment_window(source, reading, start, stop, parameters):
    """One window of a long video, on a worker: frames start to stop - 1
    segmented with `parameters` (the window and overlap of the plan).
    Returns {"status": "window", "hierarchy": ...} or the error; writes
    nothing."""
    started = time.time()
    try:
        with regionfuse.WindowReader(str(source), **reading) as reader:
            frames = reader(start, stop)
        hierarchy = regionfuse.segment_video(frames, **parameters)
    except Exception as error:  # the video's own fault: no retry
        return {"status": "failed", "error": f"frames {start} to {stop - 1}: {type(error).__name__}: {error}"}
    return {"status": "window", "hierarchy": hierarchy, "frames": [start, stop - 1],
            "worker": f"{socket.gethostname()}:{os.getpid()}", "seconds": time.time() - started}


def stitch_one(source, out, name, parameters, reading, frames, window, overlap, windows):
    """The windows of one video (segment_window's results, in order) joined
    into its hierarchy, on a worker, and its files written as segment_one
    writes them. A failed window fails the video."""
    source, out = pathlib.Path(source), pathlib.Path(out)
    video = Video(str(source), source, name)
    record = finished_record(video, out, parameters_used(parameters), reading)
    if record is not None:
        return record
    started = time.time()
    with _Attempt(out, video) as attempt:
        failed = next((w for w in windows if w["status"] == "failed"), None)
        if failed is not None:
            return {**failed, "name": name, "seconds": time.time() - started}
        try:
            hierarchy = regionfuse.stitch_windows([w["hierarchy"] for w in windows], frames=frames,
                                                  window=window, overlap=overlap)
            # Every frame for the picture: 3 bytes a voxel, less than the
            # hierarchy's own 4.
            with regionfuse.WindowReader(str(source), **reading) as reader:
                video_frames = reader(0, frames)
        except Exception as error:  # the video's own fault: no retry
            return _failed(name, error, started)
        windows_done = [{key: w[key] for key in ("frames", "worker", "seconds")} for w in windows]
        return attempt.write(video_frames, hierarchy, parameters, reading, started, {"windows": windows_done})


def _failed(name, error, started):
    return {"status": "failed", "name": name, "error": f"{type(error).__name__}: {error}",
            "seconds": time.time() - started}


class _Attempt:
    """A folder of one attempt at a video's files in DIR/.partial, removed
    when done; entered, it removes what is there of the video's files: the
    JSON first, so that a cut-off anywhere after leaves the video
    unfinished."""

    def __init__(self, out, video):
        self.out = out
        self.video = video
        self.outputs = video.outputs(out)
        self.folder = out / PARTIAL / (f"{_attempt_prefix(video.name)}{socket.gethostname()}-{os.getpid()}-"
                                       f"{uuid.uuid4().hex[:8]}")

    def __enter__(self):
        self.folder.mkdir(parents=True)
        for kind in ("json", "hierarchy", "picture"):
            self.outputs[kind].unlink(missing_ok=True)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.folder, ignore_errors=True)

    def write(self, frames, hierarchy, parameters, reading, started, extra):
        """The hierarchy and the picture renamed into place, then the JSON."""
        from regionfuse import pictures

        outputs = self.outputs
        outputs["hierarchy"].parent.mkdir(parents=True, exist_ok=True)
        hierarchy.save(str(self.folder / "hierarchy.h5"))
        pictures.summary_picture(frames, hierarchy, self.folder / "picture.png")
        os.replace(self.folder / "hierarchy.h5", outputs["hierarchy"])
        os.replace(self.folder / "picture.png", outputs["picture"])
        stat = os.stat(outputs["hierarchy"])
        record = {
            "status": "done",
            "name": self.video.name,
            **_source_stamp(self.video.path),
            "reading": reading,
            "frames": int(frames.shape[0]), "height": int(frames.shape[1]), "width": int(frames.shape[2]),
            "levels": int(hierarchy.levels),
            "counts": [int(c) for c in hierarchy.counts],
            "times": [[str(stage), float(seconds)] for stage, seconds in _pairs(hierarchy.times)],
            "parameters": dict(hierarchy.parameters),
            "requested": parameters_used(parameters),
            **extra,
            "hierarchy": outputs["hierarchy"].name,
            "hierarchy_bytes": stat.st_size,
            "hierarchy_mtime": int(stat.st_mtime),
            "picture": outputs["picture"].name,
            "worker": f"{socket.gethostname()}:{os.getpid()}",
            "seconds": time.time() - started,
        }
        _write_json(outputs["json"], record)
        return record


def _pairs(times):
    """(stage, seconds) pairs from a list of them or a dict."""
    return times.items() if hasattr(times, "items") else times


def _worker_check():
    """Run on each worker before any task: can it segment and draw? The
    imports also take their first-time cost out of the first task."""
    import regionfuse as library
    from regionfuse import pictures  # noqa: F401  (matplotlib)
    for name in ("segment_video", "plan_windows", "stitch_windows"):
        if not hasattr(library, name):
            raise ImportError(f"{library.__file__} has no {name}")
    return os.cpu_count()


def local_cluster(workers=None, memory_limit=None):
    """A LocalCluster of `workers` processes (default: every core) of one
    thread each, so that a task is one video on one core. The dashboard
    only where Bokeh is installed."""
    import importlib.util

    from distributed import LocalCluster

    workers = workers or os.cpu_count()
    # Without Bokeh the scheduler still serves a page saying so: on a free
    # port, so that two runs do not fight over 8787.
    dashboard = ":8787" if importlib.util.find_spec("bokeh") else ":0"
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                        memory_limit=memory_limit if memory_limit is not None else "auto",
                        dashboard_address=dashboard)


def dashboard_line(client):
    """Where the dashboard is, or why there is none."""
    def bokeh_on_scheduler():
        import importlib.util
        return importlib.util.find_spec("bokeh") is not None

    try:
        has_bokeh = client.run_on_scheduler(bokeh_on_scheduler)
        port = client.scheduler_info().get("services", {}).get("dashboard")
    except Exception as error:  # a scheduler that cannot answer this still runs tasks
        return f"dashboard: unknown ({type(error).__name__}: {error})"
    if not has_bokeh:
        return "dashboard: off (the scheduler has no Bokeh; Debian 12 has no python3-bokeh)"
    if not port:
        return "dashboard: off (the scheduler started without one)"
    return f"dashboard: {client.dashboard_link}"


def windows_line(parameters, budget):
    """Which videos go one task a window."""
    window = parameters.get("window", 0)
    overlap = parameters.get("overlap", regionfuse.default_parameters()["overlap"])
    if window:
        return f"windows: a video longer than {window} frames goes one task a window (overlap {overlap})"
    if budget:
        return (f"windows: a video longer than a worker's memory holds ({budget} voxels, {budget // (320 * 240)} "
                f"frames at 320x240) goes one task a window (overlap {overlap})")
    return "windows: none (no worker has a memory limit): every video is one task"


def default_threads(client, owns_cluster):
    """The library's threads for each task: the cores of one worker's share.
    On this machine's LocalCluster of one-thread workers that is
    cores // workers; on another cluster, 1, since each of its worker
    threads already runs a task of its own."""
    if not owns_cluster:
        return 1
    workers = len(client.scheduler_info()["workers"]) or 1
    return max(1, (os.cpu_count() or 1) // workers)


def segment_many(paths, out, client=None, *, retries=DEFAULT_RETRIES, progress=False,
                 max_frames=None, width=None, workers=None, memory_limit=None, **parameters):
    """Segments every video of `paths` (files, or folders searched for
    videos) into the folder `out`, each video one task of `client` (a
    distributed.Client; None starts a LocalCluster of `workers` one-thread
    processes, every core by default, each with `memory_limit` bytes).

    `parameters` are the segmentation's (`regionfuse.default_parameters()`);
    `threads` is 1 per task unless given, or the cores a worker has to
    itself on a LocalCluster of fewer workers than cores. `max_frames` and
    `width` are `read_video`'s. A video longer than `window` frames, or with
    window 0 (the default) longer than the smallest worker memory limit
    holds, is segmented one task per window and joined by a last task, as
    segment_video(window=..., overlap=...) joins them; its NAME.json lists
    the windows. Finished videos are skipped; a failing one
    is reported and the others go on; a task whose worker dies runs again
    elsewhere, and one that raises while writing runs again up to `retries`
    times.

    Returns {path as given: result}, each result a dict with "status"
    ("done", "skipped" or "failed"), "name", and the contents of NAME.json
    or "error". DIR/summary.json holds the same.
    """
    from distributed import Client, KilledWorker, as_completed

    out = pathlib.Path(out).resolve()
    parameters_used(parameters)  # an unknown name stops the run before any work
    out.mkdir(parents=True, exist_ok=True)
    reading = {"max_frames": max_frames, "width": width}
    videos = find_videos(paths)

    owns_cluster = client is None
    cluster = None
    if owns_cluster:
        cluster = local_cluster(workers, memory_limit)
        client = Client(cluster)
    try:
        client.run(_worker_check)
        if "threads" not in parameters:
            parameters = {**parameters, "threads": default_threads(client, owns_cluster)}
        used = parameters_used(parameters)
        results = {}
        todo = []
        for video in videos:
            record = finished_record(video, out, used, reading)
            if record is None:
                todo.append(video)
            else:
                results[video.key] = {**record, "status": "skipped"}
        summary = {"out": str(out), "started": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
                   "parameters": parameters, "reading": reading, "videos": results}

        # Videos go out as workers free up, never more at once than the
        # cluster has threads: a video waits here, not queued behind a long
        # one on a busy worker, and dies with no worker but its own. A
        # windowed video's windows count, its stitch (waiting for them) not.
        budget = voxel_budget(client)
        waiting = list(todo)
        futures = {}  # future: (video, "video", "window" or "stitch")
        completed = as_completed()

        def submit(function, *arguments, key):
            future = client.submit(function, *arguments, key=f"{key} {uuid.uuid4().hex[:8]}", retries=retries,
                                   pure=False)
            completed.add(future)
            return future

        def submit_while_free():
            busy = sum(kind != "stitch" for _, kind in futures.values())
            free = max(1, sum(client.nthreads().values())) - busy
            while waiting and free > 0:
                video = waiting.pop(0)
                future = submit(segment_one, str(video.path), str(out), video.name, parameters, reading, budget,
                                key=f"segment {video.name}")
                futures[future] = (video, "video")
                free -= 1

        def submit_windows(video, planned):
            window, overlap, spans = regionfuse.plan_windows(planned["frames"], planned["window"],
                                                             planned["overlap"])
            in_windows = {**parameters, "window": window, "overlap": overlap}
            windows = []
            for k, (read, _) in enumerate(spans):
                future = submit(segment_window, str(video.path), reading, read.start, read.stop, in_windows,
                                key=f"window {k + 1}/{len(spans)} {video.name}")
                futures[future] = (video, "window")
                windows.append(future)
            future = submit(stitch_one, str(video.path), str(out), video.name, parameters, reading,
                            planned["frames"], window, overlap, windows, key=f"stitch {video.name}")
            futures[future] = (video, "stitch")

        bar = _progress_bar(len(videos), len(videos) - len(todo)) if progress else None
        failed = 0
        try:
            _write_summary(out, summary, videos, results)
            submit_while_free()
            for future in completed:
                video, kind = futures.pop(future)
                if kind == "window":
                    # Its stitch holds it (and the scheduler runs it again
                    # should the worker holding it die); its error, if any,
                    # comes with the stitch.
                    future.release()
                    submit_while_free()
                    continue
                try:
                    result = future.result()
                except KilledWorker as error:
                    result = {"status": "failed", "name": video.name,
                              "error": f"KilledWorker: the worker died each time it segmented this video (its "
                                       f"memory limit? the workers' logs say): {error}"}
                except Exception as error:  # writing failed on every retry
                    result = {"status": "failed", "name": video.name,
                              "error": f"{type(error).__name__}: {error}"}
                # Released, so that the scheduler does not run it again
                # should the worker holding the result die.
                future.release()
                if result["status"] == "windowed":
                    submit_windows(video, result)
                    submit_while_free()
                    continue
                results[video.key] = result
                failed += result["status"] == "failed"
                _write_summary(out, summary, videos, results)
                if bar is not None:
                    bar.set_postfix(failed=failed, refresh=False)
                    bar.update(1)
                submit_while_free()
        except BaseException:
            client.cancel(list(futures))
            raise
        finally:
            if bar is not None:
                bar.close()
            # Attempts whose workers died, of this run or an earlier one.
            for video in videos:
                _remove_attempts(out, video.name)
            try:
                (out / PARTIAL).rmdir()
            except OSError:
                pass
        summary["finished"] = time.strftime("%Y-%m-%dT%H:%M:%S%z")
        _write_summary(out, summary, videos, results)
        return {video.key: results[video.key] for video in videos}
    finally:
        if owns_cluster:
            client.close()
            cluster.close()


def _write_summary(out, summary, videos, results):
    ordered = {video.key: results[video.key] for video in videos if video.key in results}
    statuses = [r["status"] for r in ordered.values()]
    summary = {**summary, "videos": ordered,
               "count": {s: statuses.count(s) for s in ("done", "skipped", "failed")},
               "pending": len(videos) - len(ordered)}
    _write_json(out / SUMMARY, summary)


def _progress_bar(total, initial):
    from tqdm import tqdm
    return tqdm(total=total, initial=initial, unit="video", desc="videos", dynamic_ncols=True)


def _number(text):
    """A parameter's value from the command line: whole numbers as int."""
    try:
        return int(text)
    except ValueError:
        return float(text)


def _bytes(text):
    from dask.utils import parse_bytes
    try:
        return parse_bytes(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number of bytes: {text}") from None


def _argument_parser():
    parser = argparse.ArgumentParser(
        prog="python3 -m regionfuse.batch",
        description="Segments many videos, each one task on Dask distributed; writes NAME.h5, NAME.png and "
                    "NAME.json per video and summary.json into --out. A rerun skips finished videos.")
    parser.add_argument("paths", nargs="+", metavar="VIDEOS_OR_FOLDERS",
                        help="video files, or folders searched (recursively) for video files")
    parser.add_argument("--out", required=True, metavar="DIR", help="output folder")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running dask-scheduler (tcp://host:8786); default: a LocalCluster on this machine")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="LocalCluster worker processes (default: every core, one thread each)")
    parser.add_argument("--memory-limit", type=_bytes, metavar="BYTES",
                        help="LocalCluster memory per worker, as 4000000000 or 4GB "
                             "(default: the machine's memory shared out)")
    parser.add_argument("--max-frames", type=int, metavar="N", help="read at most N frames of each video")
    parser.add_argument("--width", type=int, metavar="PX", help="scale each video to this width as it is read")
    parser.add_argument("--retries", type=int, default=DEFAULT_RETRIES, metavar="N",
                        help=f"runs again of a task that fails to write its results (default {DEFAULT_RETRIES})")
    group = parser.add_argument_group("segmentation parameters (regionfuse.default_parameters())")
    for name, default in regionfuse.default_parameters().items():
        spellings = sorted({f"--{name}", f"--{name.replace('_', '-')}"})
        meaning = f"default {default}"
        if name == "threads":
            meaning = ("default 1 a task, or cores // workers on a LocalCluster of fewer workers than cores "
                       "(the library's own default, 0, is every core)")
        group.add_argument(*spellings, dest=f"parameter:{name}", type=_number, metavar="VALUE", help=meaning)
    return parser


def main(argv=None):
    parser = _argument_parser()
    arguments = parser.parse_args(argv)
    if arguments.scheduler and (arguments.workers is not None or arguments.memory_limit is not None):
        parser.error("--workers and --memory-limit size the LocalCluster; with --scheduler give them to dask-worker")
    parameters = {key.split(":", 1)[1]: value for key, value in vars(arguments).items()
                  if key.startswith("parameter:") and value is not None}
    videos = find_videos(arguments.paths)
    if not videos:
        parser.error("no videos found in " + " ".join(arguments.paths))
    try:
        parameters_used(parameters)
    except ValueError as error:
        parser.error(str(error))

    from distributed import Client

    cluster = None
    if arguments.scheduler:
        client = Client(arguments.scheduler)
        where = f"the cluster at {arguments.scheduler}"
    else:
        cluster = local_cluster(arguments.workers, arguments.memory_limit)
        client = Client(cluster)
        where = "a LocalCluster on this machine"
    try:
        workers = client.scheduler_info()["workers"]
        slots = sum(w.get("nthreads", 1) for w in workers.values())
        threads = parameters.get("threads", default_threads(client, cluster is not None))
        print(f"{len(videos)} videos on {where}: {len(workers)} workers, {slots} tasks at a time, "
              f"library threads {threads} a task", flush=True)
        if not workers:
            print("no workers yet: the videos wait for the first to join", flush=True)
        print(dashboard_line(client), flush=True)
        print(windows_line(parameters, voxel_budget(client)), flush=True)
        started = time.time()
        results = segment_many(arguments.paths, arguments.out, client, retries=arguments.retries, progress=True,
                               max_frames=arguments.max_frames, width=arguments.width,
                               **{**parameters, "threads": threads})
    except KeyboardInterrupt:
        print(f"interrupted: the same command again finishes the videos not yet done "
              f"({pathlib.Path(arguments.out) / SUMMARY} lists those done)", file=sys.stderr)
        return 130
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    statuses = [r["status"] for r in results.values()]
    print(f"{statuses.count('done')} done, {statuses.count('skipped')} already finished, "
          f"{statuses.count('failed')} failed in {time.time() - started:.1f} s: "
          f"{pathlib.Path(arguments.out) / SUMMARY}")
    for key, result in results.items():
        if result["status"] == "failed":
            print(f"failed: {key}: {result['error']}", file=sys.stderr)
    return 1 if "failed" in statuses else 0


if __name__ == "__main__":
    sys.exit(main())

"""make bench-batch: frames a second of regionfuse.batch over many videos on
this machine's cores, against one process of the same library, in one run
(figures, not a test).

Generates VIDEOS clips of FRAMES frames at 320x240 (8 to 16, by default as
many as the machine has cores, so that every worker has one), then:
  1. in a process of its own, segments two of them on one thread, and one on
     every core, and times a whole task (read, segment, save, picture) on
     one thread: the one-process figures and that process's peak memory;
  2. segments all of them with segment_many on a LocalCluster of one-thread
     workers: the aggregate rate, and each worker's peak memory.
  3. the one-thread rate once more, so that a change in the machine's load
     during the run shows; the load average is printed beside each figure.
The goal is an aggregate of at least 0.8 x cores x the one-thread rate (the
mean of the two).
"""

import argparse
import json
import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

import numpy as np


def write_clip(path, frames, height, width, seed):
    """Discs of several colours crossing a shaded background, with noise."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    background = np.stack([x * 200 // width + 30, y * 150 // height + 50, np.full_like(x, 90 + 10 * (seed % 8))],
                          axis=-1)
    discs = [(rng.uniform(0, width), rng.uniform(0, height), rng.uniform(-3, 3), rng.uniform(-2, 2),
              rng.uniform(height / 12, height / 5), rng.integers(0, 256, 3)) for _ in range(5)]
    video = np.empty((frames, height, width, 3), dtype=np.uint8)
    for t in range(frames):
        image = background.copy()
        for cx, cy, vx, vy, radius, colour in discs:
            image[(x - (cx + vx * t) % width) ** 2 + (y - (cy + vy * t) % height) ** 2 < radius ** 2] = colour
        image = image + rng.normal(0, 4, image.shape)
        video[t] = np.clip(image, 0, 255).astype(np.uint8)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-s", f"{width}x{height}", "-r", "25", "-i", "-", "-c:v", "mpeg4", "-q:v", "2",
                    "-pix_fmt", "yuv420p", str(path)], input=video.tobytes(), check=True)


def one_process(paths, out):
    """Run in a child process: the one-process figures as JSON on stdout."""
    import regionfuse
    from regionfuse import batch

    figures = {}
    frames_read = [regionfuse.read_video(str(p)) for p in paths[:2]]
    regionfuse.segment_video(frames_read[0][:4], threads=1)  # first-call costs out of the figures
    started = time.perf_counter()
    for frames in frames_read:
        regionfuse.segment_video(frames, threads=1)
    figures["one_thread_fps"] = sum(len(f) for f in frames_read) / (time.perf_counter() - started)
    started = time.perf_counter()
    regionfuse.segment_video(frames_read[0], threads=0)
    figures["all_threads_fps"] = len(frames_read[0]) / (time.perf_counter() - started)
    started = time.perf_counter()
    record = batch.segment_one(str(paths[0]), str(out), "one-process", {"threads": 1},
                               {"max_frames": None, "width": None})
    figures["one_task_fps"] = record["frames"] / (time.perf_counter() - started)
    figures["stage_seconds"] = record["times"]
    figures["peak_rss"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print(json.dumps(figures))


def worker_rss():
    import psutil
    return psutil.Process().memory_info().rss


def worker_cpu_seconds():
    import psutil
    times = psutil.Process().cpu_times()
    return times.user + times.system + times.children_user + times.children_system


def worker_peak_rss():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def load():
    one, five, _ = os.getloadavg()
    return f"load average {one:.1f} (5 min {five:.1f})"


def megabytes(n):
    return f"{n / 2**20:.0f} MB"


def main():
    cores = os.cpu_count() or 1
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--videos", type=int, default=min(16, max(8, cores)))
    parser.add_argument("--frames", type=int, default=40)
    parser.add_argument("--width", type=int, default=320)
    parser.add_argument("--height", type=int, default=240)
    parser.add_argument("--workers", type=int, default=None, help="default: min(cores, videos)")
    parser.add_argument("--one-process", nargs="+", help=argparse.SUPPRESS)
    parser.add_argument("--out", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.one_process:
        one_process([pathlib.Path(p) for p in arguments.one_process], pathlib.Path(arguments.out))
        return 0

    from distributed import Client

    from regionfuse import batch

    workers = arguments.workers or min(cores, arguments.videos)
    with tempfile.TemporaryDirectory(prefix="regionfuse-bench-batch-") as folder:
        folder = pathlib.Path(folder)
        clips = folder / "clips"
        clips.mkdir()
        paths = [clips / f"clip{i:02d}.mp4" for i in range(arguments.videos)]
        for seed, path in enumerate(paths):
            write_clip(path, arguments.frames, arguments.height, arguments.width, seed)
        voxels = arguments.frames * arguments.height * arguments.width
        print(f"{cores} cores; {arguments.videos} videos of {arguments.frames} frames at "
              f"{arguments.width}x{arguments.height}", flush=True)

        def one_process_figures(run):
            child = subprocess.run([sys.executable, __file__, "--one-process", *map(str, paths[:2]),
                                    "--out", str(folder / f"one{run}")], capture_output=True, text=True)
            if child.returncode != 0:
                sys.stderr.write(child.stderr)
                return None
            return json.loads(child.stdout.strip().splitlines()[-1])

        print(f"before: {load()}", flush=True)
        single = one_process_figures(1)
        if single is None:
            return 1
        print(f"one process, one thread:      {single['one_thread_fps']:7.1f} frames/s (segment_video; {load()})")
        print(f"one process, every core:      {single['all_threads_fps']:7.1f} frames/s (segment_video, threads=0)")
        print(f"one task, one thread:         {single['one_task_fps']:7.1f} frames/s "
              f"(read, segment, save, picture)")
        print("  stages: " + ", ".join(f"{stage} {seconds:.2f} s" for stage, seconds in single["stage_seconds"]))
        print(f"  peak memory of that process: {megabytes(single['peak_rss'])}", flush=True)

        started = time.perf_counter()
        cluster = batch.local_cluster(workers)
        with cluster, Client(cluster) as client:
            client.run(batch._worker_check)
            idle = client.run(worker_rss)
            print(f"LocalCluster of {workers} one-thread workers up in {time.perf_counter() - started:.1f} s",
                  flush=True)
            started = time.perf_counter()
            budget = batch.voxel_budget(client)
            cpu_before = client.run(worker_cpu_seconds)
            results = batch.segment_many(paths, folder / "out", client, threads=1)
            seconds = time.perf_counter() - started
            batch_load = load()
            cpu_after = client.run(worker_cpu_seconds)
            peaks = client.run(worker_peak_rss)
        failed = {k: r["error"] for k, r in results.items() if r["status"] == "failed"}
        if failed:
            print(f"failed: {failed}")
            return 1
        aggregate = arguments.videos * arguments.frames / seconds
        windowed = sum("windows" in r for r in results.values())
        print(f"batch, {workers} workers:           {aggregate:7.1f} frames/s over {arguments.videos} videos "
              f"in {seconds:.1f} s ({batch_load} at its end)")
        cpu = sum(cpu_after[w] - cpu_before[w] for w in cpu_after)
        print(f"  the workers ran on {cpu / seconds:.1f} cores on average over the run "
              f"(CPU seconds over wall seconds; what they did not get went to other processes or idle time)")
        if windowed:
            print(f"  {windowed} videos cut in windows (a worker's memory holds "
                  f"{budget // (arguments.width * arguments.height)} frames): more frames segmented than counted")
        after = one_process_figures(2)
        if after is None:
            return 1
        print(f"one process, one thread, after: {after['one_thread_fps']:5.1f} frames/s ({load()})")
        one_thread = (single["one_thread_fps"] + after["one_thread_fps"]) / 2
        goal = 0.8 * cores * one_thread
        print(f"  = {aggregate / one_thread:.1f} x the one-thread rate (mean {one_thread:.1f}) on {cores} cores; "
              f"goal 0.8 x {cores} x {one_thread:.1f} = {goal:.1f} frames/s: "
              f"{'met' if aggregate >= goal else 'NOT met'}")
        print(f"  = {aggregate / (workers * single['one_task_fps']):.2f} x {workers} workers x the one-task rate "
              f"(the share of the workers' time spent in tasks)")
        if workers < cores:
            print(f"  ({workers} workers for {cores} cores: give --videos {cores} or more to use every core)")
        task_seconds = [r["seconds"] for r in results.values()]
        print(f"  a task took {np.median(task_seconds):.2f} s (median; {min(task_seconds):.2f} to "
              f"{max(task_seconds):.2f}) against {arguments.frames / single['one_task_fps']:.2f} s alone")
        peak = sorted(peaks.values())
        idle_median = float(np.median(list(idle.values())))
        print(f"  peak memory per worker: {megabytes(peak[0])} to {megabytes(peak[-1])} "
              f"(median {megabytes(np.median(peak))}; {megabytes(idle_median)} idle), "
              f"{(np.median(peak) - idle_median) / voxels:.0f} bytes a voxel of one video above idle")
    return 0


if __name__ == "__main__":
    sys.exit(main())

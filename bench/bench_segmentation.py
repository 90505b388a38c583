"""make bench-segmentation: the whole hierarchy against skimage's SLIC-3D on
the same (T, H, W, 3) volume, with each stage's time and the peak memory,
beside this machine's own limits measured in the same run.

  /usr/bin/python3 bench/bench_segmentation.py [--frames 40] [--width 320] [--quick] [--long]

Each configuration runs in a process of its own, so that its peak resident
memory is its own. Figures, not a test: nothing here passes or fails.
"""

import argparse
import json
import os
import platform
import resource
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def machine_limits():
    """Cores, the processor, and the copy bandwidth of one core."""
    cores = len(os.sched_getaffinity(0))
    model = platform.processor() or '?'
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                if line.startswith('model name'):
                    model = line.split(':', 1)[1].strip()
                    break
    except OSError:
        pass
    block = np.ones(64 * 2**20 // 8)
    out = np.empty_like(block)
    best = 1e9
    for _ in range(5):
        started = time.perf_counter()
        np.copyto(out, block)
        best = min(best, time.perf_counter() - started)
    return {'cores': cores, 'processor': model, 'copy_gb_s': 2 * block.nbytes / best / 1e9}


def clip(frames, height, width, seed=3):
    """A generated clip: a few textured shapes moving over a gradient, 8-bit."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    video = np.empty((frames, height, width, 3), np.uint8)
    centres = rng.uniform(0.2, 0.8, (5, 2)) * (height, width)
    speeds = rng.uniform(-1.5, 1.5, (5, 2))
    colours = rng.uniform(30, 225, (5, 3))
    for t in range(frames):
        frame = np.stack([x / width * 120 + 40, y / height * 100 + 60, np.full_like(x, 90.0)], -1)
        for k in range(5):
            cy, cx = centres[k] + speeds[k] * t
            inside = (y - cy) ** 2 + (x - cx) ** 2 < (min(height, width) / 7) ** 2
            frame[inside] = colours[k]
        frame += rng.normal(0, 4, frame.shape)
        video[t] = np.clip(frame, 0, 255)
    return video


def child(kind, frames, height, width, options):
    """Runs one configuration in this process and prints its figures as JSON."""
    video = clip(frames, height, width)
    figures = {}
    started = time.perf_counter()
    if kind == 'regionfuse':
        import regionfuse
        h = regionfuse.segment_video(video, **options)
        figures['counts'] = [int(c) for c in h.counts]
        figures['stages'] = [(str(s), float(t)) for s, t in h.times.items()]
    elif kind == 'slic':
        from skimage.segmentation import slic
        labels = slic(video, n_segments=options['n_segments'], compactness=10,
                      channel_axis=-1, start_label=1)
        figures['counts'] = [int(labels.max())]
    figures['seconds'] = time.perf_counter() - started
    figures['peak_bytes'] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    figures['input_bytes'] = video.nbytes
    print(json.dumps(figures))


def run(kind, frames, height, width, options):
    command = [sys.executable, os.path.abspath(__file__), '--child', kind,
               '--frames', str(frames), '--height', str(height), '--width', str(width),
               '--options', json.dumps(options)]
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f'{kind} {options} failed:\n{done.stderr}')
    return json.loads(done.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--frames', type=int, default=40)
    parser.add_argument('--width', type=int, default=320)
    parser.add_argument('--height', type=int, default=0, help='default: three quarters of the width')
    parser.add_argument('--quick', action='store_true', default=bool(os.environ.get('REGIONFUSE_BENCH_QUICK')),
                        help='tiny sizes, to check that the benchmark runs (also REGIONFUSE_BENCH_QUICK=1)')
    parser.add_argument('--long', action='store_true',
                        help='also 300 and 3000 frames in windows, for memory flat in the length')
    parser.add_argument('--child')
    parser.add_argument('--options', default='{}')
    args = parser.parse_args()
    if args.quick:
        args.frames, args.width = 4, 32
    height = args.height or args.width * 3 // 4
    if args.child:
        child(args.child, args.frames, height, args.width, json.loads(args.options))
        return

    limits = machine_limits()
    voxels = args.frames * height * args.width
    print(f'machine: {limits["cores"]} cores, {limits["processor"]}, '
          f'copy {limits["copy_gb_s"]:.1f} GB/s on one core')
    print(f'volume: {args.frames} frames of {args.width}x{height} ({voxels / 1e6:.2f} M voxels)')
    print(f'{"configuration":<34}{"seconds":>9}{"frames/s":>10}{"B/voxel":>9}  regions')
    rows = []
    for threads in (1, 0):
        figures = run('regionfuse', args.frames, height, args.width, {'threads': threads})
        name = 'regionfuse, 1 thread' if threads == 1 else f'regionfuse, {limits["cores"]} threads'
        rows.append((name, figures))
    finest = rows[-1][1]['counts'][0]
    rows.append((f'skimage SLIC-3D, {finest} segments',
                 run('slic', args.frames, height, args.width, {'n_segments': finest})))
    for name, figures in rows:
        counts = figures['counts']
        print(f'{name:<34}{figures["seconds"]:9.2f}{args.frames / figures["seconds"]:10.1f}'
              f'{figures["peak_bytes"] / voxels:9.0f}  {counts[0]} .. {counts[-1]}')
    print('stages of the all-threads run:')
    for stage, seconds in rows[1][1].get('stages', []):
        print(f'  {stage:<24}{seconds:8.3f} s')
    slic_seconds = rows[2][1]['seconds']
    print(f'whole hierarchy / one SLIC-3D run: {rows[1][1]["seconds"] / slic_seconds:.2f} '
          f'(target: under 1/3); frames a second: {args.frames / rows[1][1]["seconds"]:.1f} on all cores '
          f'(target 30 at 320x240), {args.frames / rows[0][1]["seconds"]:.1f} on one (target 10)')
    if args.long and not args.quick:
        print('memory in the length, windows of 40 frames:')
        for frames in (300, 3000):
            figures = run('regionfuse', frames, height, args.width, {'window': 40})
            # The frames themselves are held in memory by this caller, not the library.
            beyond = figures['peak_bytes'] - figures['input_bytes']
            print(f'  {frames} frames: {figures["seconds"]:.1f} s, peak {figures["peak_bytes"] / 1e9:.2f} GB, '
                  f'{beyond / 1e9:.2f} GB beyond the frames, {beyond / (40 * height * args.width):.0f} B '
                  f'a voxel of a window')


if __name__ == '__main__':
    main()

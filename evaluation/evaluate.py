"""make evaluate: the pipeline against SLIC on the whole volume and
Felzenszwalb per frame, at matched region counts, on generated clips with
ground truth, on real video with human annotation (DAVIS 2016, CamVid) and
on frames of real video without it.

  /usr/bin/python3 evaluation/evaluate.py [--clips meadow,davis-cows] [--levels 6]
      [--heldout] [--extra] [--unseen] [--heldout-real] [--real-frames 40] [--real-width 240]

Each run writes a folder of its own, evaluation/output/<date>-<time>-<commit>/
(evaluation/output/latest links to the last): goals.md (the goals on the
annotated video, pass or fail, each sequence's figures and the VSB100-style
precision-recall), table.md (every score), summary.md (the pipeline beside
SLIC), readme-table.md (a row a clip), one plot per clip (<clip>.png),
pictures/ (each clip's frames across the levels and the best region of each
object), results.json, and the clips themselves as clips/<clip>.mat (video
height x width x 3 x frames, truth height x width x frames) for use from
Octave. Baseline runs are cached in evaluation/output/cache.json, keyed by
the clip's bytes, so a rerun after a change of the pipeline only runs what
it must.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy.io

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import annotated  # noqa: E402
import baselines  # noqa: E402
import clips  # noqa: E402
import metrics  # noqa: E402
import report  # noqa: E402
import folders  # noqa: E402

TOLERANCE = 2      # pixels within which boundary recall finds a boundary
OCTAVE = ['octave-cli', '--no-gui', '--norc', '--no-history', '--quiet', '--no-window-system']

# Paths reach Octave through the environment, never through the code it runs.
OCTAVE_CODE = ("addpath(getenv('RF_MEX')); addpath(getenv('RF_PIPELINE')); "
               "addpath(getenv('RF_EVALUATION')); "
               "run_pipeline(getenv('RF_INPUT'), getenv('RF_OUTPUT'));")


def fingerprint(clip):
    digest = hashlib.sha1(clip['video'].tobytes())
    if clip['truth'] is not None:
        digest.update(clip['truth'].tobytes())
    return digest.hexdigest()[:16]


def source_fingerprint(*names):
    digest = hashlib.sha1()
    for name in names:
        with open(os.path.join(HERE, name), 'rb') as f:
            digest.update(f.read())
    return digest.hexdigest()[:12]


def save_clip(clip, folder):
    """The clip as Octave wants it: video H x W x 3 x T, truth H x W x T."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, clip['name'] + '.mat')
    data = {'video': np.ascontiguousarray(clip['video'].transpose(1, 2, 3, 0))}
    if clip['truth'] is not None:
        data['truth'] = np.ascontiguousarray(clip['truth'].transpose(1, 2, 0)).astype(np.double)
    scipy.io.savemat(path, data, do_compression=False)
    return path


def run_octave_pipeline(clip_file, mex_dir, pipeline_dir):
    """Every level of the Octave pipeline on the clip in CLIP_FILE: labels
    as (levels, T, H, W), counts, seconds."""
    with tempfile.TemporaryDirectory(prefix='regionfuse-evaluate-') as scratch:
        output = os.path.join(scratch, 'levels.mat')
        env = dict(os.environ, RF_MEX=mex_dir, RF_PIPELINE=pipeline_dir,
                   RF_EVALUATION=HERE, RF_INPUT=clip_file, RF_OUTPUT=output)
        done = subprocess.run(OCTAVE + ['--eval', OCTAVE_CODE], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if done.returncode != 0 or not os.path.exists(output):
            raise RuntimeError('the pipeline failed on %s:\n%s%s'
                               % (clip_file, done.stdout, done.stderr))
        data = scipy.io.loadmat(output)
    labels = data['labels']
    if labels.ndim == 3:            # a single level loses its last axis
        labels = labels[:, :, :, None]
    return (labels.transpose(3, 2, 0, 1), np.atleast_1d(data['counts'].ravel()).astype(int),
            float(data['seconds'].ravel()[0]))


def python_host(build_dir):
    """regionfuse's segment_video from BUILD_DIR/python, or None where that
    build has none."""
    sys.path.insert(0, os.path.abspath(os.path.join(build_dir, 'python')))
    try:
        import regionfuse
    except ImportError:
        return None
    return getattr(regionfuse, 'segment_video', None)


def segment(clip, clip_file, host):
    """Every level of the segmentation of CLIP (its MAT file CLIP_FILE):
    labels as (levels, T, H, W), finest first, the counts and the seconds.
    The only place that says how the segmentation runs: HOST['name'] is
    'octave' (the pipeline in HOST['pipeline'], with the plug-ins of
    HOST['mex']) or 'python' (regionfuse.segment_video with its defaults)."""
    if host['name'] == 'python':
        segment_video = python_host(host['build'])
        started = time.time()
        hierarchy = segment_video(clip['video'])
        seconds = time.time() - started
        levels = hierarchy.levels
        levels = range(levels) if isinstance(levels, int) else levels
        labels = np.stack([np.asarray(hierarchy.labels(level)) for level in levels])
        return labels, np.asarray(hierarchy.counts, dtype=int), seconds
    return run_octave_pipeline(clip_file, host['mex'], host['pipeline'])


def motion_targets(video):
    """Where each pixel of frame t goes in frame t + 1 (metrics.flow_targets),
    by OpenCV's Farneback flow on the grey frames."""
    import cv2
    grey = [cv2.cvtColor(np.clip(np.rint(frame * 255), 0, 255).astype(np.uint8),
                         cv2.COLOR_RGB2GRAY) for frame in video]
    flow = np.stack([cv2.calcOpticalFlowFarneback(a, b, None, 0.5, 3, 15, 3, 5, 1.2, 0)
                     for a, b in zip(grey[:-1], grey[1:])])
    return metrics.flow_targets(flow)


def score(labels, clip):
    objects = clip.get('objects')
    return metrics.score(labels, clip['video'], clip['truth'], TOLERANCE,
                         clip.get('targets'), None if objects is None else list(objects))


# ---- work done in worker processes (the clips reach them by fork) ---------

CLIPS = {}


def pipeline_task(name, clip_file, host, pictures):
    clip = CLIPS[name]
    labels, counts, seconds = segment(clip, clip_file, host)
    levels = []
    for k in range(labels.shape[0]):
        scores = score(labels[k], clip)
        scores['count'] = int(counts[k])
        levels.append(scores)
    best = best_regions(clip, labels, levels)
    drawn = report.pictures(clip, labels, counts, best, pictures)
    return name, levels, seconds, best, drawn


def best_regions(clip, labels, levels):
    """{object label: {'iou', 'level' (0-based), 'region'}}: the best single
    region over every level for each object of CLIP."""
    if clip['truth'] is None:
        return {}
    best = {}
    for k, level in enumerate(levels):
        for label, iou in level['iou'].items():
            if label not in best or iou > best[label]['iou']:
                best[label] = {'iou': iou, 'level': k}
    for label, entry in best.items():
        found = metrics.best_iou(labels[entry['level']], clip['truth'], [int(label)])
        entry['region'] = found[int(label)][1]
    return best


def baseline_task(name, method, target, counts, scored):
    """METHOD matched to TARGET regions on clip NAME. COUNTS and SCORED are
    this clip's cache entries; returns them grown with this task's runs."""
    clip = CLIPS[name]
    started = time.time()
    run = baselines.METHODS[method][0]
    chosen, labels = baselines.match_count(method, clip['video'], target, counts)
    runs = []
    for parameter in chosen:
        key = repr(parameter)
        if key not in scored:
            at_hand = labels[parameter] if parameter in labels else run(clip['video'], parameter)[0]
            scored[key] = score(at_hand, clip)
        runs.append(dict(scored[key], parameter=parameter, count=counts[parameter]))
    scores = baselines.interpolate([(r['count'], r) for r in runs], target)
    scores.update(target=target, runs=runs,
                  count=target if len(runs) == 2 else runs[0]['count'])
    return name, method, target, scores, counts, scored, time.time() - started


# ---- the cache ---------------------------------------------------------------

def load_cache(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def cache_key(method, clip):
    return '%s|%s|%s' % (method, fingerprint(clip),
                         source_fingerprint('baselines.py', 'metrics.py'))


def counts_from_cache(entry, method):
    integer = baselines.METHODS[method][3]
    return {(int(p) if integer else float(p)): c for p, c in entry.get('counts', [])}


# ---- choosing levels -----------------------------------------------------------

def compared_levels(counts, most):
    """Up to MOST levels spread evenly in log count, the finest and the
    coarsest among them, each the free level nearest its goal (levels of
    nearly equal counts would otherwise be picked twice); levels of one
    region are left out."""
    usable = [k for k, c in enumerate(counts) if c >= 2]
    if len(usable) <= most:
        return usable
    logs = np.log([counts[k] for k in usable])
    chosen = []
    for goal in np.linspace(logs[0], logs[-1], most):
        free = [i for i in range(len(usable)) if usable[i] not in chosen]
        chosen.append(usable[min(free, key=lambda i: abs(logs[i] - goal))])
    return sorted(chosen)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--output', default=os.path.join(HERE, 'output'),
                        help='folder of the runs\' folders, the latest link and the cache')
    parser.add_argument('--build-dir', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--pipeline', default=os.path.join(ROOT, 'examples', 'pipeline'),
                        help='folder of segment_video and segmentation_defaults')
    parser.add_argument('--host', choices=('octave', 'python'), default='python',
                        help='run regionfuse.segment_video from the build\'s Python module '
                        '(default) or the former Octave pipeline of examples/pipeline')
    parser.add_argument('--clips', default='', help='comma-separated clip names (default all)')
    parser.add_argument('--levels', type=int, default=6,
                        help='pipeline levels at which the baselines are matched')
    parser.add_argument('--seed', type=int, default=12)
    parser.add_argument('--heldout', action='store_true',
                        help='add the held-out scene families (%s)' % ', '.join(clips.HELDOUT))
    parser.add_argument('--extra', action='store_true',
                        help='add the extra scene families (%s) and stretches of real video (%s)'
                        % (', '.join(clips.EXTRA), ', '.join(clips.EXTRA_REAL)))
    parser.add_argument('--unseen', action='store_true',
                        help='add the scene families (%s) and real videos (%s) that no default '
                        'was chosen on' % (', '.join(clips.UNSEEN) or 'none yet',
                                           ', '.join(clips.UNSEEN_REAL)))
    parser.add_argument('--data', default=annotated.DATA,
                        help='the annotated real video (DAVIS 2016, CamVid; default %(default)s)')
    parser.add_argument('--heldout-real', action='store_true',
                        help='run only the held-out part of the annotated video (%s), '
                        'which nobody tunes to' % ', '.join(annotated.HELDOUT))
    parser.add_argument('--real-frames', type=int, default=annotated.FRAMES,
                        help='frames of each annotated clip (default %(default)s)')
    parser.add_argument('--real-width', type=int, default=annotated.WIDTH,
                        help='width of the annotated clips in pixels (default %(default)s)')
    parser.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    parser.add_argument('--title', default='', help='says which pipeline was measured')
    args = parser.parse_args()

    mex_dir = os.path.abspath(os.path.join(args.build_dir, 'mex'))
    if args.host == 'python':
        if python_host(args.build_dir) is None:
            sys.exit('No regionfuse.segment_video in %s: build the Python module with it first.'
                     % os.path.join(args.build_dir, 'python'))
    elif not os.path.isdir(mex_dir):
        sys.exit('No plug-ins in %s: run make first.' % mex_dir)
    elif shutil.which(OCTAVE[0]) is None:
        sys.exit('octave-cli is missing: run make first.')
    pipeline_dir = os.path.abspath(args.pipeline)
    host = {'name': args.host, 'mex': mex_dir, 'pipeline': pipeline_dir,
            'build': os.path.abspath(args.build_dir)}
    os.makedirs(args.output, exist_ok=True)
    commit, dirty = folders.git_commit(ROOT)
    output = folders.run_folder(args.output, commit=commit, dirty=dirty)
    pictures = os.path.join(output, 'pictures')
    os.makedirs(pictures)
    started = time.time()

    names = [n for n in args.clips.split(',') if n] or None
    if not args.heldout_real:
        for clip in clips.all_clips(args.seed, names, args.heldout, args.extra, args.unseen):
            CLIPS[clip['name']] = clip
    for clip in annotated.annotated_clips(args.data, names, args.heldout_real,
                                          args.real_frames, args.real_width):
        CLIPS[clip['name']] = clip
    if not annotated.present(args.data):
        print('No annotated video in %s (DAVIS 2016, CamVid): left out.' % args.data)
    if not CLIPS:
        sys.exit('No clips: known are %s' % ', '.join(
            list(clips.GENERATED) + list(clips.HELDOUT) + list(clips.EXTRA)
            + list(clips.UNSEEN) + list(clips.REAL_VIDEOS) + list(clips.STRETCHES)
            + list(annotated.DEFAULT) + list(annotated.HELDOUT)))
    asked = [n for n in clips.REAL_VIDEOS if names is None or n in names]
    asked += [n for n in clips.EXTRA_REAL if (args.extra and names is None) or (names and n in names)]
    asked += [n for n in clips.UNSEEN_REAL if (args.unseen and names is None) or (names and n in names)]
    missing = sorted({clips.REAL_VIDEOS[n] if n in clips.REAL_VIDEOS else clips.STRETCHES[n][0]
                      for n in asked if n not in CLIPS and not args.heldout_real})
    if missing:
        print('Not on this machine (opencv-doc, python3-imageio): %s, left out.' % ', '.join(missing))
    unshot = [n for n in clips.UNSEEN if n not in CLIPS and not args.heldout_real
              and ((args.unseen and names is None) or (names and n in names))]
    if unshot:
        print('Photographs missing (python3-skimage, python3-imageio): %s left out.' % ', '.join(unshot))
    for clip in CLIPS.values():
        clip.setdefault('dataset', 'generated' if clip['truth'] is not None else 'real')
        if clip['truth'] is not None:
            clip['targets'] = motion_targets(clip['video'])
    files = {n: save_clip(c, os.path.join(output, 'clips')) for n, c in CLIPS.items()}
    print('Clips: %s  [%.1f s]' % (', '.join('%s (%d frames of %dx%d)' % (
        n, c['video'].shape[0], c['video'].shape[2], c['video'].shape[1]) for n, c in CLIPS.items()),
        time.time() - started))

    cache_path = os.path.join(args.output, 'cache.json')
    cache = load_cache(cache_path)
    results = {}
    for n, c in CLIPS.items():
        truth = c['truth']
        objects = c.get('objects')
        if truth is not None and objects is None:
            objects = {int(g): 'segment %d' % g for g in np.unique(truth) if g != metrics.VOID}
        results[n] = {
            'about': c['about'], 'dataset': c['dataset'], 'truth': truth is not None,
            'covers': c.get('covers', truth is not None),
            'truth_largest': metrics.truth_largest_share(truth) if truth is not None else None,
            'truth_segments': metrics.truth_segment_count(truth) if truth is not None else None,
            'objects': {str(k): v for k, v in (objects or {}).items()},
            'object_share': ({str(k): float(np.mean(truth == k)) for k in objects}
                             if truth is not None else {}),
            'baselines': {m: [] for m in baselines.METHODS}}

    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        jobs = [pool.submit(pipeline_task, n, files[n], host, pictures) for n in CLIPS]
        for job in concurrent.futures.as_completed(jobs):
            name, levels, seconds, best, drawn = job.result()
            results[name].update(pipeline=levels, pipeline_seconds=seconds, best=best,
                                 pictures=drawn)
            print('  pipeline on %-12s %2d levels, %s regions, %.1f s' % (
                name, len(levels), ' '.join(str(l['count']) for l in levels), seconds))

        jobs = []
        for name, clip in CLIPS.items():
            counts = [l['count'] for l in results[name]['pipeline']]
            chosen = compared_levels(counts, args.levels)
            results[name]['compared'] = chosen
            for method in baselines.METHODS:
                entry = cache.get(cache_key(method, clip), {})
                for k in chosen:
                    jobs.append(pool.submit(baseline_task, name, method, counts[k],
                                            counts_from_cache(entry, method),
                                            dict(entry.get('scored', {}))))
        for job in concurrent.futures.as_completed(jobs):
            name, method, target, scores, counts, scored, seconds = job.result()
            results[name]['baselines'][method].append(scores)
            entry = cache.setdefault(cache_key(method, CLIPS[name]), {'counts': [], 'scored': {}})
            known = counts_from_cache(entry, method)
            known.update(counts)
            entry['counts'] = sorted([p, c] for p, c in known.items())
            entry['scored'].update(scored)
            print('  %-12s on %-12s %d regions: %s, %.1f s' % (
                method, name, target, report.runs_text(scores), seconds))

    for result in results.values():
        for runs in result['baselines'].values():
            runs.sort(key=lambda s: -s['target'])
    with open(cache_path, 'w') as f:
        json.dump(cache, f)
    with open(os.path.join(output, 'results.json'), 'w') as f:
        json.dump(results, f, indent=1, default=float)

    title = args.title or ('%s in %s' % ('pipeline' if args.host == 'octave' else
                                         'regionfuse.segment_video',
                                         os.path.relpath(pipeline_dir, ROOT)
                                         if args.host == 'octave' else args.build_dir))
    title += ' at %s%s' % (commit or 'no commit', ' with changes' if dirty else '')
    table = report.table(results, title)
    summary = report.summary(results, title)
    goals = report.goals(results, title)
    outputs = (('goals.md', goals), ('table.md', table), ('summary.md', summary),
               ('readme-table.md', report.compact(results, title)))
    for file_name, text in outputs:
        with open(os.path.join(output, file_name), 'w') as f:
            f.write(text)
    plots = report.plots(results, output)
    print()
    print(summary)
    print(goals)
    print('Written to %s: goals.md, table.md, summary.md, results.json, pictures/, %s  [%.0f s in all]' % (
        os.path.relpath(output, os.getcwd()), ', '.join(plots), time.time() - started))


if __name__ == '__main__':
    main()

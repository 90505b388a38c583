"""make evaluate: the pipeline against SLIC on the whole volume and
Felzenszwalb per frame, at matched region counts, on generated clips with
ground truth and on frames of a real video.

  /usr/bin/python3 evaluation/evaluate.py [--clips meadow,wall] [--levels 6] [--heldout] [--extra] [--unseen]

Writes to evaluation/output/: table.md (every score), summary.md (the
pipeline beside SLIC), readme-table.md (a row a clip), one plot per
clip (<clip>.png), results.json, and the clips themselves as clips/<clip>.mat
(video height x width x 3 x frames, truth height x width x frames) for use
from Octave. Baseline runs are
cached in cache.json, keyed by the clip's bytes, so a rerun after a change
of the pipeline only runs what it must.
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

import baselines  # noqa: E402
import clips  # noqa: E402
import metrics  # noqa: E402
import report  # noqa: E402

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


def run_pipeline(clip_file, mex_dir, pipeline_dir):
    """Every level of the pipeline on the clip in CLIP_FILE: labels as
    (levels, T, H, W), counts, seconds."""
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


def score(labels, clip):
    return metrics.score(labels, clip['video'], clip['truth'], TOLERANCE)


# ---- work done in worker processes (the clips reach them by fork) ---------

CLIPS = {}


def pipeline_task(name, clip_file, mex_dir, pipeline_dir):
    clip = CLIPS[name]
    labels, counts, seconds = run_pipeline(clip_file, mex_dir, pipeline_dir)
    levels = []
    for k in range(labels.shape[0]):
        scores = score(labels[k], clip)
        scores['count'] = int(counts[k])
        levels.append(scores)
    return name, levels, seconds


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
    parser.add_argument('--output', default=os.path.join(HERE, 'output'))
    parser.add_argument('--build-dir', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--pipeline', default=os.path.join(ROOT, 'examples', 'pipeline'),
                        help='folder of segment_video and segmentation_defaults')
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
    parser.add_argument('--jobs', type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument('--title', default='', help='says which pipeline was measured')
    args = parser.parse_args()

    mex_dir = os.path.abspath(os.path.join(args.build_dir, 'mex'))
    if not os.path.isdir(mex_dir):
        sys.exit('No plug-ins in %s: run make first.' % mex_dir)
    if shutil.which(OCTAVE[0]) is None:
        sys.exit('octave-cli is missing: run make first.')
    pipeline_dir = os.path.abspath(args.pipeline)
    os.makedirs(args.output, exist_ok=True)
    started = time.time()

    names = [n for n in args.clips.split(',') if n] or None
    for clip in clips.all_clips(args.seed, names, args.heldout, args.extra, args.unseen):
        CLIPS[clip['name']] = clip
    if not CLIPS:
        sys.exit('No clips: known are %s' % ', '.join(
            list(clips.GENERATED) + list(clips.HELDOUT) + list(clips.EXTRA)
            + list(clips.UNSEEN) + list(clips.REAL_VIDEOS) + list(clips.STRETCHES)))
    asked = [n for n in clips.REAL_VIDEOS if names is None or n in names]
    asked += [n for n in clips.EXTRA_REAL if (args.extra and names is None) or (names and n in names)]
    asked += [n for n in clips.UNSEEN_REAL if (args.unseen and names is None) or (names and n in names)]
    missing = sorted({clips.REAL_VIDEOS[n] if n in clips.REAL_VIDEOS else clips.STRETCHES[n][0]
                      for n in asked if n not in CLIPS})
    if missing:
        print('Not on this machine (opencv-doc, python3-imageio): %s, left out.' % ', '.join(missing))
    unshot = [n for n in clips.UNSEEN if n not in CLIPS
              and ((args.unseen and names is None) or (names and n in names))]
    if unshot:
        print('Photographs missing (python3-skimage, python3-imageio): %s left out.' % ', '.join(unshot))
    files = {n: save_clip(c, os.path.join(args.output, 'clips')) for n, c in CLIPS.items()}
    print('Clips: %s  [%.1f s]' % (', '.join('%s (%d frames of %dx%d)' % (
        n, c['video'].shape[0], c['video'].shape[2], c['video'].shape[1]) for n, c in CLIPS.items()),
        time.time() - started))

    cache_path = os.path.join(args.output, 'cache.json')
    cache = load_cache(cache_path)
    results = {n: {'about': c['about'], 'truth': c['truth'] is not None,
                   'truth_largest': (metrics.largest_share(c['truth'])
                                     if c['truth'] is not None else None),
                   'baselines': {m: [] for m in baselines.METHODS}}
               for n, c in CLIPS.items()}

    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        jobs = [pool.submit(pipeline_task, n, files[n], mex_dir, pipeline_dir) for n in CLIPS]
        for job in concurrent.futures.as_completed(jobs):
            name, levels, seconds = job.result()
            results[name]['pipeline'] = levels
            results[name]['pipeline_seconds'] = seconds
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
    with open(os.path.join(args.output, 'results.json'), 'w') as f:
        json.dump(results, f, indent=1, default=float)

    title = args.title or 'pipeline in %s' % os.path.relpath(pipeline_dir, ROOT)
    table = report.table(results, title)
    summary = report.summary(results, title)
    outputs = (('table.md', table), ('summary.md', summary),
               ('readme-table.md', report.compact(results, title)))
    for file_name, text in outputs:
        with open(os.path.join(args.output, file_name), 'w') as f:
            f.write(text)
    plots = report.plots(results, args.output)
    print()
    print(table)
    print(summary)
    print('Written to %s: table.md, summary.md, results.json, %s  [%.0f s in all]' % (
        os.path.relpath(args.output, os.getcwd()), ', '.join(plots), time.time() - started))


if __name__ == '__main__':
    main()

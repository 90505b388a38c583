"""Prototype of the region levels above the supervoxels: which level rule
reaches the objects. Measured, not tuned: every variant runs on the same
supervoxels (today's pipeline, examples/pipeline, its defaults) and is
scored with evaluation/metrics.py on the default part of the annotated
video (DAVIS 2016, CamVid; never the held-out part) and the generated clips
at several seeds.

  make python && PYTHONPATH=build/python /usr/bin/python3 research/level_prototype.py \
      [--seeds 12,5] [--variants today,hist_areasized_matched] [--clips davis-cows,meadow] [--jobs 14]

(every variant by default: about 25 minutes on 15 cores, most of it the
first run's supervoxels and baselines; the held-out part is never loaded).

Writes research/output/table.md (a table per variant, one row per clip,
then the means) and research/output/results.json; the supervoxels, today's
levels and the baselines' runs are kept in research/output/cache/ by the
clip's bytes, so a rerun only builds the levels again.

Every variant but `today` is a fixed-share hierarchy: from the n
supervoxels, level k holds round(n * q^k) regions, q = (MIN_REGIONS /
n)^(1 / (LEVELS - 1)), so LEVELS and MIN_REGIONS alone set it. A level is
reached in walks: each walk weighs the edges between the regions as they
are, offers the lightest edge of every region (lightest first) to
fuse_quota_regions with a quota of half the unions still to make, until
the level's count. The variants differ in the edge weight and the walk:

  hist        scoreLinks' histogram distance (colour, motion, texture)
  means       the distance of the regions' mean voxel features
  contrast    the mean Lab distance / 100 of the pixel pairs across their
              boundary; contrast_flow: of the voxel features (Lab / 100 and
              FLOW_WEIGHT times the flow), the distance of the mean features
              where regions meet only across time
  ratio       contrast_flow over the larger of the two regions' own mean
              pixel-to-pixel distance; hist_ratio, hist_contrast: products
  ..._size, ..._ward    contrast_flow times a size term (see weigh)
  ..._matched       walks a greedy matching: each region unites with one
                    other at most per walk (lightest_matching)
  ..._sized, _rootsized, _areasized, _linearareasized   a size prior that
                    lets small regions go first (fixed_share_levels)

hist_areasized_matched is the rule recommended for segmentation/levels.cpp:
one weight, hist * sqrt(min(1, a / (H W / count))), a the smaller
region's pixels a frame (size / duration) and count the regions at the
start of the walk, matched walks and the fixed-share schedule; no scale,
growth or cap.
"""

import argparse
import concurrent.futures
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.io

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, 'evaluation'))

import annotated  # noqa: E402
import baselines  # noqa: E402
import clips  # noqa: E402
import evaluate  # noqa: E402
import metrics  # noqa: E402

import regionfuse  # noqa: E402  (PYTHONPATH=build/python)

LEVELS = 20          # segmentation_defaults: LEVELS, MIN_REGIONS
MIN_REGIONS = 7
OUTPUT = os.path.join(HERE, 'output')
CACHE = os.path.join(OUTPUT, 'cache')
EXPORT_CODE = ("addpath(getenv('RF_MEX')); addpath(getenv('RF_PIPELINE')); addpath(getenv('RF_HERE')); "
               "export_supervoxels(getenv('RF_INPUT'), getenv('RF_OUTPUT'));")


# ---- the supervoxels and today's levels, from Octave ----------------------

def octave(code, clip_file, output, extra):
    env = dict(os.environ, RF_MEX=os.path.join(ROOT, 'build', 'mex'),
               RF_PIPELINE=os.path.join(ROOT, 'examples', 'pipeline'), RF_HERE=HERE,
               RF_EVALUATION=os.path.join(ROOT, 'evaluation'), RF_INPUT=clip_file,
               RF_OUTPUT=output, **extra)
    done = subprocess.run(evaluate.OCTAVE + ['--eval', code], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(output):
        raise RuntimeError('Octave failed on %s:\n%s%s' % (clip_file, done.stdout, done.stderr))


def prepare(clip):
    """(supervoxel export, today's levels) files of CLIP, made when missing."""
    key = evaluate.fingerprint(clip)
    export = os.path.join(CACHE, '%s-%s-supervoxels.mat' % (clip['name'], key))
    today = os.path.join(CACHE, '%s-%s-today.npz' % (clip['name'], key))
    if os.path.exists(export) and os.path.exists(today):
        return export, today
    with tempfile.TemporaryDirectory(prefix='level-prototype-') as scratch:
        clip_file = evaluate.save_clip(clip, scratch)
        if not os.path.exists(export):
            octave(EXPORT_CODE, clip_file, export + '.part.mat', {})
            os.replace(export + '.part.mat', export)
        if not os.path.exists(today):
            labels, counts, _ = evaluate.run_octave_pipeline(
                clip_file, os.path.join(ROOT, 'build', 'mex'), os.path.join(ROOT, 'examples', 'pipeline'))
            np.savez_compressed(today + '.part.npz', labels=labels, counts=counts)
            os.replace(today + '.part.npz', today)
    return export, today


# ---- the region graph's boundary sums -------------------------------------

def pixel_pairs(labels, features):
    """Across every pair of regions that touch: the pixel pairs within a
    frame (4-connected) that straddle them, the sums of their colour
    distance and of their feature distance (colour and FLOW_WEIGHT times the
    flow), and the voxel pairs across time. labels (T, H, W) 0-based,
    features (T, H, W, C). Returns (a, b, spatial pairs, colour sum, feature
    sum, temporal pairs), a < b."""
    n = int(labels.max()) + 1
    sums = {}
    for axis in (1, 2, 0):
        lo = [slice(None)] * 3
        hi = [slice(None)] * 3
        lo[axis] = slice(0, -1)
        hi[axis] = slice(1, None)
        a, b = labels[tuple(lo)].ravel(), labels[tuple(hi)].ravel()
        across = a != b
        a, b = a[across], b[across]
        key = np.minimum(a, b).astype(np.int64) * n + np.maximum(a, b)
        if axis == 0:
            parts = [np.ones(len(key))]
        else:
            diff = (features[tuple(lo)] - features[tuple(hi)]).reshape(-1, features.shape[-1])[across]
            parts = [np.ones(len(key)), np.sqrt((diff[:, :3] ** 2).sum(1)), np.sqrt((diff ** 2).sum(1))]
        sums[axis] = (key, parts)
    keys = np.unique(np.concatenate([sums[a][0] for a in sums]))
    inner = np.zeros((n, 4))
    for axis in (1, 2):
        lo = [slice(None)] * 3
        hi = [slice(None)] * 3
        lo[axis] = slice(0, -1)
        hi[axis] = slice(1, None)
        a, b = labels[tuple(lo)].ravel(), labels[tuple(hi)].ravel()
        same = a == b
        diff = (features[tuple(lo)] - features[tuple(hi)]).reshape(-1, features.shape[-1])[same]
        inner[:, 0] += np.bincount(a[same], minlength=n)
        inner[:, 1] += np.bincount(a[same], np.sqrt((diff[:, :3] ** 2).sum(1)), minlength=n)
        inner[:, 2] += np.bincount(a[same], np.sqrt((diff ** 2).sum(1)), minlength=n)
    table = np.zeros((len(keys), 4))
    for axis, (key, parts) in sums.items():
        where = np.searchsorted(keys, key)
        columns = [3] if axis == 0 else [0, 1, 2]
        for column, values in zip(columns, parts):
            table[:, column] += np.bincount(where, values, minlength=len(keys))
    return keys // n, keys % n, table, inner


# ---- the edge weights of the variants ------------------------------------

def weigh(variant, edges, sums, inner, nodes, hist_columns, mean_columns, voxels, count):
    """Column 3 of EDGES (root ids 1-based) for VARIANT; SUMS are the edges'
    boundary sums (spatial pairs, colour sum, feature sum, temporal pairs)."""
    pairs = sums[:, 0]
    a, b = edges[:, 0].astype(np.int64) - 1, edges[:, 1].astype(np.int64) - 1
    means = nodes[:, mean_columns]
    mean_distance = np.sqrt(((means[a, :3] - means[b, :3]) ** 2).sum(1))
    colour = np.where(pairs > 0, sums[:, 1] / np.maximum(pairs, 1), mean_distance)
    feature = np.where(pairs > 0, sums[:, 2] / np.maximum(pairs, 1),
                       np.sqrt(((means[a] - means[b]) ** 2).sum(1)))
    if variant == 'hist':
        regionfuse.score_links(edges, nodes, hist_columns)
        return
    smaller = np.minimum(nodes[a, 1], nodes[b, 1]) / (voxels / count)
    if variant == 'contrast':
        w = colour
    elif variant == 'contrast_flow':
        w = feature
    elif variant == 'means':
        w = mean_distance
    elif variant == 'contrast_flow_size':
        # small regions go first: a weight scaled by the smaller region's
        # size against the mean region's, square root
        w = feature * np.sqrt(np.minimum(smaller, 1.0))
    elif variant == 'contrast_flow_ward':
        # Ward: the colour variance a union adds, on the boundary contrast
        na, nb = nodes[a, 1], nodes[b, 1]
        w = feature * np.sqrt(na * nb / (na + nb) / (voxels / count))
    elif variant in ('ratio', 'hist_ratio'):
        # the contrast where they meet against the larger of the two
        # regions' own pixel-to-pixel contrast: a texture's grain is no edge
        own = inner[:, 2] / np.maximum(inner[:, 0], 1)
        w = feature / np.maximum(np.maximum(own[a], own[b]), 1e-6)
        if variant == 'hist_ratio':
            regionfuse.score_links(edges, nodes, hist_columns)
            w = edges[:, 2] * w
    elif variant == 'hist_contrast':
        regionfuse.score_links(edges, nodes, hist_columns)
        w = edges[:, 2] * feature
    else:
        raise ValueError(variant)
    edges[:, 2] = w


def lightest_matching(edges, n):
    """The rows of EDGES (sorted, lightest first) that a greedy matching
    takes: an edge whose two regions are both still free, lightest first.
    Each region joins at most one other in a walk, so no region grows by
    taking in all its neighbours on weights of before."""
    free = np.ones(n, dtype=bool)
    taken = []
    for i, (a, b) in enumerate(edges[:, :2].astype(np.int64) - 1):
        if free[a] and free[b]:
            free[a] = free[b] = False
            taken.append(i)
    return np.array(taken, dtype=np.int64)


def fixed_share_levels(export, variant):
    """Level labels (levels, T, H, W), finest first, and their counts.
    A variant ending in _matched walks a matching (lightest_matching)
    instead of the lightest edge of every region; one ending in _sized (or
    _sized_matched) scales the weight by min(1, the smaller region's voxels
    / the mean region's), so crumbs go first; _rootsized by its square root;
    _areasized by the square root of min(1, the smaller region's pixels a
    frame / the frame's pixels over the region count), _linearareasized by
    that ratio itself, _quarterareasized by its fourth root: small in the
    frame, not short."""
    matched = variant.endswith('_matched')
    variant = variant[:-len('_matched')] if matched else variant
    suffix = variant.rsplit('_', 1)[-1]
    sized = {'sized': 1.0, 'rootsized': 0.5, 'areasized': 0.5, 'linearareasized': 1.0,
             'quarterareasized': 0.25}.get(suffix, 0.0)
    by_area = suffix.endswith('areasized')
    variant = variant.rsplit('_', 1)[0] if sized else variant
    data = scipy.io.loadmat(export)
    labels = data['labels'].transpose(2, 0, 1).astype(np.int64) - 1
    features = data['features'].transpose(2, 0, 1, 3).astype(np.float64)
    n = int(data['count'].ravel()[0])
    hist_columns = np.asfortranarray(data['HIST_COLUMNS'], dtype=np.float64)
    # the voxels' mean features ride along as feature columns: a union
    # averages them by size, as it does the histograms
    flat = labels.ravel()
    sizes = np.bincount(flat, minlength=n)
    means = np.stack([np.bincount(flat, features[..., c].ravel(), minlength=n) / sizes
                      for c in range(features.shape[-1])], axis=1)
    nodes = np.asfortranarray(np.hstack([data['NODES'], means]))
    mean_columns = np.arange(data['NODES'].shape[1], nodes.shape[1])
    parents = np.asfortranarray(np.arange(1, n + 1, dtype=np.float64))
    a, b, sums, inner = pixel_pairs(labels, features)
    voxels = labels.size
    frames = labels.shape[0]
    ratio = (MIN_REGIONS / n) ** (1.0 / (LEVELS - 1))
    out, counts = [labels + 1], [n]
    count = n
    for k in range(1, LEVELS):
        target = max(MIN_REGIONS, int(round(n * ratio ** k)))
        while count > target and len(a):
            edges = np.asfortranarray(np.stack([a + 1, b + 1, np.zeros(len(a))], axis=1).astype(np.float64))
            weigh(variant, edges, sums, inner, nodes, hist_columns, mean_columns, voxels, count)
            if sized:
                ends = edges[:, :2].astype(np.int64) - 1
                if by_area:
                    # pixels a frame against a frame shared by COUNT regions
                    area = nodes[:, 1] / (nodes[:, 8] - nodes[:, 7] + 1)
                    smaller = np.minimum(area[ends[:, 0]], area[ends[:, 1]]) / (voxels / frames / count)
                else:
                    smaller = np.minimum(nodes[ends[:, 0], 1], nodes[ends[:, 1], 1]) / (voxels / count)
                edges[:, 2] *= np.minimum(1.0, smaller) ** sized
            order = np.argsort(edges[:, 2], kind='stable')
            edges = edges[order]
            if matched:
                offered = lightest_matching(edges, n)
            else:
                # the lightest edge of every region
                first = np.full(n, len(edges))
                np.minimum.at(first, edges[:, 0].astype(np.int64) - 1, np.arange(len(edges)))
                np.minimum.at(first, edges[:, 1].astype(np.int64) - 1, np.arange(len(edges)))
                offered = np.unique(first[first < len(edges)])
            walk = np.asfortranarray(edges[offered])
            regionfuse.fuse_quota_regions(walk, nodes, parents, math.ceil((count - target) / 2),
                                          n - (count - target))
            root = roots(parents)
            count = int(np.count_nonzero(root == np.arange(n)))
            gathered = np.zeros_like(inner)
            np.add.at(gathered, root, inner)       # a region's sums in its root's row
            inner = gathered
            a, b, sums = merged_edges(root[a], root[b], sums, inner)
        out.append(dense(root[labels]) if count < counts[-1] else out[-1])
        if count == counts[-1]:
            break
        counts.append(count)
    return np.stack(out[:len(counts)]), counts


def roots(parents):
    root = parents.astype(np.int64) - 1
    while True:
        following = root[root]
        if np.array_equal(following, root):
            return root
        root = following


def merged_edges(a, b, sums, inner):
    """The edges between the roots A, B (0-based), their sums added up;
    an edge inside a region goes into the region's INNER sums (in place).
    A region's inner sums sit in its root's row."""
    keep = a != b
    np.add.at(inner, a[~keep], sums[~keep])
    lo, hi = np.minimum(a[keep], b[keep]), np.maximum(a[keep], b[keep])
    n = int(max(lo.max(initial=0), hi.max(initial=0))) + 1
    keys, where = np.unique(lo * n + hi, return_inverse=True)
    added = np.stack([np.bincount(where, sums[keep, c], minlength=len(keys))
                      for c in range(sums.shape[1])], axis=1)
    return keys // n, keys % n, added


def dense(labels):
    return np.unique(labels, return_inverse=True)[1].reshape(labels.shape) + 1


# ---- the baselines, at a few counts, interpolated in log count ------------

SLIC_SEGMENTS = (2000, 700, 250, 90, 30, 10)
FELZENSZWALB_SCALES = (20, 60, 200, 600, 2000, 6000)


def baseline_runs(clip):
    key = evaluate.fingerprint(clip)
    path = os.path.join(CACHE, '%s-%s-baselines.json' % (clip['name'], key))
    if os.path.exists(path):
        with open(path) as f:
            return json.load(f)
    runs = {}
    for method, parameters in (('SLIC', SLIC_SEGMENTS), ('Felzenszwalb', FELZENSZWALB_SCALES)):
        runs[method] = []
        for parameter in parameters:
            labels, count = baselines.METHODS[method][0](clip['video'], parameter)
            scores = evaluate.score(labels, clip)
            runs[method].append({'count': float(count), 'bf': scores['bf'], 'bp': scores['bp'],
                                 'br': scores['br'], 'consistency': scores.get('consistency')})
    with open(path, 'w') as f:
        json.dump(runs, f)
    return runs


def baseline_at(runs, count, key):
    """KEY of the runs at COUNT regions, linear in log count between the
    two runs around it (None outside their range)."""
    points = sorted((r['count'], r[key]) for r in runs if r[key] is not None)
    xs = [math.log(c) for c, _ in points]
    x = math.log(count)
    if not xs or x < xs[0] or x > xs[-1]:
        return None
    return float(np.interp(x, xs, [v for _, v in points]))


# ---- scoring ----------------------------------------------------------------

def score_levels(clip, levels, counts, runs):
    """Per level: count, largest, best IoU per object, BF, BP, LC, split;
    and where the baselines cover the count, theirs."""
    out = []
    for labels, count in zip(levels, counts):
        s = evaluate.score(labels, clip)
        row = {'count': int(count), 'largest': s['largest'], 'bf': s['bf'], 'bp': s['bp'],
               'br': s['br'], 'lc': s.get('consistency'), 'iou': s['iou'],
               'split': s['disconnected']}
        for method in runs:
            for key in ('bf', 'bp', 'consistency'):
                row['%s_%s' % (method, key)] = baseline_at(runs[method], count, key)
        out.append(row)
    return out


CLIPS = {}


def task(name, variant):
    clip = CLIPS[name]
    export, today = prepare(clip)
    if variant == 'today':
        data = np.load(today)
        levels, counts = data['labels'], list(data['counts'])
    else:
        levels, counts = fixed_share_levels(export, variant)
    return name, variant, score_levels(clip, levels, counts, baseline_runs(clip))


def prepare_task(name):
    clip = CLIPS[name]
    prepare(clip)
    baseline_runs(clip)
    return name


# ---- the table ---------------------------------------------------------------

def summary(clip, levels):
    """One clip's figures: mean best IoU over its objects (each object's best
    level), classes >= 0.5, coarsest count, largest share over levels
    against the truth's + 0.1, BF/BP/LC against the baselines at the levels
    of 10 regions and more (matched by interpolation)."""
    objects = sorted({k for level in levels for k in level['iou']})
    best = {k: max(level['iou'].get(k, 0.0) for level in levels) for k in objects}
    truth_share = metrics.truth_largest_share(clip['truth'])
    compared = [lv for lv in levels if lv['count'] >= 10 and lv['SLIC_bf'] is not None
                and lv['Felzenszwalb_bf'] is not None]
    bf_met = sum(lv['bf'] >= lv['SLIC_bf'] and lv['bf'] >= lv['Felzenszwalb_bf'] for lv in compared)
    bp_met = sum(lv['bp'] >= lv['SLIC_bp'] for lv in compared)
    lcs = [lv for lv in compared if lv['lc'] is not None and lv['SLIC_consistency'] is not None]
    return {
        'best': float(np.mean(list(best.values()))), 'per_object': best,
        'found': sum(v >= 0.5 for v in best.values()), 'objects': len(objects),
        'coarsest': levels[-1]['count'], 'levels': len(levels),
        'largest': max(lv['largest'] for lv in levels), 'largest_bound': truth_share + 0.1,
        'bf_met': bf_met, 'bp_met': bp_met, 'compared': len(compared),
        'bf_gap': float(np.mean([lv['bf'] - max(lv['SLIC_bf'], lv['Felzenszwalb_bf'])
                                 for lv in compared])) if compared else None,
        'lc_met': sum(lv['lc'] >= lv['SLIC_consistency'] for lv in lcs), 'lc_compared': len(lcs),
        'lc': float(np.mean([lv['lc'] for lv in lcs])) if lcs else None,
        'split': max(lv['split'] for lv in levels),
    }


def overview(results, variants, names):
    """One row a variant, over every clip of NAMES."""
    lines = ['| variant | DAVIS best IoU | CamVid ≥ 0.5 | generated best IoU | coarsest | '
             'largest > bound | BF ≥ both | BF gap | BP ≥ SLIC | LC ≥ SLIC | split |',
             '|---|---:|---:|---:|---|---:|---|---:|---|---|---:|']
    for variant in variants:
        rows = {n: summary(CLIPS[n], results[n][variant]) for n in names if variant in results.get(n, {})}
        if not rows:
            continue
        every = list(rows.values())
        davis = [s['best'] for n, s in rows.items() if n.startswith('davis-')]
        generated = [s['best'] for n, s in rows.items() if not n.startswith(('davis-', 'camvid'))]
        camvid = rows.get('camvid')
        gaps = [s['bf_gap'] for s in every if s['bf_gap'] is not None]
        total = sum(s['compared'] for s in every)
        lines.append('| %s | %s | %s | %s | %d–%d | %d | %d of %d | %+.3f | %d of %d | %d of %d | %d |' % (
            variant, '%.3f' % np.mean(davis) if davis else '–',
            '%d of %d' % (camvid['found'], camvid['objects']) if camvid else '–',
            '%.3f' % np.mean(generated) if generated else '–',
            min(s['coarsest'] for s in every), max(s['coarsest'] for s in every),
            sum(s['largest'] > s['largest_bound'] for s in every),
            sum(s['bf_met'] for s in every), total, np.mean(gaps) if gaps else float('nan'),
            sum(s['bp_met'] for s in every), total,
            sum(s['lc_met'] for s in every), sum(s['lc_compared'] for s in every),
            sum(s['split'] for s in every)))
    return '\n'.join(lines) + '\n'


def table(results, variants, names):
    lines = ['# Level rules on the default annotated part and the generated clips', '',
             'Fixed-share variants: LEVELS %d, MIN_REGIONS %d. BF, BP, LC: levels of 10 regions and '
             'more, against SLIC-3D and per-frame Felzenszwalb interpolated in log count at the '
             "level's count (BF gap: mean of BF minus the better baseline's)." % (LEVELS, MIN_REGIONS), '']
    for variant in variants:
        lines += ['## ' + variant, '',
                  '| clip | best IoU (mean) | ≥ 0.5 | levels | coarsest | largest (bound) '
                  '| BF ≥ both | BF gap | BP ≥ SLIC | LC (≥ SLIC) | split |',
                  '|---|---:|---:|---:|---:|---|---|---:|---|---|---:|']
        rows = {n: summary(CLIPS[n], results[n][variant]) for n in names if variant in results.get(n, {})}
        for n, s in rows.items():
            lines.append('| %s | %.3f | %d of %d | %d | %d | %.2f (%.2f) | %d of %d | %s | %d of %d | %s | %d |' % (
                n, s['best'], s['found'], s['objects'], s['levels'], s['coarsest'], s['largest'],
                s['largest_bound'], s['bf_met'], s['compared'],
                '–' if s['bf_gap'] is None else '%+.3f' % s['bf_gap'], s['bp_met'], s['compared'],
                '–' if s['lc'] is None else '%.3f (%d of %d)' % (s['lc'], s['lc_met'], s['lc_compared']),
                s['split']))
        davis = [s['best'] for n, s in rows.items() if n.startswith('davis-')]
        camvid = [s for n, s in rows.items() if n == 'camvid']
        generated = [s['best'] for n, s in rows.items() if not n.startswith(('davis-', 'camvid'))]
        every = list(rows.values())
        lines += ['', 'DAVIS mean best IoU %s; CamVid classes ≥ 0.5: %s; generated mean best IoU %s; '
                  'BF ≥ both baselines at %d of %d levels, BP ≥ SLIC at %d of %d, LC ≥ SLIC at %d of %d; '
                  'largest over its bound on %d clips.' % (
                      '%.3f' % np.mean(davis) if davis else '–',
                      '%d of %d' % (camvid[0]['found'], camvid[0]['objects']) if camvid else '–',
                      '%.3f' % np.mean(generated) if generated else '–',
                      sum(s['bf_met'] for s in every), sum(s['compared'] for s in every),
                      sum(s['bp_met'] for s in every), sum(s['compared'] for s in every),
                      sum(s['lc_met'] for s in every), sum(s['lc_compared'] for s in every),
                      sum(s['largest'] > s['largest_bound'] for s in every)), '']
    return '\n'.join(lines)


VARIANTS = ['today', 'hist', 'means', 'contrast', 'contrast_flow', 'contrast_flow_size',
            'contrast_flow_ward', 'hist_contrast', 'hist_matched', 'hist_contrast_matched',
            'contrast_flow_matched', 'ratio', 'hist_ratio', 'hist_ratio_matched',
            'hist_sized_matched', 'hist_contrast_sized_matched', 'hist_sized',
            'hist_rootsized_matched', 'hist_contrast_rootsized_matched',
            'hist_areasized_matched', 'hist_contrast_areasized_matched',
            'hist_contrast_linearareasized_matched', 'hist_quarterareasized_matched']


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--seeds', default='12,5')
    parser.add_argument('--variants', default=','.join(VARIANTS))
    parser.add_argument('--clips', default='')
    parser.add_argument('--jobs', type=int, default=14)
    args = parser.parse_args()
    os.makedirs(CACHE, exist_ok=True)
    for seed in [int(s) for s in args.seeds.split(',') if s]:
        for clip in clips.all_clips(seed, names=list(clips.GENERATED)):
            clip['name'] = '%s-%d' % (clip['name'], seed)
            CLIPS[clip['name']] = clip
    for clip in annotated.annotated_clips():       # the default part only
        CLIPS[clip['name']] = clip
    if args.clips:
        wanted = args.clips.split(',')
        for n in list(CLIPS):
            if n not in wanted and n.rsplit('-', 1)[0] not in wanted:
                del CLIPS[n]
    for clip in CLIPS.values():
        clip['targets'] = evaluate.motion_targets(clip['video'])
    names = list(CLIPS)
    variants = [v for v in args.variants.split(',') if v]
    results = {}
    path = os.path.join(OUTPUT, 'results.json')
    if os.path.exists(path):
        with open(path) as f:
            results = json.load(f)
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        for name in pool.map(prepare_task, names):
            print('prepared', name, flush=True)
        futures = [pool.submit(task, n, v) for n in names for v in variants]
        for future in concurrent.futures.as_completed(futures):
            name, variant, levels = future.result()
            results.setdefault(name, {})[variant] = levels
            print('%s %s: %s regions' % (name, variant, ' '.join(str(lv['count']) for lv in levels)),
                  flush=True)
    with open(path, 'w') as f:
        json.dump(results, f)
    variants = [v for v in VARIANTS if any(v in results.get(n, {}) for n in names)]
    text = overview(results, variants, names) + '\n' + table(results, variants, names)
    with open(os.path.join(OUTPUT, 'table.md'), 'w') as f:
        f.write(text)
    print(text)


if __name__ == '__main__':
    main()

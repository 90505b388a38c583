"""Tables (markdown) and plots of the evaluation's results."""

import math
import os

import numpy as np
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib import ticker  # noqa: E402

import metrics  # noqa: E402

# key, heading, format, direction (+1: higher is better, -1: lower)
SCORES = [
    ('ue', 'UE', '%.4f', -1),
    ('br', 'BR', '%.3f', +1),
    ('bp', 'BP', '%.3f', +1),
    ('bf', 'BF', '%.3f', +1),
    ('asa', 'ASA', '%.3f', +1),
    ('consistency', 'LC', '%.3f', +1),
    ('disconnected', 'split', '%d', -1),
    ('ev', 'EV', '%.3f', +1),
    ('duration', 'duration', '%.1f', 0),
    ('largest', 'largest', '%.0f %%', 0),
    ('edges', 'edges', '%.0f %%', 0),
]
NAMES = {'ue': '3D undersegmentation error', 'br': 'boundary recall (2 px)',
         'bp': 'boundary precision (2 px)', 'edges': 'boundary pixels (share)',
         'asa': 'achievable segmentation accuracy', 'ev': 'explained variation',
         'duration': 'mean region duration (frames)', 'largest': 'largest region (share)',
         'bf': 'boundary F (2 px)', 'consistency': 'label consistency along the flow',
         'disconnected': 'regions not 6-connected'}
LEGEND = ('UE: 3D undersegmentation error, leakage form (lower is better); '
          'BR: boundary recall within 2 px, per frame; BP: boundary precision, the '
          'share of region boundary pixels within 2 px of a true one; ASA: achievable segmentation '
          'accuracy; EV: explained variation of the colour; duration: mean frames from '
          'a region\'s first to its last; largest: the biggest region\'s share of the '
          'voxels; edges: the share of pixels on a region boundary (ragged regions '
          'have many, and a high BR for nothing); BF: boundary F, the harmonic mean of BP and BR; '
          'LC: label consistency, the share of object pixels whose region is the same at the '
          'pixel the flow moves them to in the next frame; split: regions that are not one '
          '6-connected piece of space-time. Felzenszwalb\'s regions count per frame (its labels are not linked '
          'in time). See docs/evaluation.md.')
SLACK_BR = 0.02     # boundary recall may trail SLIC's by this much
MOST_OF_IT = 0.5    # no region may hold more than this share where the truth has none


def cell(scores, key, fmt):
    if scores.get(key) is None:
        return '–'
    value = scores[key] * 100 if key in ('largest', 'edges') else scores[key]
    return fmt % value


def runs_text(scores):
    """The runs behind a baseline's scores: '472', or '472–634' when its
    scores are interpolated between two runs."""
    return '–'.join('%.0f' % run['count'] for run in scores['runs'])


def regions_text(method, scores):
    if method == 'pipeline':
        return '%d' % scores['count']
    text = runs_text(scores)
    if len(scores['runs']) > 1:
        text = '%d (%s)' % (scores['target'], text)
    return text + ('/frame' if method == 'Felzenszwalb' else '')


def baseline_at(result, method, count):
    for scores in result['baselines'][method]:
        if scores['target'] == count:
            return scores
    return None


def table(results, title):
    lines = ['# Evaluation: %s' % title, '', LEGEND, '']
    for name, result in results.items():
        lines.append('## %s: %s (pipeline %.1f s)' % (name, result['about'],
                                                     result.get('pipeline_seconds', 0)))
        lines.append('')
        if result.get('truth_largest') is not None:
            lines += ['The largest true segment holds %.0f %% of the voxels (the "largest" '
                      'column\'s counterpart).' % (100 * result['truth_largest']), '']
        lines.append('| level | method | regions | ' + ' | '.join(h for _, h, _, _ in SCORES) + ' |')
        lines.append('|---:|---|---:|' + '---:|' * len(SCORES))
        for k, level in enumerate(result['pipeline']):
            rows = [('pipeline', level)]
            if k in result['compared']:
                rows += [(m, baseline_at(result, m, level['count'])) for m in result['baselines']]
            for method, scores in rows:
                if scores is None:
                    continue
                regions = regions_text(method, scores)
                lines.append('| %s | %s | %s | %s |' % (
                    k + 1 if method == 'pipeline' else '', method, regions,
                    ' | '.join(cell(scores, key, fmt) for key, _, fmt, _ in SCORES)))
        lines.append('')
    return '\n'.join(lines)


def failed_checks(result, mine, slic):
    failed = []
    if result['truth']:
        if mine['ue'] > slic['ue']:
            failed.append('UE')
        if mine['br'] < slic['br'] - SLACK_BR:
            failed.append('BR')
    elif mine['ev'] < slic['ev']:
        failed.append('EV')
    return failed


def nearest_run(scores):
    """Of the runs behind interpolated scores, the one closest in count."""
    return min(scores['runs'], key=lambda run: abs(math.log(run['count'] / scores['target'])))


def verdicts(result):
    """Per compared level: (level, pipeline, SLIC, [failed checks], [failed
    checks against SLIC's run nearest in count, not interpolated])."""
    out = []
    for k in result['compared']:
        mine = result['pipeline'][k]
        slic = baseline_at(result, 'SLIC', mine['count'])
        if slic is None:
            continue
        out.append((k, mine, slic, failed_checks(result, mine, slic),
                    failed_checks(result, mine, nearest_run(slic))))
    return out


def verdict_text(failed):
    return 'met' if not failed else 'missed: ' + ', '.join(failed)


def oversized_levels(result):
    """Levels whose largest region holds more than half the voxels where no
    true segment does (on real video: any such level)."""
    if result['truth'] and result['truth_largest'] > MOST_OF_IT:
        return []
    return [k + 1 for k, level in enumerate(result['pipeline']) if level['largest'] > MOST_OF_IT]


def side_by_side(mine, slic, keys):
    """'pipeline / SLIC' cells of KEYS, '–' where the clip has no truth."""
    return ['%.3f / %.3f' % (mine[key], slic[key]) if key in mine else '–' for key in keys]


def summary(results, title):
    lines = ['# The pipeline beside SLIC at matched counts: %s' % title, '',
             'Bar: UE at most SLIC\'s and BR at least SLIC\'s − %.2f on clips with truth; '
             'EV at least SLIC\'s on real video; no level with a region of more than %d %% '
             'of the voxels where the truth has none. Where SLIC\'s scores are interpolated '
             'between two runs (regions a–b), the last column judges against the run nearest '
             'in count instead.' % (SLACK_BR, MOST_OF_IT * 100), '',
             '| clip | level | regions (SLIC) | UE pipeline / SLIC | BR pipeline / SLIC '
             '| BP pipeline / SLIC | EV pipeline / SLIC | largest | bar | bar, nearest run |',
             '|---|---:|---:|---|---|---|---|---:|---|---|']
    tally = []
    for name, result in results.items():
        passed = passed_nearest = 0
        rows = verdicts(result)
        for k, mine, slic, failed, failed_nearest in rows:
            lines.append('| %s | %d | %d (%s) | %s | %.0f %% | %s | %s |' % (
                name, k + 1, mine['count'], runs_text(slic),
                ' | '.join(side_by_side(mine, slic, ['ue', 'br', 'bp', 'ev'])),
                100 * mine['largest'], verdict_text(failed),
                verdict_text(failed_nearest) if len(slic['runs']) > 1 else ''))
            passed += not failed
            passed_nearest += not failed_nearest
        oversized = oversized_levels(result)
        tally.append('%s: met at %d of %d levels (%d against the nearest runs)%s' % (
            name, passed, len(rows), passed_nearest,
            '; a region over %d %% at level %s' % (MOST_OF_IT * 100, ', '.join(map(str, oversized)))
            if oversized else ''))
    lines += ['', '; '.join(tally) + '.', '']
    return '\n'.join(lines)


def compact(results, title):
    """One row a clip for the README: the pipeline beside SLIC at the finest
    compared level, and at how many compared levels the bar is met."""
    lines = ['| clip | regions | UE pipeline / SLIC | BR pipeline / SLIC | EV pipeline / SLIC '
             '| bar met |', '|---|---:|---|---|---|---:|']
    for name, result in results.items():
        rows = verdicts(result)
        if not rows:
            continue
        _, mine, slic, _, _ = rows[0]
        met = sum(not failed for _, _, _, failed, _ in rows)
        lines.append('| %s | %d | %s | %d of %d levels |' % (
            name, mine['count'], ' | '.join(side_by_side(mine, slic, ['ue', 'br', 'ev'])),
            met, len(rows)))
    return '\n'.join(lines + ['', '(%s)' % title, ''])


def plots(results, folder):
    """One figure per clip, one panel per score, one line per method."""
    written = []
    style = {'pipeline': ('o-', 'C0'), 'SLIC': ('s--', 'C1'), 'Felzenszwalb': ('^:', 'C2')}
    for name, result in results.items():
        keys = (['ue', 'br', 'bp', 'bf', 'asa', 'consistency', 'ev', 'duration', 'largest', 'edges']
                if result['truth'] else ['ev', 'duration', 'largest', 'edges'])
        rows = (len(keys) + 2) // 3
        figure, axes = plt.subplots(rows, 3, figsize=(11, 3.2 * rows + 0.4), squeeze=False)
        runs = [('pipeline', result['pipeline'])]
        for method, matched in result['baselines'].items():
            # every run that was scored, once
            seen = {repr(run['parameter']): run for scores in matched for run in scores['runs']}
            runs.append((method, list(seen.values())))
        for axis, key in zip(axes.ravel(), keys):
            for method, scores in runs:
                scores = sorted(scores, key=lambda s: s['count'])
                if not scores:
                    continue
                label = method if method != 'Felzenszwalb' else 'Felzenszwalb (per frame)'
                fmt, colour = style[method]
                values = [np.nan if s.get(key) is None else s[key] for s in scores]
                axis.plot([s['count'] for s in scores], values, fmt,
                          color=colour, label=label, markersize=4)
            axis.set_xscale('log')
            # plain counts at 1, 2 and 5 of each decade; the default labels
            # of the minor ticks (3 x 10^2, 4 x 10^2) run into each other
            axis.xaxis.set_major_locator(ticker.LogLocator(base=10, subs=(1.0, 2.0, 5.0)))
            axis.xaxis.set_major_formatter(ticker.FuncFormatter(lambda value, _: '%g' % value))
            axis.xaxis.set_minor_formatter(ticker.NullFormatter())
            axis.set_xlabel('regions')
            axis.set_title(NAMES[key], fontsize=9)
            axis.grid(True, which='both', alpha=0.3)
        for axis in axes.ravel()[len(keys):]:
            axis.set_visible(False)
        axes[0][0].legend(fontsize=7)
        figure.suptitle('%s: %s' % (name, result['about']), fontsize=10)
        figure.tight_layout()
        file_name = name + '.png'
        figure.savefig(os.path.join(folder, file_name), dpi=90)
        plt.close(figure)
        written.append(file_name)
    return written


# ---- pictures ------------------------------------------------------------------

LEVEL_COLUMNS = 5       # levels in a montage, the finest and the coarsest among them
MONTAGE_FRAMES = 4
BOUNDARY = (1.0, 0.9, 0.0)      # yellow shows on sky, road, grass and skin alike
TRUTH_OUTLINE = (0.0, 1.0, 0.2)
REGION_OUTLINE = (1.0, 0.1, 0.9)


def spread(count, most):
    """Up to MOST indices of range(COUNT), evenly spread, the first and the
    last among them."""
    if count <= most:
        return list(range(count))
    return sorted({int(round(x)) for x in np.linspace(0, count - 1, most)})


def enlarged(array, factor):
    return np.repeat(np.repeat(array, factor, axis=0), factor, axis=1) if factor > 1 else array


def outlined(frame, labels, colour, factor=1):
    """FRAME (H, W, 3) enlarged FACTOR times with the boundaries of LABELS
    (H, W) drawn one pixel thin in COLOUR."""
    image = enlarged(frame, factor).copy()
    edge = metrics.boundaries(enlarged(labels, factor)[None])[0]
    image[edge] = colour
    return image


def save_grid(panels, titles, path, suptitle, columns):
    rows = (len(panels) + columns - 1) // columns
    h, w = panels[0].shape[:2]
    scale = 1 / 100     # a pixel of the panel a pixel of the picture at 100 dpi
    title_lines = max(t.count('\n') + 1 for t in titles)
    width = max(columns * (w * scale + 0.05) + 0.2, 6)     # room for the title
    shown = ((width - 0.2) / columns - 0.05) * h / w        # a panel's height as drawn
    height = rows * (shown + 0.16 * title_lines + 0.16) + 0.5
    figure, axes = plt.subplots(rows, columns, squeeze=False, figsize=(width, height))
    for axis in axes.ravel():
        axis.axis('off')
    for axis, panel, title in zip(axes.ravel(), panels, titles):
        axis.imshow(np.clip(panel, 0, 1), interpolation='nearest')
        axis.set_title(title, fontsize=7)
    figure.suptitle(suptitle, fontsize=9, wrap=True)
    figure.tight_layout(pad=0.3, rect=(0, 0, 1, 1 - 0.45 / height))
    figure.savefig(path, dpi=100)
    plt.close(figure)


def level_montage(clip, labels, counts, path):
    """Frames across time (rows) at levels from the finest to the coarsest
    (columns), the region boundaries drawn over each frame."""
    video = clip['video']
    factor = 2 if video.shape[2] <= 320 else 1
    frames = spread(len(video), MONTAGE_FRAMES)
    levels = spread(len(labels), LEVEL_COLUMNS)
    panels, titles = [], []
    for t in frames:
        for k in levels:
            panels.append(outlined(video[t], labels[k, t], BOUNDARY, factor))
            titles.append('level %d (%d regions), frame %d' % (k + 1, counts[k], t))
    save_grid(panels, titles, path, '%s: %s; regions are counted over the whole clip'
              % (clip['name'], clip['about']), len(levels))


def best_region_picture(clip, labels, counts, best, path):
    """For each object, three frames with the object's true outline (green)
    and the outline of its best region (magenta, tinted)."""
    video, truth = clip['video'], clip['truth']
    names = clip.get('objects') or {}
    objects = sorted(best, key=int)
    factor = 2 if len(objects) <= 3 and video.shape[2] <= 320 else 1
    panels, titles = [], []
    for label in objects:
        entry = best[label]
        level = labels[entry['level']]
        region = level == entry['region']
        on = np.flatnonzero((truth == int(label)).any(axis=(1, 2)))
        for t in [on[0], on[len(on) // 2], on[-1]]:
            frame = video[t].copy()
            frame[region[t]] = 0.6 * frame[region[t]] + 0.4 * np.array(REGION_OUTLINE)
            image = outlined(frame, region[t].astype(int), REGION_OUTLINE, factor)
            true_edge = metrics.boundaries(enlarged((truth[t] == int(label)).astype(int),
                                                    factor)[None])[0]
            image[true_edge] = TRUTH_OUTLINE
            panels.append(image)
            titles.append('%s, frame %d\nIoU %.2f, level %d (%d regions)' % (
                names.get(int(label), 'segment %s' % label), t, entry['iou'],
                entry['level'] + 1, counts[entry['level']]))
    save_grid(panels, titles, path, '%s: the best single region of any level for each object '
              '(magenta) and the object\'s true outline (green)' % clip['name'], 3)


def pictures(clip, labels, counts, best, folder):
    """The pictures of one clip in FOLDER; their file names."""
    written = []
    path = os.path.join(folder, clip['name'] + '-levels.png')
    level_montage(clip, labels, counts, path)
    written.append(os.path.basename(path))
    if best:
        path = os.path.join(folder, clip['name'] + '-best.png')
        best_region_picture(clip, labels, counts, best, path)
        written.append(os.path.basename(path))
    return written


# ---- the goals on annotated video -------------------------------------------------

DATASETS = [('davis', 'DAVIS 2016'), ('camvid', 'CamVid'), ('generated', 'generated clips'),
            ('real', 'real video without truth')]
REAL_VIDEO_DEPTH = 10       # regions the coarsest level may keep where the truth does not cover the frame
DEPTH_FACTOR = 2            # times the truth's segments, where it does
LARGEST_SLACK = 0.1         # over the largest true segment's share
DAVIS_IOU = 0.7             # mean best IoU on DAVIS
CAMVID_IOU = 0.5            # best IoU of each CamVid class
VSB100_STATEMENT = (
    'These figures are not VSB100\'s: the videos, their sizes and lengths differ, and '
    'each video here has one human annotation where VSB100 has four or five; DAVIS\'s '
    'annotation marks one object and leaves the background whole, so boundary '
    'precision and volume recall on it count every division of the background as '
    'wrong. The boundary matching is the 2 px square of the other boundary scores, not '
    'BSDS\'s one-to-one assignment. For orientation only, the published figures on '
    'VSB100 are: unsupervised methods 0.47–0.66 BPR and 0.51–0.64 VPR (F at ODS), '
    'humans 0.81 and 0.83.')


def mark(passed):
    return 'PASS' if passed else 'FAIL'


def depth_bound(result):
    if result['truth'] and result['covers']:
        return DEPTH_FACTOR * result['truth_segments']
    return REAL_VIDEO_DEPTH


def matched(result):
    """(level, pipeline, SLIC, Felzenszwalb) at each compared level where
    both baselines were matched."""
    out = []
    for k in result.get('compared', []):
        mine = result['pipeline'][k]
        slic = baseline_at(result, 'SLIC', mine['count'])
        felz = baseline_at(result, 'Felzenszwalb', mine['count'])
        if slic is not None and felz is not None:
            out.append((k, mine, slic, felz))
    return out


def comparisons(results):
    """Over RESULTS' compared levels: [BP at least SLIC's, BF at least both
    baselines', LC at least SLIC's (where there is one)] as (met, of)."""
    bp, bf, lc = [0, 0], [0, 0], [0, 0]
    for result in results:
        if not result['truth']:
            continue
        for _, mine, slic, felz in matched(result):
            bp[0] += mine['bp'] >= slic['bp']
            bp[1] += 1
            bf[0] += mine['bf'] >= slic['bf'] and mine['bf'] >= felz['bf']
            bf[1] += 1
            if mine.get('consistency') is not None and slic.get('consistency') is not None:
                lc[0] += mine['consistency'] >= slic['consistency']
                lc[1] += 1
    return bp, bf, lc


def best_text(result, label):
    entry = result['best'].get(label)
    if entry is None:
        return '–'
    return '%.3f (level %d, %d regions)' % (entry['iou'], entry['level'] + 1,
                                            result['pipeline'][entry['level']]['count'])


def vsb_counts(levels, key):
    return [level[key] for level in levels]


def goals(results, title):
    """The goals for the hierarchy on annotated video, pass or fail, then
    each sequence's figures and the VSB100-style precision-recall."""
    groups = {d: {n: r for n, r in results.items() if r['dataset'] == d} for d, _ in DATASETS}
    lines = ['# Goals on annotated video: %s' % title, '',
             'Each line is a goal, the figure measured, and PASS or FAIL. "At matched counts": '
             'at the compared levels, against SLIC-3D and per-frame Felzenszwalb matched to '
             'the level\'s count (see table.md). See docs/evaluation.md for each definition.', '',
             '| goal | data | measured | bar | |', '|---|---|---|---|---|']

    def row(goal, data, measured, bar, passed):
        lines.append('| %s | %s | %s | %s | %s |' % (goal, data, measured, bar, mark(passed)))

    for dataset, heading in DATASETS:
        group = groups[dataset]
        if not group:
            continue
        deep = [n for n, r in group.items() if r['pipeline'][-1]['count'] <= depth_bound(r)]
        row('levels go on up to the objects', heading, '%d of %d clips; coarsest: %s' % (
            len(deep), len(group), ', '.join('%s %d (bar %d)' % (n, r['pipeline'][-1]['count'],
                                                                 depth_bound(r))
                                             for n, r in group.items())),
            'coarsest level at most %d× the truth\'s segments where it covers the frame, '
            'else %d regions' % (DEPTH_FACTOR, REAL_VIDEO_DEPTH), len(deep) == len(group))
        with_truth = {n: r for n, r in group.items() if r['truth']}
        if with_truth:
            over = {n: max(l['largest'] for l in r['pipeline']) for n, r in with_truth.items()}
            kept = [n for n, r in with_truth.items()
                    if over[n] <= r['truth_largest'] + LARGEST_SLACK]
            row('no region takes the frame', heading, '%d of %d clips; %s' % (
                len(kept), len(with_truth), ', '.join('%s %.2f / %.2f' % (
                    n, over[n], r['truth_largest']) for n, r in with_truth.items())),
                'largest region of any level at most the largest true segment\'s share + %.1f '
                '(largest / truth)' % LARGEST_SLACK, len(kept) == len(with_truth))
    davis = groups['davis']
    if davis:
        ious = [max(e['iou'] for e in r['best'].values()) for r in davis.values()]
        row('objects are found', 'DAVIS 2016', 'mean best IoU %.3f (%.3f–%.3f) over %d sequences'
            % (np.mean(ious), min(ious), max(ious), len(ious)),
            'mean best IoU ≥ %.1f' % DAVIS_IOU, np.mean(ious) >= DAVIS_IOU)
    for name, result in groups['camvid'].items():
        ious = [e['iou'] for e in result['best'].values()]
        met = sum(i >= CAMVID_IOU for i in ious)
        row('objects are found', 'CamVid (%s)' % name, '%d of %d classes; mean best IoU %.3f'
            % (met, len(ious), np.mean(ious)), 'every class\'s best IoU ≥ %.1f' % CAMVID_IOU,
            met == len(ious))
    for dataset, heading in DATASETS:
        group = [r for r in groups[dataset].values() if r['truth']]
        if not group:
            continue
        bp, bf, lc = comparisons(group)
        row('boundaries as precise as the best', heading, 'BP ≥ SLIC\'s at %d of %d' % tuple(bp),
            'BP ≥ SLIC-3D\'s at matched counts', bp[0] == bp[1])
        row('boundaries as precise as the best', heading,
            'BF ≥ both at %d of %d' % tuple(bf),
            'BF ≥ SLIC-3D\'s and per-frame Felzenszwalb\'s at matched counts', bf[0] == bf[1])
        row('regions hold in time', heading, 'LC ≥ SLIC\'s at %d of %d' % tuple(lc),
            'label consistency ≥ SLIC-3D\'s at matched counts', lc[0] == lc[1])
    split = {n: sum(l['disconnected'] for l in r['pipeline']) for n, r in results.items()}
    row('regions hold in time', 'all clips', '%d regions not 6-connected over all levels%s' % (
        sum(split.values()), ''.join('; %s %d' % (n, s) for n, s in split.items() if s)),
        'every region one 6-connected piece', sum(split.values()) == 0)

    lines += ['', '## Each clip with truth', '',
              'Best IoU: the best single region of any level for each object, and the level '
              'that gave it; largest: the largest region\'s share at the finest and the '
              'coarsest level, against the largest true segment\'s; at matched counts: the '
              'compared levels where the pipeline meets each bar.', '',
              '| clip | levels (regions) | best IoU | largest: finest, coarsest / truth '
              '| BP ≥ SLIC | BF ≥ both | LC ≥ SLIC | not 6-connected |',
              '|---|---|---|---|---:|---:|---:|---:|']
    for name, result in results.items():
        if not result['truth']:
            continue
        levels = result['pipeline']
        if len(result['objects']) == 1:
            best = best_text(result, next(iter(result['objects'])))
        else:
            ious = [e['iou'] for e in result['best'].values()]
            best = 'mean %.3f over %d segments' % (np.mean(ious), len(ious))
        bp, bf, lc = comparisons([result])
        lines.append('| %s | %d (%d–%d) | %s | %.2f, %.2f / %.2f | %d of %d | %d of %d | %d of %d | %d |' % (
            name, len(levels), levels[0]['count'], levels[-1]['count'], best,
            levels[0]['largest'], levels[-1]['largest'], result['truth_largest'],
            bp[0], bp[1], bf[0], bf[1], lc[0], lc[1], split[name]))

    for name, result in groups['camvid'].items():
        lines += ['', '## %s: the best region of each class' % name, '',
                  '| class | share of the voxels | best IoU (level, regions) |', '|---|---:|---|']
        for label, object_name in sorted(result['objects'].items(), key=lambda x: int(x[0])):
            lines.append('| %s | %.3f | %s |' % (object_name, result['object_share'][label],
                                                best_text(result, label)))

    lines += ['', '## At matched counts', '',
              'pipeline / SLIC-3D / Felzenszwalb per frame; LC pipeline / SLIC-3D '
              '(Felzenszwalb\'s labels are not linked in time: 0).', '',
              '| clip | level | regions | BP | BR | BF | LC |', '|---|---:|---:|---|---|---|---|']

    def three(mine, slic, felz, key):
        return ' / '.join('%.3f' % s[key] for s in (mine, slic, felz))

    for name, result in results.items():
        if not result['truth']:
            continue
        for k, mine, slic, felz in matched(result):
            lc = ('%.3f / %.3f' % (mine['consistency'], slic['consistency'])
                  if mine.get('consistency') is not None and slic.get('consistency') is not None
                  else '–')
            lines.append('| %s | %d | %d | %s | %s | %s | %s |' % (
                name, k + 1, mine['count'], three(mine, slic, felz, 'bp'),
                three(mine, slic, felz, 'br'), three(mine, slic, felz, 'bf'), lc))

    lines += ['', '## Boundary and volume precision–recall over the hierarchy (VSB100 style)', '',
              VSB100_STATEMENT, '',
              'Each level of the hierarchy is one threshold. ODS: one level index for every '
              'video of the dataset (a video with fewer levels stays at its coarsest), the '
              'counts summed over the videos, the index of the best F; OSS: each video at '
              'its own best level, the counts summed. F (precision, recall; level). Beside '
              'the whole hierarchy, the pipeline at its compared levels only and the baselines '
              'at the counts matched to them (of an interpolated pair, the run nearer in '
              'count), each compared level one threshold, finest first.', '',
              '| data | method | BPR ODS | BPR OSS | VPR ODS | VPR OSS |',
              '|---|---|---|---|---|---|']

    def thresholds(result, method):
        if method == 'hierarchy':
            return result['pipeline']
        if method == 'pipeline':
            return [result['pipeline'][k] for k in result['compared']]
        return result['baselines'][method]

    for dataset, heading in DATASETS:
        group = [r for r in groups[dataset].values() if r['truth']]
        if not group:
            continue
        for method, label in (('hierarchy', 'pipeline, every level'),
                              ('pipeline', 'pipeline, compared levels'),
                              ('SLIC', 'SLIC-3D, matched'),
                              ('Felzenszwalb', 'Felzenszwalb per frame, matched')):
            levels = [thresholds(r, method) for r in group]
            if not all(levels):
                continue
            cells = []
            for key in ('boundary_counts', 'volume_counts'):
                videos = [vsb_counts(l, key) for l in levels]
                f, p, r, k = metrics.ods(videos)
                cells.append('%.3f (%.3f, %.3f; %s %d)' % (
                    f, p, r, 'level' if method == 'hierarchy' else 'compared', k + 1))
                _, (f, p, r) = metrics.oss(videos)
                cells.append('%.3f (%.3f, %.3f)' % (f, p, r))
            lines.append('| %s (%d) | %s | %s |' % (heading, len(group), label, ' | '.join(cells)))
    lines += ['', 'Per video, at its own best level (OSS):', '',
              '| clip | BPR F (P, R; level) | VPR F (P, R; level) |', '|---|---|---|']
    for name, result in results.items():
        if not result['truth']:
            continue
        cells = []
        for key in ('boundary_counts', 'volume_counts'):
            (f, p, r, k), = metrics.oss([vsb_counts(result['pipeline'], key)])[0]
            cells.append('%.3f (%.3f, %.3f; level %d)' % (f, p, r, k + 1))
        lines.append('| %s | %s |' % (name, ' | '.join(cells)))

    lines += ['', '## Pictures', '',
              'pictures/<clip>-levels.png: frames across the clip at levels from the finest to the '
              'coarsest; pictures/<clip>-best.png: the best region of each object (magenta) over '
              'its true outline (green).', '']
    return '\n'.join(lines)

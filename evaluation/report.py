"""Tables (markdown) and plots of the evaluation's results."""

import math
import os

import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib import ticker  # noqa: E402

# key, heading, format, direction (+1: higher is better, -1: lower)
SCORES = [
    ('ue', 'UE', '%.4f', -1),
    ('br', 'BR', '%.3f', +1),
    ('bp', 'BP', '%.3f', +1),
    ('asa', 'ASA', '%.3f', +1),
    ('ev', 'EV', '%.3f', +1),
    ('duration', 'duration', '%.1f', 0),
    ('largest', 'largest', '%.0f %%', 0),
    ('edges', 'edges', '%.0f %%', 0),
]
NAMES = {'ue': '3D undersegmentation error', 'br': 'boundary recall (2 px)',
         'bp': 'boundary precision (2 px)', 'edges': 'boundary pixels (share)',
         'asa': 'achievable segmentation accuracy', 'ev': 'explained variation',
         'duration': 'mean region duration (frames)', 'largest': 'largest region (share)'}
LEGEND = ('UE: 3D undersegmentation error, leakage form (lower is better); '
          'BR: boundary recall within 2 px, per frame; BP: boundary precision, the '
          'share of region boundary pixels within 2 px of a true one; ASA: achievable segmentation '
          'accuracy; EV: explained variation of the colour; duration: mean frames from '
          'a region\'s first to its last; largest: the biggest region\'s share of the '
          'voxels; edges: the share of pixels on a region boundary (ragged regions '
          'have many, and a high BR for nothing). Felzenszwalb\'s regions count per frame (its labels are not linked '
          'in time). See docs/evaluation.md.')
SLACK_BR = 0.02     # boundary recall may trail SLIC's by this much
MOST_OF_IT = 0.5    # no region may hold more than this share where the truth has none


def cell(scores, key, fmt):
    if key not in scores:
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
        keys = (['ue', 'br', 'bp', 'asa', 'ev', 'duration', 'largest', 'edges']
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
                axis.plot([s['count'] for s in scores], [s[key] for s in scores], fmt,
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

"""The goals' verdicts in goals.md on small made-up results.
Run: /usr/bin/python3 evaluation/test_report.py"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    import report
except ImportError:         # python3-matplotlib, which make evaluate installs
    report = None


def level(count, **scores):
    out = {'count': count, 'largest': 0.1, 'disconnected': 0, 'bp': 0.5, 'br': 0.9, 'bf': 0.6,
           'consistency': 0.8, 'boundary_counts': [1, 2, 1, 1], 'volume_counts': [1, 2, 1, 1],
           'iou': {'2': 0.5}}
    out.update(scores)
    return out


def result(dataset, levels, slic, felz, covers=False, segments=2, best=0.5):
    return {'about': 'made up', 'dataset': dataset, 'truth': True, 'covers': covers,
            'truth_largest': 0.9, 'truth_segments': segments, 'objects': {'2': 'thing'},
            'object_share': {'2': 0.1}, 'pipeline': levels, 'compared': [0],
            'best': {'2': {'iou': best, 'level': 0, 'region': 1}},
            'baselines': {'SLIC': [dict(slic, target=levels[0]['count'], runs=[{'count': 1}])],
                          'Felzenszwalb': [dict(felz, target=levels[0]['count'],
                                                runs=[{'count': 1}])]}}


@unittest.skipUnless(report, 'needs python3-matplotlib')
class Goals(unittest.TestCase):
    # (what, truth covers the frame, segments, coarsest count, bound, within it)
    DEPTH = [
        ('DAVIS: 10 regions', False, 2, 10, 10, True),
        ('DAVIS: 11 regions', False, 2, 11, 10, False),
        ('CamVid: twice its 11 classes', True, 11, 22, 22, True),
        ('CamVid: one more', True, 11, 23, 22, False),
    ]

    def test_depth(self):
        for what, covers, segments, coarsest, bound, within in self.DEPTH:
            with self.subTest(what):
                r = result('camvid' if covers else 'davis', [level(coarsest)], level(coarsest),
                           level(coarsest), covers, segments)
                self.assertEqual(report.depth_bound(r), bound)
                line = [l for l in report.goals({'x': r}, 't').splitlines()
                        if l.startswith('| levels go on up')][0]
                self.assertTrue(line.endswith('| PASS |' if within else '| FAIL |'), line)

    # (what, pipeline's scores, SLIC's, Felzenszwalb's, [BP, BF, LC] met)
    MATCHED = [
        ('ahead of both', dict(bp=0.5, bf=0.6, consistency=0.9), dict(bp=0.4, bf=0.5, consistency=0.8),
         dict(bp=0.4, bf=0.5, consistency=0.0), [1, 1, 1]),
        ('equal counts as met', {}, {}, {}, [1, 1, 1]),
        ('F behind Felzenszwalb only', {}, dict(bf=0.5), dict(bf=0.7), [1, 0, 1]),
        ('behind SLIC in all three', {}, dict(bp=0.6, bf=0.7, consistency=0.9), {}, [0, 0, 0]),
    ]

    def test_matched_counts(self):
        for what, mine, slic, felz, met in self.MATCHED:
            with self.subTest(what):
                r = result('davis', [level(50, **mine)], level(50, **slic), level(50, **felz))
                found = report.comparisons([r])
                self.assertEqual([c[0] for c in found], met)
                self.assertEqual([c[1] for c in found], [1, 1, 1])

    def test_objects_found(self):
        for best, verdict in ((0.7, 'PASS'), (0.69, 'FAIL')):
            with self.subTest(best):
                r = result('davis', [level(5)], level(5), level(5), best=best)
                line = [l for l in report.goals({'x': r}, 't').splitlines()
                        if l.startswith('| objects are found')][0]
                self.assertTrue(line.endswith('| %s |' % verdict), line)


if __name__ == '__main__':
    unittest.main()

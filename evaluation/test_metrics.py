"""The evaluation's scores on small fixtures whose answers are worked out by
hand. Run: /usr/bin/python3 evaluation/test_metrics.py"""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metrics  # noqa: E402


def volume(*frames):
    """A (T, H, W) array from frames given as nested lists."""
    return np.array(frames)


# Two true segments of 4 voxels each in a 1 x 2 x 4 clip: left and right half.
HALVES = volume([[1, 1, 2, 2], [1, 1, 2, 2]])


class TruthScores(unittest.TestCase):
    # (what, labels, undersegmentation error, achievable accuracy)
    CASES = [
        ('the truth itself', HALVES, 0.0, 1.0),
        ('other label values, same partition', HALVES * -7 + 100, 0.0, 1.0),
        ('one voxel per region', np.arange(8).reshape(1, 2, 4), 0.0, 1.0),
        ('one region over both halves: each pair leaks min(4, 4)',
         np.zeros((1, 2, 4), int), 1.0, 0.5),
        # A holds 4 voxels of the left half and 1 of the right: pairs
        # (A, left) min(4, 1) = 1 and (A, right) min(1, 4) = 1; B is clean.
        ('one region spills one voxel', volume([[5, 5, 5, 9], [5, 5, 9, 9]]), 2 / 8, 7 / 8),
        # A = 6 voxels of the left (4) and right (2) half: min(4, 2) + min(2, 4)
        ('a region across the boundary', volume([[3, 3, 3, 4], [3, 3, 3, 4]]), 4 / 8, 6 / 8),
    ]

    def test_cases(self):
        for what, labels, ue, asa in self.CASES:
            with self.subTest(what):
                self.assertAlmostEqual(metrics.undersegmentation_error(labels, HALVES), ue)
                self.assertAlmostEqual(metrics.achievable_accuracy(labels, HALVES), asa)

    def test_leakage_is_counted_in_space_time(self):
        # The region is right in frame 0 and wrong in frame 1: its voxels in
        # frame 1's right half leak out of the left segment.
        truth = np.concatenate([HALVES, HALVES])
        labels = np.concatenate([HALVES, np.ones_like(HALVES)])
        # region 1: 4 left (frame 0) + 8 (frame 1, 4 left, 4 right); region 2 clean
        # pairs: (1, left) min(8, 4) = 4, (1, right) min(4, 8) = 4
        self.assertAlmostEqual(metrics.undersegmentation_error(labels, truth), 8 / 16)
        self.assertAlmostEqual(metrics.achievable_accuracy(labels, truth), 12 / 16)


def edge_at(column):
    """A 1 x 4 x 8 frame of two regions whose boundary pixels are COLUMN."""
    row = (np.arange(8) > column).astype(int)
    return np.repeat(row[None, None, :], 4, axis=1)


class BoundaryRecall(unittest.TestCase):
    # Truth: a vertical edge between columns 2 and 3.
    TRUTH = edge_at(2)

    # (what, labels, tolerance, recall)
    CASES = [
        ('the same edge, no tolerance', edge_at(2), 0, 1.0),
        ('an edge 2 pixels off, tolerance 2', edge_at(4), 2, 1.0),
        ('an edge 2 pixels off, tolerance 1', edge_at(4), 1, 0.0),
        ('an edge 1 pixel to the left, tolerance 1', edge_at(1), 1, 1.0),
        ('no edge at all', np.ones((1, 4, 8), int), 5, 0.0),
    ]

    def test_cases(self):
        for what, labels, tolerance, recall in self.CASES:
            with self.subTest(what):
                self.assertAlmostEqual(
                    metrics.boundary_recall(labels, self.TRUTH, tolerance), recall)

    def test_precision_is_recall_the_other_way_round(self):
        # a second edge in the labels, 4 pixels from the true one: all true
        # boundary pixels are found, half the region's are near one
        labels = edge_at(2) + edge_at(6)
        self.assertAlmostEqual(metrics.boundary_recall(labels, self.TRUTH, 1), 1.0)
        self.assertAlmostEqual(metrics.boundary_precision(labels, self.TRUTH, 1), 0.5)
        # boundary pixels: column 2 of the truth, 4 of 32 pixels
        self.assertAlmostEqual(metrics.boundary_share(self.TRUTH), 4 / 32)
        self.assertAlmostEqual(metrics.boundary_share(labels), 8 / 32)

    def test_frames_are_scored_on_their_own(self):
        truth = np.concatenate([self.TRUTH, self.TRUTH])
        # frame 0 finds the edge; frame 1 is one region with a label of its
        # own, which differs from frame 0 only across time
        labels = np.concatenate([self.TRUTH, np.full_like(self.TRUTH, 7)])
        self.assertAlmostEqual(metrics.boundary_recall(labels, truth, 1), 0.5)

    def test_tolerance_is_a_square(self):
        # truth: one odd pixel at (2, 3), boundary pixels (2, 2), (1, 3) and
        # (2, 3); labels: one odd pixel at (0, 1), boundary pixels (0, 0) and
        # (0, 1). Each true one is 2 away in y, x or both (diagonally 2, 2:
        # a disc of radius 2 would miss it).
        truth = np.ones((1, 5, 5), int)
        truth[0, 2, 3] = 2
        labels = np.ones((1, 5, 5), int)
        labels[0, 0, 1] = 2
        self.assertAlmostEqual(metrics.boundary_recall(labels, truth, 1), 0.0)
        self.assertAlmostEqual(metrics.boundary_recall(labels, truth, 2), 1.0)


class ExplainedVariation(unittest.TestCase):
    # Red channel 0, 0, 1, 1 and the others 0; the mean is 0.5, the total
    # variation 4 * 0.25 = 1.
    COLOUR = np.zeros((1, 1, 4, 3))
    COLOUR[0, 0, 2:, 0] = 1.0

    # (what, labels, explained variation)
    CASES = [
        ('one region', volume([[1, 1, 1, 1]]), 0.0),
        ('one voxel per region', volume([[1, 2, 3, 4]]), 1.0),
        ('regions of the two colours', volume([[1, 1, 2, 2]]), 1.0),
        # means 1/3 (3 voxels) and 1: 3 (1/3 - 1/2)^2 + (1 - 1/2)^2 = 1/12 + 1/4
        ('three and one', volume([[1, 1, 1, 2]]), 1 / 3),
    ]

    def test_cases(self):
        for what, labels, ev in self.CASES:
            with self.subTest(what):
                self.assertAlmostEqual(metrics.explained_variation(labels, self.COLOUR), ev)

    def test_channels_add_up(self):
        # the same split in green adds the same explained and total parts
        colour = self.COLOUR.copy()
        colour[0, 0, :, 1] = [0.0, 0.0, 0.0, 1.0]
        # green: total 3/4, explained by [1, 1, 1, 2]: 3/4 (its split is exact)
        self.assertAlmostEqual(
            metrics.explained_variation(volume([[1, 1, 1, 2]]), colour),
            (1 / 3 + 3 / 4) / (1 + 3 / 4))


class RegionsInTime(unittest.TestCase):
    def test_duration_from_first_to_last_frame(self):
        # A in frames 0-3; B in frames 1 and 3 (3 frames from first to last);
        # C in frame 2 only
        labels = volume([[1, 1]], [[1, 2]], [[1, 3]], [[1, 2]])
        self.assertAlmostEqual(metrics.mean_duration(labels), (4 + 3 + 1) / 3)

    def test_per_frame_labels_split_regions_by_frame(self):
        labels = volume([[1, 1, 2]], [[1, 2, 2]], [[5, 5, 5]])
        split = metrics.per_frame_labels(labels)
        self.assertEqual(metrics.region_count(split), 5)
        self.assertAlmostEqual(metrics.mean_duration(split), 1.0)
        # within a frame the partition is kept
        np.testing.assert_array_equal(split[0, 0, 0] == split[0, 0, :], [True, True, False])

    def test_largest_share_and_count(self):
        labels = volume([[4, 4, 4, 9]], [[4, 0, 0, 9]])
        self.assertEqual(metrics.region_count(labels), 3)
        self.assertAlmostEqual(metrics.largest_share(labels), 4 / 8)

    def test_score_without_truth_leaves_out_the_truth_scores(self):
        labels = volume([[1, 2]])
        out = metrics.score(labels, np.zeros((1, 1, 2, 3)))
        self.assertEqual(sorted(out), ['disconnected', 'duration', 'edges', 'ev', 'largest', 'regions'])
        out = metrics.score(labels, np.zeros((1, 1, 2, 3)), truth=labels)
        self.assertEqual((out['ue'], out['br'], out['bp'], out['asa']), (0.0, 1.0, 1.0, 1.0))


if __name__ == '__main__':
    unittest.main()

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



class UnlabelledVoxels(unittest.TestCase):
    V = metrics.VOID
    # left half segment 1, right half 2, the last column unlabelled
    TRUTH = volume([[1, 1, 2, V], [1, 1, 2, V]])

    def test_unlabelled_voxels_count_for_nothing(self):
        # one region over the right half and the unlabelled column: it is
        # clean where the truth says anything
        labels = volume([[1, 1, 2, 2], [1, 1, 2, 2]])
        self.assertAlmostEqual(metrics.undersegmentation_error(labels, self.TRUTH), 0.0)
        self.assertAlmostEqual(metrics.achievable_accuracy(labels, self.TRUTH), 1.0)
        self.assertEqual(metrics.best_iou(labels, self.TRUTH), {1: (1.0, 1), 2: (1.0, 2)})

    def test_no_true_boundary_beside_unlabelled_pixels(self):
        # the true boundary is column 1 only; column 2 borders the unlabelled
        # column and is no boundary
        self.assertEqual(np.count_nonzero(metrics.true_boundaries(self.TRUTH)), 2)

    def test_region_boundaries_near_unlabelled_pixels_are_not_judged(self):
        # 1 x 1 x 8: labelled 1 1 1 2 2 2, then two unlabelled pixels; the
        # region boundary at column 6 lies beside them, the one at 0 is wrong
        truth = volume([[1, 1, 1, 2, 2, 2, self.V, self.V]])
        labels = volume([[1, 2, 2, 3, 3, 3, 3, 4]])
        # region boundary pixels: 0, 2, 6; column 6 within 1 of void
        hit, judged, found, total = metrics.boundary_counts(labels, truth, 1)
        self.assertEqual((hit, judged, found, total), (1, 2, 1, 1))

    def test_largest_share_and_segments_of_the_truth(self):
        self.assertAlmostEqual(metrics.truth_largest_share(self.TRUTH), 4 / 8)
        self.assertEqual(metrics.truth_segment_count(self.TRUTH), 2)


class BoundaryF(unittest.TestCase):
    # (what, (hit, judged, found, total), precision, recall, F)
    CASES = [
        ('perfect', (4, 4, 4, 4), 1.0, 1.0, 1.0),
        ('half the region boundaries right, all found', (4, 8, 4, 4), 0.5, 1.0, 2 / 3),
        ('nothing found', (0, 5, 0, 4), 0.0, 0.0, 0.0),
        ('no region boundary: nothing drawn is wrong', (0, 0, 0, 4), 1.0, 0.0, 0.0),
        ('no true boundary: every one is found', (0, 5, 0, 0), 0.0, 1.0, 0.0),
    ]

    def test_cases(self):
        for what, counts, precision, recall, f in self.CASES:
            with self.subTest(what):
                got = metrics.precision_recall(counts)
                for value, expected in zip(got, (precision, recall, f)):
                    self.assertAlmostEqual(value, expected)

    def test_f_of_a_segmentation(self):
        # the truth's edge and a second one 4 pixels off (see BoundaryRecall)
        labels = edge_at(2) + edge_at(6)
        self.assertAlmostEqual(metrics.boundary_f(labels, BoundaryRecall.TRUTH, 1), 2 / 3)


class BestIoU(unittest.TestCase):
    # 1 x 2 x 4, the object (2) the right half
    TRUTH = HALVES

    # (what, labels, object's best IoU, the region that gives it)
    CASES = [
        ('the object itself', HALVES * 10, 1.0, 20),
        ('one region for all', np.zeros((1, 2, 4), int), 0.5, 0),
        # region 5: 3 of the object's 4 voxels and nothing else: 3 / 4
        ('a region that misses one object voxel', volume([[0, 0, 0, 5], [0, 0, 5, 5]]), 3 / 4, 5),
        ('two halves of the object: the larger', volume([[0, 0, 7, 8], [0, 0, 7, 7]]), 3 / 4, 7),
    ]

    def test_cases(self):
        for what, labels, iou, region in self.CASES:
            with self.subTest(what):
                found = metrics.best_iou(labels, self.TRUTH, [2])
                self.assertAlmostEqual(found[2][0], iou)
                self.assertEqual(found[2][1], region)

    def test_a_region_over_the_boundary(self):
        # region 5 holds 3 object voxels and 1 background voxel: 3 / (4 + 4 - 3)
        labels = volume([[0, 5, 5, 9], [0, 0, 5, 5]])
        self.assertAlmostEqual(metrics.best_iou(labels, self.TRUTH, [2])[2][0], 3 / 5)

    def test_iou_is_over_space_time(self):
        # right in frame 0, the whole frame in frame 1: 4 / (8 + 4 - 4)
        truth = np.concatenate([HALVES, HALVES])
        labels = np.concatenate([HALVES, np.full_like(HALVES, 2)])
        self.assertAlmostEqual(metrics.best_iou(labels, truth, [2])[2][0], 8 / 12)

    def test_an_object_not_in_the_truth_is_left_out(self):
        self.assertEqual(metrics.best_iou(HALVES, HALVES, [3]), {})


def still(frames, h, w):
    """Flow of no motion for FRAMES frames of H x W."""
    return np.zeros((frames - 1, h, w, 2))


class LabelConsistency(unittest.TestCase):
    def test_flow_targets(self):
        flow = np.zeros((1, 2, 3, 2))
        flow[0, 0, 0] = [1.0, 1.0]      # (0, 0) to (1, 1): index 4
        flow[0, 0, 1] = [0.4, -0.3]     # rounds to itself: index 1
        flow[0, 1, 2] = [1.0, 0.0]      # out of the frame
        targets = metrics.flow_targets(flow)
        np.testing.assert_array_equal(targets, [[4, 1, 2, 3, 4, -1]])

    # the object (2) in columns 1-2 of a 1 x 4 row, still; (what, labels of
    # the two frames, consistency)
    TRUTH = volume([[1, 2, 2, 1]], [[1, 2, 2, 1]])
    CASES = [
        ('regions that stay', volume([[1, 2, 2, 3]], [[1, 2, 2, 3]]), 1.0),
        ('other label values, the same regions', volume([[1, 2, 2, 3]], [[1, 2, 2, 3]]) * 5, 1.0),
        ('one object pixel changes region', volume([[1, 2, 2, 3]], [[1, 2, 4, 3]]), 0.5),
        ('per frame labels never stay', metrics.per_frame_labels(volume([[1, 2, 2, 3]], [[1, 2, 2, 3]])), 0.0),
        ('the background changing is not counted', volume([[1, 2, 2, 3]], [[7, 2, 2, 8]]), 1.0),
    ]

    def test_cases_of_a_still_object(self):
        targets = metrics.flow_targets(still(2, 1, 4))
        for what, labels, consistency in self.CASES:
            with self.subTest(what):
                self.assertAlmostEqual(
                    metrics.label_consistency(labels, self.TRUTH, targets, [2]), consistency)

    def test_motion_is_followed(self):
        # the object moves one pixel right; its regions move with it
        truth = volume([[1, 2, 2, 1, 1]], [[1, 1, 2, 2, 1]])
        labels = volume([[1, 5, 6, 1, 1]], [[1, 1, 5, 6, 1]])
        flow = np.zeros((1, 1, 5, 2))
        flow[..., 0] = 1.0
        targets = metrics.flow_targets(flow)
        self.assertAlmostEqual(metrics.label_consistency(labels, truth, targets, [2]), 1.0)
        # without the motion, neither object pixel lands on its region: (1, 1)
        # lands on 1 (object, region 1 against 5), (1, 2) on 2 (object, 5 against 6)
        self.assertAlmostEqual(
            metrics.label_consistency(labels, truth, metrics.flow_targets(still(2, 1, 5)), [2]), 0.0)

    def test_pixels_that_leave_the_object_or_the_frame_are_not_counted(self):
        truth = volume([[2, 2, 1]], [[1, 2, 2]])
        labels = volume([[1, 1, 3]], [[4, 4, 4]])
        flow = np.zeros((1, 1, 3, 2))
        flow[0, 0, 0, 0] = -1.0     # (0, 0) leaves the frame
        # (0, 1) stays on the object at (0, 1): region 1 against 4
        targets = metrics.flow_targets(flow)
        self.assertAlmostEqual(metrics.label_consistency(labels, truth, targets, [2]), 0.0)
        # nothing that qualifies: no figure
        self.assertIsNone(metrics.label_consistency(labels, volume([[2, 1, 1]], [[1, 2, 2]]),
                                                    metrics.flow_targets(still(2, 1, 3)), [2]))

    def test_every_labelled_segment_by_default(self):
        # background pixel (0, 3) changes region: 3 of 4 keep theirs
        labels = volume([[1, 2, 2, 3]], [[1, 2, 2, 9]])
        targets = metrics.flow_targets(still(2, 1, 4))
        self.assertAlmostEqual(metrics.label_consistency(labels, self.TRUTH, targets), 3 / 4)


class Connectivity(unittest.TestCase):
    # (what, labels, regions not 6-connected)
    CASES = [
        ('one region', np.zeros((2, 3, 3), int), 0),
        ('two pieces in one frame', volume([[1, 2, 1]]), 1),
        ('touching only at a corner', volume([[1, 2], [2, 1]]), 2),
        ('joined through the next frame', volume([[1, 2, 1]], [[1, 1, 1]]), 0),
        ('apart in time', volume([[1, 1]], [[2, 2]], [[1, 1]]), 1),
        # frame 0 has region 1 at the left, frame 1 at the right: they touch
        # across time only diagonally
        ('diagonal in time', volume([[1, 2]], [[2, 1]]), 2),
    ]

    def test_cases(self):
        for what, labels, split in self.CASES:
            with self.subTest(what):
                self.assertEqual(metrics.disconnected_regions(labels), split)


class VolumePrecisionRecall(unittest.TestCase):
    # (what, labels, precision, recall) against HALVES: N 8, largest segment
    # 4, 2 segments
    CASES = [
        ('the truth itself', HALVES, 1.0, 1.0),
        # recall: each segment lies whole in the one region, (4 - 1) + (4 - 1) over 8 - 2
        ('one region for all: precision 0', np.zeros((1, 2, 4), int), 0.0, 1.0),
        ('one voxel a region: recall 0', np.arange(8).reshape(1, 2, 4), 1.0, 0.0),
        # region 3: 4 left and 2 right voxels, region 4: 2 right; precision
        # 4 + 2 - 4 over 8 - 4; recall (4 - 1) + (2 - 1) over 8 - 2
        ('a region across the boundary', volume([[3, 3, 3, 4], [3, 3, 3, 4]]), (4 + 2 - 4) / 4, (4 - 1 + 2 - 1) / 6),
    ]

    def test_cases(self):
        for what, labels, precision, recall in self.CASES:
            with self.subTest(what):
                p, r, _ = metrics.precision_recall(metrics.volume_counts(labels, HALVES))
                self.assertAlmostEqual(p, precision)
                self.assertAlmostEqual(r, recall)


class OptimalScales(unittest.TestCase):
    # two videos, counts (precision part, whole, recall part, whole) at each level
    A = [(1, 2, 2, 2), (2, 2, 1, 2)]        # F 2/3 at both
    B = [(0, 2, 2, 2), (2, 2, 2, 2), (2, 2, 0, 2)]     # F 0, 1, 0

    def test_ods_sums_over_videos_at_one_level(self):
        f, p, r, k = metrics.ods([self.A, self.B])
        # level 0: (1, 4, 4, 4): P 1/4, R 1, F 0.4; level 1: (4, 4, 3, 4):
        # F 6/7; level 2: A stays at its level 1, (4, 4, 1, 4): F 0.4
        self.assertEqual(k, 1)
        self.assertAlmostEqual(f, 6 / 7)
        self.assertAlmostEqual((p, r), (1.0, 0.75))

    def test_oss_takes_each_video_at_its_best(self):
        each, (f, p, r) = metrics.oss([self.A, self.B])
        self.assertEqual([e[3] for e in each], [0, 1])
        self.assertAlmostEqual(each[1][0], 1.0)
        # A at level 0 and B at level 1: (3, 4, 4, 4)
        self.assertAlmostEqual(f, 2 * 0.75 / 1.75)


if __name__ == '__main__':
    unittest.main()

"""The readers of the annotated real video on a tiny fixture of two frames
in each dataset's layout, and the naming of a run's output folder.
Run: /usr/bin/python3 evaluation/test_annotated.py"""

import datetime
import os
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import annotated  # noqa: E402
import folders  # noqa: E402
import metrics  # noqa: E402

try:
    import cv2
except ImportError:         # python3-opencv, which make evaluate installs
    cv2 = None


def write_rgb(path, rgb):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    assert cv2.imwrite(path, cv2.cvtColor(rgb, cv2.COLOR_RGB2BGR))


def write_index(path, index):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    assert cv2.imwrite(path, index)


@unittest.skipUnless(cv2, 'needs python3-opencv')
class Readers(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def davis_fixture(self):
        """Two 8 x 16 frames: a grey background, the object a white square
        at columns 4-7 in frame 0 and 8-11 in frame 1."""
        for t in range(2):
            rgb = np.full((8, 16, 3), 100, np.uint8)
            mask = np.zeros((8, 16), np.uint8)
            rgb[2:6, 4 + 4 * t:8 + 4 * t] = 250
            mask[2:6, 4 + 4 * t:8 + 4 * t] = 255
            write_rgb(os.path.join(self.root, 'davis2016', 'JPEGImages', '480p', 'toy',
                                   '%05d.jpg' % t), rgb)
            write_index(os.path.join(self.root, 'davis2016', 'Annotations', '480p', 'toy',
                                     '%05d.png' % t), mask)

    def camvid_fixture(self):
        """Two 6 x 8 frames: sky (0) above, road (3) below, one unlabelled
        pixel (11), a car (8) in frame 1 only."""
        for t in range(2):
            index = np.full((6, 8), 3, np.uint8)
            index[:3] = 0
            index[5, 7] = 11
            if t == 1:
                index[4, 2:4] = 8
            rgb = np.stack([index * 20] * 3, axis=-1).astype(np.uint8)
            name = '0016E5_%05d.png' % (8039 + 2 * t)
            write_rgb(os.path.join(self.root, 'camvid', '0016E5', 'frames', name), rgb)
            write_index(os.path.join(self.root, 'camvid', '0016E5', 'labels', name), index)

    def test_davis_at_its_own_size(self):
        self.davis_fixture()
        clip = annotated.davis_clip(self.root, 'toy', frames=5, width=16)
        self.assertEqual(clip['video'].shape, (2, 8, 16, 3))
        self.assertEqual(clip['truth'].dtype, np.int32)
        expected = np.ones((2, 8, 16), np.int32)
        expected[0, 2:6, 4:8] = 2
        expected[1, 2:6, 8:12] = 2
        np.testing.assert_array_equal(clip['truth'], expected)
        # JPEG keeps the colours near: grey background, white object
        self.assertLess(abs(clip['video'][0, 0, 0, 0] - 100 / 255), 0.03)
        self.assertGreater(clip['video'][1, 3, 9].min(), 0.9)
        self.assertEqual((clip['name'], clip['dataset'], clip['objects'], clip['covers']),
                         ('davis-toy', 'davis', {2: 'toy'}, False))

    def test_davis_shrunk_and_from_a_later_frame(self):
        self.davis_fixture()
        clip = annotated.davis_clip(self.root, 'toy', start=1, width=8)
        self.assertEqual(clip['video'].shape, (1, 4, 8, 3))
        # the square at columns 8-11 of 16, rows 2-5 of 8: columns 4-5, rows 1-2
        np.testing.assert_array_equal(np.argwhere(clip['truth'][0] == 2)[[0, -1]], [[1, 4], [2, 5]])
        self.assertIn('frames 1-1 at 8x4', clip['about'])

    def test_camvid_classes_and_unlabelled_pixels(self):
        self.camvid_fixture()
        clip = annotated.camvid_clip(self.root, width=8)
        self.assertEqual(clip['video'].shape, (2, 6, 8, 3))
        truth = clip['truth']
        self.assertEqual(truth[0, 0, 0], 1)          # sky, class 0
        self.assertEqual(truth[0, 4, 0], 4)          # road, class 3
        self.assertEqual(truth[1, 4, 2], 9)          # car, class 8
        self.assertEqual(truth[0, 5, 7], metrics.VOID)
        self.assertEqual(clip['objects'], {1: 'Sky', 4: 'Road', 9: 'Car'})
        self.assertTrue(clip['covers'])
        self.assertIn('frames 08039-08041', clip['about'])

    def test_a_stretch_past_the_end_is_refused(self):
        self.camvid_fixture()
        with self.assertRaises(ValueError):
            annotated.camvid_clip(self.root, start=2)

    def test_parts_and_missing_data(self):
        self.assertEqual(annotated.annotated_clips(os.path.join(self.root, 'none')), [])
        self.davis_fixture()
        self.camvid_fixture()
        # a name picks one clip of either part, at the width asked for
        clips = annotated.annotated_clips(self.root, names=['camvid'], width=4)
        self.assertEqual([c['name'] for c in clips], ['camvid'])
        self.assertEqual(clips[0]['video'].shape, (2, 3, 4, 3))
        # asked for more frames, the default stretch stops where the held-out
        # one starts
        saved = annotated.CAMVID_HELDOUT_START
        try:
            annotated.CAMVID_HELDOUT_START = 1
            clips = annotated.annotated_clips(self.root, names=['camvid'], frames=40, width=4)
            self.assertEqual(len(clips[0]['video']), 1)
        finally:
            annotated.CAMVID_HELDOUT_START = saved
        # the fixture lacks the held-out sequences and frames
        with self.assertRaises(ValueError):
            annotated.annotated_clips(self.root, heldout=True)


class HeldOutPart(unittest.TestCase):
    def test_the_parts_do_not_overlap(self):
        self.assertFalse(set(annotated.DAVIS_HELDOUT) & set(annotated.DAVIS_DEFAULT))
        self.assertEqual(sorted(annotated.DAVIS_HELDOUT + annotated.DAVIS_DEFAULT),
                         sorted(annotated.DAVIS_SEQUENCES))
        self.assertFalse(set(annotated.DEFAULT) & set(annotated.HELDOUT))
        # CamVid's default stretch ends before the held-out one begins
        self.assertLessEqual(annotated.FRAMES, annotated.CAMVID_HELDOUT_START)


class RunFolders(unittest.TestCase):
    NOW = datetime.datetime(2026, 12, 19, 9, 50, tzinfo=datetime.timezone.utc)

    def test_named_by_date_and_commit_and_linked(self):
        with tempfile.TemporaryDirectory() as root:
            # (commit, changed worktree, the folder's name)
            cases = [('ddbb44b', False, '2026-12-19-0950-ddbb44b'),
                     ('ddbb44b', False, '2026-12-19-0950-ddbb44b-2'),
                     ('ddbb44b', True, '2026-12-19-0950-ddbb44b-dirty'),
                     (None, False, '2026-12-19-0950-nocommit')]
            for commit, dirty, name in cases:
                with self.subTest(name):
                    folder = folders.run_folder(root, self.NOW, commit, dirty)
                    self.assertEqual(folder, os.path.join(root, name))
                    self.assertTrue(os.path.isdir(folder))
                    self.assertEqual(os.readlink(os.path.join(root, 'latest')), name)
            # the earlier runs are kept
            self.assertEqual(len(os.listdir(root)), len(cases) + 1)

    def test_a_latest_that_is_not_a_link_is_left_alone(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'latest'))
            folders.run_folder(root, self.NOW, 'abc1234')
            self.assertFalse(os.path.islink(os.path.join(root, 'latest')))


if __name__ == '__main__':
    unittest.main()

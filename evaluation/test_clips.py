"""The evaluation's clips: the extra families are what their docstrings say,
the renderer's light and sensor hooks do what they promise, and the real
stretches come from where the table says.
Run: /usr/bin/python3 evaluation/test_clips.py"""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clips  # noqa: E402


class ExtraFamilies(unittest.TestCase):
    # (family, (frames, height, width), true segments)
    CASES = [
        ('street', (40, 108, 192), 8),
        ('night', (56, 108, 144), 6),
        ('toys', (24, 150, 200), 6),
        ('plaza', (32, 144, 256), 17),
    ]

    def test_shape_labels_range_and_seed(self):
        for name, shape, segments in self.CASES:
            with self.subTest(name):
                clip = clips.EXTRA[name](7)
                self.assertEqual(clip['name'], name)
                self.assertEqual(clip['video'].shape, shape + (3,))
                self.assertEqual(clip['truth'].shape, shape)
                self.assertEqual(clip['truth'].dtype, np.int32)
                # every true segment shows, labels from 1 without gaps
                self.assertEqual(np.unique(clip['truth']).tolist(), list(range(1, segments + 1)))
                self.assertGreaterEqual(clip['video'].min(), 0.0)
                self.assertLessEqual(clip['video'].max(), 1.0)
                # no true segment holds half the voxels, so the largest
                # region check applies to these clips
                shares = np.bincount(clip['truth'].ravel()) / clip['truth'].size
                self.assertLess(shares.max(), 0.5)
                # the same seed, the same clip
                again = clips.EXTRA[name](7)
                np.testing.assert_array_equal(clip['video'], again['video'])
                np.testing.assert_array_equal(clip['truth'], again['truth'])

    def test_another_seed_another_clip(self):
        self.assertFalse(np.array_equal(clips.street(7)['video'], clips.street(8)['video']))

    def test_extra_families_only_when_asked(self):
        default = [c['name'] for c in clips.all_clips(1, names=['meadow', 'street'])]
        self.assertEqual(default, ['meadow', 'street'])
        self.assertNotIn('toys', [c['name'] for c in clips.all_clips(1, names=['meadow'])])


class RenderHooks(unittest.TestCase):
    SHAPE = (2, 4, 6)

    def render(self, **hooks):
        texture = np.full((4, 6, 3), 0.5)
        truth = np.ones((4, 6), np.int32)
        return clips.render('flat', '', (texture, truth), [], lambda t: (0.0, 0.0),
                            lambda t: 1.0, 0.0, np.random.default_rng(0),
                            shape=self.SHAPE, **hooks)

    def test_light_darkens_the_picture_not_the_truth(self):
        shade = np.ones(self.SHAPE[1:])
        shade[:, :3] = 0.5
        clip = self.render(light=lambda t: shade)
        np.testing.assert_allclose(clip['video'][:, :, :3], 0.25)
        np.testing.assert_allclose(clip['video'][:, :, 3:], 0.5)
        self.assertTrue((clip['truth'] == 1).all())

    def test_sensor_replaces_the_noise(self):
        clip = self.render(sensor=lambda frame, rng: np.rint(frame * 3) / 3)
        np.testing.assert_allclose(clip['video'], 2 / 3)


@unittest.skipUnless(clips.find_video('vtest.avi') and clips.find_video('tree.avi')
                     and clips.shutil.which('ffmpeg'), 'needs opencv-doc and ffmpeg')
class RealStretches(unittest.TestCase):
    def test_frames_and_size_from_the_table(self):
        for name in ('pedestrians_300', 'tree_large'):
            with self.subTest(name):
                _, _, frames, height, width = clips.EXTRA_REAL[name]
                clip = clips.real_clip(name)
                self.assertEqual(clip['video'].shape, (frames, height, width, 3))
                self.assertIsNone(clip['truth'])

    @unittest.skipUnless(clips.find_video('cockatoo.mp4') and clips.find_video('realshort.mp4'),
                         'needs python3-imageio')
    def test_unseen_stretches_from_the_table(self):
        for name, (_, _, frames, height, width) in clips.UNSEEN_REAL.items():
            with self.subTest(name):
                clip = clips.real_clip(name)
                self.assertEqual(clip['video'].shape, (frames, height, width, 3))

    def test_every_frame_of_the_file_once(self):
        # tree.avi's timestamps leave gaps that constant-rate output fills
        # with repeats; frame by frame, each frame differs from the last
        video = clips.real_clip('tree', frames=4, every_frame=True)['video']
        self.assertEqual(len(video), 4)
        for k in range(3):
            self.assertFalse(np.array_equal(video[k], video[k + 1]))
        later = clips.real_clip('tree', frames=2, start=1, every_frame=True)['video']
        np.testing.assert_array_equal(video[1], later[0])

    def test_start_past_the_end_is_an_error(self):
        with self.assertRaises(ValueError):
            clips.real_clip('tree', frames=2, start=100000)


if __name__ == '__main__':
    unittest.main()

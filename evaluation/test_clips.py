"""The evaluation's clips: the extra and photographed families are what
their docstrings say, the renderer's hooks (light, sensor, a turning camera,
an outline from a picture) do what they promise, and the real stretches come
from where the table says.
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
    FAMILIES = clips.EXTRA

    def test_shape_labels_range_and_seed(self):
        for name, shape, segments in self.CASES:
            with self.subTest(name):
                clip = self.FAMILIES[name](7)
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
                again = self.FAMILIES[name](7)
                np.testing.assert_array_equal(clip['video'], again['video'])
                np.testing.assert_array_equal(clip['truth'], again['truth'])

    def test_another_seed_another_clip(self):
        self.assertFalse(np.array_equal(clips.street(7)['video'], clips.street(8)['video']))

    def test_extra_families_only_when_asked(self):
        default = [c['name'] for c in clips.all_clips(1, names=['meadow', 'street'])]
        self.assertEqual(default, ['meadow', 'street'])
        self.assertNotIn('toys', [c['name'] for c in clips.all_clips(1, names=['meadow'])])


@unittest.skipUnless(clips.photos_present(*clips.TERRACE_PHOTOS, *clips.FUNDUS_PHOTOS,
                                          *clips.BAZAAR_PHOTOS), 'needs python3-skimage\'s photographs')
class PhotographedFamilies(ExtraFamilies):
    CASES = [
        ('terrace', (36, 120, 160), 6),
        ('fundus', (30, 144, 192), 5),
        ('bazaar', (40, 128, 224), 14),
    ]
    FAMILIES = clips.UNSEEN

    def test_another_seed_another_clip(self):
        self.assertFalse(np.array_equal(clips.bazaar(7)['truth'], clips.bazaar(8)['truth']))

    def test_extra_families_only_when_asked(self):
        self.assertEqual([c['name'] for c in clips.all_clips(1, names=['fundus'])], ['fundus'])
        self.assertNotIn('terrace', [c['name'] for c in clips.all_clips(1, extra=True, heldout=True)])

    def test_a_missing_photograph_leaves_the_family_out(self):
        saved = clips.PHOTO_FOLDERS[:], dict(clips.PHOTOS)
        try:
            clips.PHOTO_FOLDERS[:] = ['/nonexistent']
            clips.PHOTOS.clear()
            self.assertIsNone(clips.terrace(7))
            self.assertEqual(clips.all_clips(1, names=['terrace', 'meadow'])[0]['name'], 'meadow')
            self.assertEqual(len(clips.all_clips(1, names=['terrace', 'meadow'])), 1)
        finally:
            clips.PHOTO_FOLDERS[:] = saved[0]
            clips.PHOTOS.update(saved[1])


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

    def test_a_half_turn_of_the_camera(self):
        # columns numbered 0..3 seen half turned about the frame's centre
        # (2, 2), on a texture that tiles
        texture = np.repeat(np.arange(4.0)[None, :, None], 4, axis=0).repeat(3, axis=2) / 4
        clip = clips.render('turned', '', (texture, np.ones((4, 4), np.int32)), [],
                            lambda t: (0.0, 0.0), lambda t: 1.0, 0.0, np.random.default_rng(0),
                            shape=(1, 4, 4), turn=lambda t: np.pi)
        np.testing.assert_allclose(clip['video'][0, :, :, 0],
                                   np.tile([0, 3, 2, 1], (4, 1)) / 4, atol=1e-12)

    def test_an_outline_from_a_picture(self):
        # an L: the top right quarter of the unit square left out
        outline = np.array([[True, False], [True, True]])
        u = np.array([-0.9, 0.9, -0.9, 0.9, 1.1])
        v = np.array([-0.9, -0.9, 0.9, 0.9, 0.0])
        self.assertEqual(clips.shape_mask(outline, u, v).tolist(), [True, False, True, True, False])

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

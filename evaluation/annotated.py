"""Real video with human annotation, from the shared data folder
(../shared/data from the project's root; see its README.md): ten sequences
of DAVIS 2016, one object each, and 61 frames of CamVid's 0016E5, 11
classes and an unlabelled one.

Clips are dicts as in clips.py (video (T, H, W, 3) float RGB in [0, 1],
truth (T, H, W) int32) with three more keys:
  dataset  'davis' or 'camvid'
  objects  {truth label: name} of the annotated objects whose best region
           is scored (DAVIS: the one object; CamVid: every class present)
  covers   whether the truth divides the whole frame into its segments
           (CamVid) or only says where one object is (DAVIS)
Unlabelled pixels have the truth label metrics.VOID.

THE HELD-OUT PART: the DAVIS sequences in DAVIS_HELDOUT and CamVid's frames
from CAMVID_HELDOUT_START on. Nobody tunes to them; the default run leaves
them out and `--heldout-real` runs them alone. Chosen on 2026-12-19, before
any figure on this data was looked at.
"""

import os

import numpy as np

import metrics

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(os.path.dirname(ROOT), 'shared', 'data')

FRAMES = 40         # frames a clip, from the sequence's first
WIDTH = 240         # pixels; the height keeps the frame's proportions

DAVIS_SEQUENCES = ['car-shadow', 'cows', 'dance-twirl', 'drift-chicane', 'drift-straight',
                   'goat', 'libby', 'motocross-jump', 'paragliding-launch', 'scooter-black']
# One of each kind kept apart: an animal, a car, a dog.
DAVIS_HELDOUT = ['goat', 'drift-straight', 'libby']
DAVIS_DEFAULT = [s for s in DAVIS_SEQUENCES if s not in DAVIS_HELDOUT]

CAMVID_CLASSES = ['Sky', 'Building', 'Pole', 'Road', 'Pavement', 'Tree', 'SignSymbol',
                  'Fence', 'Car', 'Pedestrian', 'Bicyclist']
CAMVID_UNLABELLED = 11
CAMVID_SEQUENCE = '0016E5'
# The first 40 frames for the default run, the 21 after them held out.
CAMVID_HELDOUT_START = 40

# name: (reader, its arguments); the default run and the held-out part
DEFAULT = {**{'davis-' + s: ('davis', s, 0) for s in DAVIS_DEFAULT},
           'camvid': ('camvid', CAMVID_SEQUENCE, 0)}
HELDOUT = {**{'davis-' + s: ('davis', s, 0) for s in DAVIS_HELDOUT},
           'camvid-heldout': ('camvid', CAMVID_SEQUENCE, CAMVID_HELDOUT_START)}


def read_rgb(path):
    import cv2
    image = cv2.imread(path, cv2.IMREAD_COLOR)
    if image is None:
        raise ValueError('cannot read %s' % path)
    return cv2.cvtColor(image, cv2.COLOR_BGR2RGB)


def read_index(path):
    import cv2
    image = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    if image is None:
        raise ValueError('cannot read %s' % path)
    if image.ndim == 3:         # a grey label map saved with colour channels
        image = image[:, :, 0]
    return image


def scaled_size(height, width, target_width):
    return max(1, int(round(height * target_width / width))), target_width


def shrink(frames, labels, width):
    """Frames (area averaging) and label maps (nearest) at WIDTH pixels."""
    import cv2
    h, w = frames[0].shape[:2]
    size = scaled_size(h, w, width)
    if size == (h, w):
        return np.stack(frames), np.stack(labels)
    video = np.stack([cv2.resize(f, (size[1], size[0]), interpolation=cv2.INTER_AREA)
                      for f in frames])
    truth = np.stack([cv2.resize(l, (size[1], size[0]), interpolation=cv2.INTER_NEAREST)
                      for l in labels])
    return video, truth


def sorted_files(folder, suffix):
    if not os.path.isdir(folder):
        raise ValueError('%s is missing' % folder)
    return sorted(f for f in os.listdir(folder) if f.endswith(suffix))


def davis_clip(root, sequence, start=0, frames=FRAMES, width=WIDTH, name=None):
    """FRAMES frames of a DAVIS 2016 sequence from START on: background
    label 1, the object 2."""
    images = os.path.join(root, 'davis2016', 'JPEGImages', '480p', sequence)
    masks = os.path.join(root, 'davis2016', 'Annotations', '480p', sequence)
    files = sorted_files(images, '.jpg')[start:start + frames]
    if not files:
        raise ValueError('%s has no frame %d' % (images, start))
    rgb = [read_rgb(os.path.join(images, f)) for f in files]
    mask = [(read_index(os.path.join(masks, f[:-4] + '.png')) > 127).astype(np.uint8)
            for f in files]
    video, truth = shrink(rgb, mask, width)
    return {'name': name or 'davis-' + sequence, 'dataset': 'davis',
            'about': 'DAVIS 2016 %s, frames %d-%d at %dx%d, one annotated object' % (
                sequence, start, start + len(files) - 1, video.shape[2], video.shape[1]),
            'video': video.astype(np.float64) / 255.0,
            'truth': truth.astype(np.int32) + 1, 'objects': {2: sequence}, 'covers': False}


def camvid_clip(root, sequence=CAMVID_SEQUENCE, start=0, frames=FRAMES, width=WIDTH, name=None):
    """FRAMES frames of a CamVid sequence from START on: class c has the
    label c + 1, unlabelled pixels metrics.VOID."""
    folder = os.path.join(root, 'camvid', sequence)
    files = sorted_files(os.path.join(folder, 'frames'), '.png')[start:start + frames]
    if not files:
        raise ValueError('%s has no frame %d' % (folder, start))
    rgb = [read_rgb(os.path.join(folder, 'frames', f)) for f in files]
    index = [read_index(os.path.join(folder, 'labels', f)) for f in files]
    video, classes = shrink(rgb, index, width)
    truth = classes.astype(np.int32) + 1
    truth[(classes == CAMVID_UNLABELLED) | (classes > CAMVID_UNLABELLED)] = metrics.VOID
    present = sorted(int(c) for c in np.unique(truth) if c != metrics.VOID)
    return {'name': name or 'camvid', 'dataset': 'camvid',
            'about': 'CamVid %s, frames %s-%s at %dx%d, %d classes' % (
                sequence, files[0][len(sequence) + 1:-4], files[-1][len(sequence) + 1:-4],
                video.shape[2], video.shape[1], len(present)),
            'video': video.astype(np.float64) / 255.0, 'truth': truth,
            'objects': {c: CAMVID_CLASSES[c - 1] for c in present}, 'covers': True}


def present(root=DATA):
    return (os.path.isdir(os.path.join(root, 'davis2016'))
            and os.path.isdir(os.path.join(root, 'camvid')))


def annotated_clips(root=DATA, names=None, heldout=False, frames=FRAMES, width=WIDTH):
    """The default part (or with HELDOUT, the held-out part), or the clips
    NAMES names from either, FRAMES frames each (CamVid's default stretch
    at most up to the held-out one). [] when the data are not on this
    machine."""
    if not present(root):
        return []
    if names is not None:
        table = {n: v for n, v in {**DEFAULT, **HELDOUT}.items() if n in names}
    else:
        table = HELDOUT if heldout else DEFAULT
    out = []
    for name, (reader, sequence, start) in table.items():
        if reader == 'davis':
            out.append(davis_clip(root, sequence, start, frames, width, name))
        else:
            # the default stretch never runs into the held-out one
            length = frames if start >= CAMVID_HELDOUT_START else min(frames, CAMVID_HELDOUT_START - start)
            out.append(camvid_clip(root, sequence, start, length, width, name))
    return out

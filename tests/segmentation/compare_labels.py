"""Two label volumes of one clip side by side: region count, explained
variation and, with a truth, undersegmentation error, achievable accuracy
and boundary recall; and how far the two partitions agree.

    compare_labels.py CLIP.u8 FRAMES HEIGHT WIDTH A.u32 B.u32 [TRUTH.u32]

CLIP.u8 holds (frames, height, width, 3) 8-bit RGB; the label files hold
uint32 labels in (t, y, x) order, as bench/segmentation_stages and
tests/segmentation/octave_supervoxels.m write them.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'evaluation'))
import metrics  # noqa: E402


def main(argv):
    clip, (T, H, W), paths = argv[1], map(int, argv[2:5]), argv[5:]
    video = np.fromfile(clip, np.uint8).reshape(T, H, W, 3) / 255.0
    a, b = (np.fromfile(p, np.uint32).reshape(T, H, W) for p in paths[:2])
    truth = np.fromfile(paths[2], np.uint32).reshape(T, H, W) if len(paths) > 2 else None
    rows = [('regions', metrics.region_count),
            ('explained variation', lambda l: metrics.explained_variation(l, video))]
    if truth is not None:
        rows += [('undersegmentation error', lambda l: metrics.undersegmentation_error(l, truth)),
                 ('achievable accuracy', lambda l: metrics.achievable_accuracy(l, truth)),
                 ('boundary recall', lambda l: metrics.boundary_recall(l, truth))]
    for name, score in rows:
        x, y = score(a), score(b)
        print(f'{name:24s} {x:10.4g} {y:10.4g}   difference {x - y:+.4g}')
    overlap = metrics.overlap_matrix(a, b)
    print(f'{"voxels in matched pairs":24s} {overlap.max(axis=1).sum() / overlap.sum():10.4f}'
          f'   identical partitions: {np.count_nonzero(overlap) == overlap.shape[0] == overlap.shape[1]}')


if __name__ == '__main__':
    main(sys.argv)

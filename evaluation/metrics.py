"""Scores of a video segmentation, the same for every method.

Arrays are (T, H, W): labels are any integers (a region is the set of voxels
with one label, connected or not); truth labels likewise; colour is
(T, H, W, 3). N is the number of voxels.

undersegmentation_error  3D undersegmentation error, the leakage form: for
    every pair of a region s and a true segment g that overlap, the smaller
    of |s & g| and |s - g|, summed and divided by N. 0 is best. A region
    that spills a few voxels over a true boundary costs those voxels only,
    not its whole size, so a large region is not penalised for a sliver.
boundary_recall  per frame, the share of true boundary pixels that have a
    region boundary pixel within TOLERANCE pixels (Chebyshev distance: a
    (2 TOLERANCE + 1) square), over all frames. A pixel is a boundary pixel
    when its right or lower neighbour in the same frame has another label.
    1 is best.
boundary_precision  the other way round: the share of region boundary
    pixels that have a true boundary pixel within TOLERANCE. Recall alone
    rewards ragged regions, whose boundaries run everywhere; 1 is best.
boundary_share  the share of pixels that are region boundary pixels (the
    truth's own share says what clean regions would have).
achievable_accuracy  achievable segmentation accuracy: the share of voxels
    labelled right when every region takes the true segment it overlaps
    most. 1 is best.
explained_variation  sum over regions of |s| ||mean colour of s - mean
    colour||^2, over the sum over voxels of ||colour - mean colour||^2, on
    the colour as given (RGB in [0, 1]). 1 is best.
mean_duration  mean over regions of the frames from its first to its last
    (last - first + 1).
largest_share  the largest region's share of the voxels.
"""

import numpy as np


def dense_labels(labels):
    """LABELS renumbered 0 .. count - 1 (flat), and the count."""
    values, inverse = np.unique(np.asarray(labels).ravel(), return_inverse=True)
    return inverse.astype(np.int64), len(values)


def overlap_matrix(labels, truth):
    """Voxel counts of every (region, true segment) pair, regions by rows."""
    s, ns = dense_labels(labels)
    g, ng = dense_labels(truth)
    return np.bincount(s * ng + g, minlength=ns * ng).reshape(ns, ng)


def undersegmentation_error(labels, truth):
    overlap = overlap_matrix(labels, truth)
    size = overlap.sum(axis=1, keepdims=True)
    leak = np.minimum(overlap, size - overlap)
    return leak.sum() / overlap.sum()


def achievable_accuracy(labels, truth):
    overlap = overlap_matrix(labels, truth)
    return overlap.max(axis=1).sum() / overlap.sum()


def boundaries(labels):
    """Boundary pixels of each frame: right or lower neighbour differs."""
    labels = np.asarray(labels)
    edge = np.zeros(labels.shape, dtype=bool)
    edge[:, :, :-1] = labels[:, :, :-1] != labels[:, :, 1:]
    edge[:, :-1, :] |= labels[:, :-1, :] != labels[:, 1:, :]
    return edge


def dilate(mask, radius):
    """MASK grown by RADIUS pixels in y and x within each frame (a square)."""
    out = mask.copy()
    for axis in (1, 2):
        grown = out.copy()
        n = out.shape[axis]
        for d in range(1, min(radius, n - 1) + 1):
            lo = [slice(None)] * 3
            hi = [slice(None)] * 3
            lo[axis] = slice(0, n - d)
            hi[axis] = slice(d, n)
            grown[tuple(lo)] |= out[tuple(hi)]
            grown[tuple(hi)] |= out[tuple(lo)]
        out = grown
    return out


def boundary_recall(labels, truth, tolerance=2):
    true_edge = boundaries(truth)
    total = np.count_nonzero(true_edge)
    if total == 0:
        return 1.0
    near = dilate(boundaries(labels), tolerance)
    return np.count_nonzero(true_edge & near) / total


def boundary_precision(labels, truth, tolerance=2):
    return boundary_recall(truth, labels, tolerance)


def boundary_share(labels):
    return np.count_nonzero(boundaries(labels)) / np.asarray(labels).size


def explained_variation(labels, colour):
    s, ns = dense_labels(labels)
    x = np.asarray(colour, dtype=np.float64).reshape(-1, 3)
    size = np.bincount(s, minlength=ns).astype(np.float64)
    mean = x.mean(axis=0)
    total = ((x - mean) ** 2).sum()
    if total == 0:
        return 1.0
    explained = 0.0
    for k in range(3):
        region_mean = np.bincount(s, weights=x[:, k], minlength=ns) / size
        explained += (size * (region_mean - mean[k]) ** 2).sum()
    return explained / total


def mean_duration(labels):
    labels = np.asarray(labels)
    s, ns = dense_labels(labels)
    frame = np.repeat(np.arange(labels.shape[0]), labels[0].size)
    first = np.full(ns, labels.shape[0])
    last = np.full(ns, -1)
    np.minimum.at(first, s, frame)
    np.maximum.at(last, s, frame)
    return float((last - first + 1).mean())


def largest_share(labels):
    s, ns = dense_labels(labels)
    return np.bincount(s, minlength=ns).max() / s.size


def region_count(labels):
    return dense_labels(labels)[1]


def per_frame_labels(labels):
    """Labels of per-frame segmentations made distinct across frames: the
    region (t, l) is its own region, whatever label frame t + 1 gives."""
    labels = np.asarray(labels, dtype=np.int64)
    labels = labels - labels.min()
    frames = np.repeat(np.arange(labels.shape[0]), labels[0].size)
    flat = labels.ravel()
    return (frames * (flat.max() + 1) + flat).reshape(labels.shape)


def score(labels, colour, truth=None, tolerance=2):
    """Every score of one segmentation; the truth-based ones when TRUTH is
    given."""
    out = {'regions': region_count(labels),
           'ev': explained_variation(labels, colour),
           'duration': mean_duration(labels),
           'largest': largest_share(labels),
           'edges': boundary_share(labels)}
    if truth is not None:
        out.update({'ue': undersegmentation_error(labels, truth),
                    'br': boundary_recall(labels, truth, tolerance),
                    'bp': boundary_precision(labels, truth, tolerance),
                    'asa': achievable_accuracy(labels, truth)})
    return out

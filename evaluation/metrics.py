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
boundary_f  the harmonic mean of boundary precision and recall.
best_iou  for each annotated object, the best intersection over union of
    one region with it, in space-time: |s & g| / |s | g|.
label_consistency  the share of object pixels that keep their region along
    the motion: of the pixels p of frame t on an object g whose flow moves
    them to a pixel q of frame t + 1 inside the frame that is on g too, the
    share whose region at q is the region at p.
disconnected_regions  the regions that are not one 6-connected piece of
    space-time (neighbours across a face of a voxel: left, right, up, down,
    the frame before and after).
volume_counts, boundary_counts  the sums behind VSB100's volume and
    boundary precision-recall, which add up over videos (ods, oss).

Truth voxels labelled VOID are unlabelled: left out of every truth-based
score (a region's voxels there count for nothing; a true boundary beside
one is no boundary; a region boundary pixel within TOLERANCE of one is not
judged).
"""

import numpy as np
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components

VOID = -1


def dense_labels(labels):
    """LABELS renumbered 0 .. count - 1 (flat), and the count."""
    values, inverse = np.unique(np.asarray(labels).ravel(), return_inverse=True)
    return inverse.astype(np.int64), len(values)


def overlap_matrix(labels, truth, with_values=False):
    """Voxel counts of every (region, true segment) pair, regions by rows,
    over the labelled voxels (regions found only in the unlabelled ones
    have rows of zeros). With WITH_VALUES, also the truth label of each
    column."""
    truth = np.asarray(truth)
    s, ns = dense_labels(labels)
    keep = truth.ravel() != VOID
    values, g = np.unique(truth.ravel()[keep], return_inverse=True)
    ng = len(values)
    overlap = np.bincount(s[keep] * ng + g, minlength=ns * ng).reshape(ns, ng)
    return (overlap, values) if with_values else overlap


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


def true_boundaries(truth):
    """Boundary pixels of the truth between two labelled pixels."""
    truth = np.asarray(truth)
    void = truth == VOID
    if not void.any():
        return boundaries(truth)
    edge = np.zeros(truth.shape, dtype=bool)
    edge[:, :, :-1] = ((truth[:, :, :-1] != truth[:, :, 1:])
                       & ~void[:, :, :-1] & ~void[:, :, 1:])
    edge[:, :-1, :] |= ((truth[:, :-1, :] != truth[:, 1:, :])
                        & ~void[:, :-1, :] & ~void[:, 1:, :])
    return edge


def boundary_counts(labels, truth, tolerance=2):
    """(region boundary pixels near a true one, region boundary pixels
    judged, true boundary pixels near a region one, true boundary pixels):
    precision is the first over the second, recall the third over the
    fourth."""
    true_edge = true_boundaries(truth)
    edge = boundaries(labels)
    void = np.asarray(truth) == VOID
    if void.any():
        edge &= ~dilate(void, tolerance)
    return (np.count_nonzero(edge & dilate(true_edge, tolerance)), np.count_nonzero(edge),
            np.count_nonzero(true_edge & dilate(edge, tolerance)), np.count_nonzero(true_edge))


def ratio(part, whole, empty=1.0):
    return part / whole if whole else empty


def f_measure(precision, recall):
    return 2 * precision * recall / (precision + recall) if precision + recall > 0 else 0.0


def boundary_recall(labels, truth, tolerance=2):
    counts = boundary_counts(labels, truth, tolerance)
    return ratio(counts[2], counts[3])


def boundary_precision(labels, truth, tolerance=2):
    counts = boundary_counts(labels, truth, tolerance)
    return ratio(counts[0], counts[1])


def boundary_f(labels, truth, tolerance=2):
    hit, judged, found, total = boundary_counts(labels, truth, tolerance)
    return f_measure(ratio(hit, judged), ratio(found, total))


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


def truth_largest_share(truth):
    """The largest labelled true segment's share of all the voxels."""
    truth = np.asarray(truth).ravel()
    labelled = truth[truth != VOID]
    if labelled.size == 0:
        return 0.0
    return np.unique(labelled, return_counts=True)[1].max() / truth.size


def truth_segment_count(truth):
    truth = np.asarray(truth)
    return len(np.unique(truth[truth != VOID]))


def best_iou(labels, truth, objects=None):
    """{truth label: (best IoU of one region with it, that region's label)}
    for each of OBJECTS (truth labels; default every labelled segment).
    A region's voxels in the unlabelled part are left out of its size."""
    overlap, values = overlap_matrix(labels, truth, with_values=True)
    region_ids = np.unique(np.asarray(labels).ravel())
    region = overlap.sum(axis=1)
    out = {}
    for label in (values if objects is None else objects):
        where = np.flatnonzero(values == label)
        if len(where) == 0:
            continue
        column = overlap[:, where[0]]
        iou = column / (region + column.sum() - column)
        best = int(np.argmax(iou))
        out[int(label)] = (float(iou[best]), int(region_ids[best]))
    return out


def flow_targets(flow):
    """For flow (T - 1, H, W, 2) of (dx, dy) from frame t to t + 1: the flat
    index in frame t + 1 of the pixel each pixel of frame t moves to (its
    position plus the flow, rounded), -1 where that is outside the frame."""
    flow = np.asarray(flow)
    _, h, w, _ = flow.shape
    yy, xx = np.mgrid[0:h, 0:w]
    x = np.rint(xx[None] + flow[..., 0]).astype(np.int64)
    y = np.rint(yy[None] + flow[..., 1]).astype(np.int64)
    inside = (x >= 0) & (x < w) & (y >= 0) & (y < h)
    return np.where(inside, y * w + x, -1).reshape(flow.shape[0], -1)


def label_consistency(labels, truth, targets, objects=None):
    """The share of the object pixels whose region is the same at the pixel
    they move to in the next frame (TARGETS from flow_targets), of those
    that move to a pixel of the same object; OBJECTS are truth labels
    (default every labelled segment). None when no pixel qualifies."""
    labels = np.asarray(labels).reshape(len(labels), -1)
    truth = np.asarray(truth).reshape(len(labels), -1)
    kept = total = 0
    for t in range(len(targets)):
        source = truth[t] != VOID if objects is None else np.isin(truth[t], list(objects))
        target = targets[t]
        source &= target >= 0
        p = np.flatnonzero(source)
        q = target[p]
        same_object = truth[t + 1, q] == truth[t, p]
        p, q = p[same_object], q[same_object]
        kept += np.count_nonzero(labels[t, p] == labels[t + 1, q])
        total += len(p)
    return kept / total if total else None


def disconnected_regions(labels):
    """How many regions are not one 6-connected piece of space-time."""
    labels = np.asarray(labels)
    s, ns = dense_labels(labels)
    s = s.reshape(labels.shape)
    index = np.arange(s.size).reshape(s.shape)
    rows, cols = [], []
    for axis in range(3):
        a = [slice(None)] * 3
        b = [slice(None)] * 3
        a[axis] = slice(0, -1)
        b[axis] = slice(1, None)
        same = s[tuple(a)] == s[tuple(b)]
        rows.append(index[tuple(a)][same])
        cols.append(index[tuple(b)][same])
    rows, cols = np.concatenate(rows), np.concatenate(cols)
    graph = coo_matrix((np.ones(len(rows), dtype=np.int8), (rows, cols)), shape=(s.size, s.size))
    pieces, piece = connected_components(graph, directed=False)
    # each piece lies in one region; a region of two or more pieces is split
    region_of_piece = np.zeros(pieces, dtype=np.int64)
    region_of_piece[piece] = s.ravel()
    return int(np.count_nonzero(np.bincount(region_of_piece, minlength=ns) > 1))


def volume_counts(labels, truth):
    """VSB100's volume precision and recall with one human annotation, as
    (precision part, whole, recall part, whole): precision
    (sum over regions of max_g |s & g| - max_g |g|) / (N - max_g |g|), so
    that one region for the whole video scores 0; recall
    (sum over true segments of (max_s |s & g| - 1)) / (N - segments), so
    that one voxel a region scores 0. N counts the labelled voxels."""
    overlap = overlap_matrix(labels, truth)
    n = int(overlap.sum())
    largest = int(overlap.sum(axis=0).max())
    return (int(overlap.max(axis=1).sum()) - largest, n - largest,
            int((overlap.max(axis=0) - 1).sum()), n - overlap.shape[1])


def precision_recall(counts):
    """Precision, recall and F of (precision part, whole, recall part,
    whole) counts."""
    precision, recall = ratio(counts[0], counts[1]), ratio(counts[2], counts[3])
    return precision, recall, f_measure(precision, recall)


def ods(videos):
    """The optimal dataset scale: VIDEOS holds for each video its counts at
    each level, finest first; one level index k for all (a video of fewer
    levels stays at its coarsest), the counts summed over the videos.
    Returns (F, precision, recall, k) at the k of the best F."""
    best = None
    for k in range(max(len(v) for v in videos)):
        summed = np.sum([v[min(k, len(v) - 1)] for v in videos], axis=0)
        p, r, f = precision_recall(summed)
        if best is None or f > best[0]:
            best = (f, p, r, k)
    return best


def oss(videos):
    """The optimal scale of each video: per video (F, precision, recall, k)
    at its own best level k, and for the dataset the counts of each video's
    best level summed, as (F, precision, recall)."""
    each = []
    for video in videos:
        at_level = [precision_recall(counts) for counts in video]
        k = max(range(len(video)), key=lambda j: at_level[j][2])
        p, r, f = at_level[k]
        each.append((f, p, r, k))
    summed = np.sum([v[e[3]] for v, e in zip(videos, each)], axis=0)
    p, r, f = precision_recall(summed)
    return each, (f, p, r)


def score(labels, colour, truth=None, tolerance=2, targets=None, objects=None):
    """Every score of one segmentation; the truth-based ones when TRUTH is
    given, label consistency when TARGETS (flow_targets) are too. OBJECTS:
    the truth labels whose best region and consistency are scored (default
    every labelled segment)."""
    out = {'regions': region_count(labels),
           'ev': explained_variation(labels, colour),
           'duration': mean_duration(labels),
           'largest': largest_share(labels),
           'edges': boundary_share(labels),
           'disconnected': disconnected_regions(labels)}
    if truth is not None:
        edge_counts = boundary_counts(labels, truth, tolerance)
        precision, recall, f = precision_recall(edge_counts)
        out.update({'ue': undersegmentation_error(labels, truth),
                    'br': recall, 'bp': precision, 'bf': f,
                    'asa': achievable_accuracy(labels, truth),
                    'boundary_counts': [int(c) for c in edge_counts],
                    'volume_counts': list(volume_counts(labels, truth)),
                    'iou': {str(k): v[0] for k, v in best_iou(labels, truth, objects).items()}})
        if targets is not None:
            out['consistency'] = label_consistency(labels, truth, targets, objects)
    return out

"""How the five kernels compose into a hierarchy of regions: a small
generated clip segmented with them alone, and a picture of some levels.
(To segment a video, use the library: segment_clip.py.)

    make python
    PYTHONPATH=build/python /usr/bin/python3 examples/python/compose_plugins.py [out.png]

Every array the functions write is a float64 array in Fortran order, ids
count from 1: the layout of the Octave pipeline in examples/pipeline/, which
this follows loosely (RGB in place of Lab, no blur).
"""

import sys

import matplotlib
import numpy as np

import regionfuse as rf

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def make_clip(height=48, width=64, frames=6, seed=1):
    """A gradient with a red disc moving right and a blue square moving down,
    a little noise on top: height x width x frames x 3, RGB in [0, 1]."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    clip = np.empty((height, width, frames, 3))
    for t in range(frames):
        frame = np.stack([0.2 + 0.3 * x / width, 0.5 + 0.0 * x, 0.3 + 0.3 * y / height], axis=-1)
        frame[(y - 24) ** 2 + (x - 14 - 4 * t) ** 2 < 81] = [0.9, 0.15, 0.1]
        frame[(abs(y - 10 - 3 * t) < 6) & (abs(x - 46) < 7)] = [0.1, 0.2, 0.9]
        clip[:, :, t] = frame
    return np.clip(clip + rng.normal(0, 0.02, clip.shape), 0, 1)


def voxel_graph(clip):
    """One region per voxel, 6-connected, edges sorted by colour distance.
    Voxel (y, x, t) is node y + x * H + t * H * W + 1, its column-major id."""
    H, W, T, _ = clip.shape
    colour = clip.reshape(-1, 3, order="F")
    ids = np.arange(1, H * W * T + 1).reshape((H, W, T), order="F")
    a = np.concatenate([ids[:-1].ravel("F"), ids[:, :-1].ravel("F"), ids[:, :, :-1].ravel("F")])
    b = np.concatenate([ids[1:].ravel("F"), ids[:, 1:].ravel("F"), ids[:, :, 1:].ravel("F")])
    weight = np.sqrt(((colour[a - 1] - colour[b - 1]) ** 2).sum(axis=1))
    order = np.argsort(weight, kind="stable")
    edges = np.asfortranarray(np.column_stack([a[order], b[order], weight[order]]), dtype=np.float64)
    y, x, t = (g.ravel("F") + 1.0 for g in np.meshgrid(range(H), range(W), range(T), indexing="ij"))
    nodes = np.zeros((H * W * T, 13), order="F")
    nodes[:, 1] = 1                                  # size
    nodes[:, 7], nodes[:, 8] = t, t                  # time range
    nodes[:, 9], nodes[:, 10] = y, y                 # span1: rows
    nodes[:, 11], nodes[:, 12] = x, x                # span2: columns
    return edges, nodes, np.arange(1.0, H * W * T + 1)


def root_labels(parents):
    """Region number (0 ... count - 1) and root id of every node."""
    root = parents.astype(np.int64)
    while True:
        following = root[root - 1]
        if np.array_equal(following, root):
            break
        root = following
    roots, labels = np.unique(root, return_inverse=True)
    return labels, roots


def region_graph(labels, count, extents, colour, bins=8):
    """NODES with one normalised histogram per colour channel, counted in
    place with scatter_add, and the edges between touching regions, once."""
    nodes = np.zeros((count, 13 + 3 * bins), order="F")
    nodes[:, [1, 7, 8, 9, 10, 11, 12]] = extents
    hist_columns = np.zeros((3, 2))
    for c in range(3):
        first = 14 + c * bins
        hist_columns[c] = [first, first + bins - 1]
        bin_ = np.minimum((colour[:, c] * bins).astype(np.int64), bins - 1)
        # column-major position of (region, histogram column) in NODES
        rf.scatter_add(nodes, (first + bin_ - 1) * count + labels.ravel("F") + 1, np.ones(labels.size))
    nodes[:, 13:] /= nodes[:, [1]]
    pairs = [(labels[:-1], labels[1:]), (labels[:, :-1], labels[:, 1:]), (labels[:, :, :-1], labels[:, :, 1:])]
    a = np.concatenate([p.ravel() for p, _ in pairs])
    b = np.concatenate([q.ravel() for _, q in pairs])
    keep = a != b
    pair = np.unique(np.sort(np.column_stack([a[keep], b[keep]]), axis=1), axis=0) + 1
    edges = np.zeros((len(pair), 3), order="F")
    edges[:, :2] = pair
    return edges, nodes, np.arange(1.0, count + 1), hist_columns


def segment(clip, scale=0.02, levels=5, fraction=0.5):
    H, W, T, _ = clip.shape
    edges, nodes, parents = voxel_graph(clip)
    rf.fuse_alike_regions(edges, nodes, parents, scale, 0, False)
    rf.fuse_minor_regions(edges, nodes, parents, 8, 3, 3, 2, 0)
    labels, roots = root_labels(parents)
    supervoxels = labels.reshape((H, W, T), order="F")
    count = len(roots)
    extents = nodes[roots - 1][:, [1, 7, 8, 9, 10, 11, 12]]
    edges, nodes, parents, hist_columns = region_graph(supervoxels, count, extents, clip.reshape(-1, 3, order="F"))
    hierarchy = [supervoxels]
    for _ in range(levels - 1):
        rf.score_links(edges, nodes, hist_columns)
        edges = np.asfortranarray(edges[np.argsort(edges[:, 2], kind="stable")])
        rf.fuse_quota_regions(edges, nodes, parents, max(1, int(fraction * count)), 2)
        labels, roots = root_labels(parents)
        count = len(roots)
        hierarchy.append(labels[supervoxels])
    return hierarchy


def main(out):
    clip = make_clip()
    hierarchy = segment(clip)
    shown = [0, 2, len(hierarchy) - 1]
    palette = np.random.default_rng(0).random((hierarchy[0].max() + 1, 3))
    figure, axes = plt.subplots(len(shown) + 1, 3, figsize=(7, 7))
    for column, t in enumerate((0, 2, 5)):
        axes[0, column].imshow(clip[:, :, t])
        axes[0, column].set_title(f"frame {t + 1}", fontsize=9)
        for row, level in enumerate(shown, start=1):
            labels = hierarchy[level]
            axes[row, column].imshow(palette[labels[:, :, t]])
            axes[row, column].set_title(f"level {level + 1}: {labels.max() + 1} regions", fontsize=9)
    for axis in axes.ravel():
        axis.axis("off")
    figure.tight_layout()
    figure.savefig(out, dpi=80)
    print(f"{out}: levels of {', '.join(str(level.max() + 1) for level in hierarchy)} regions")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "compose_plugins.png")

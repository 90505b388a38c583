"""Pictures to judge a segmentation by.

`summary_picture(frames, hierarchy, path)` writes one PNG: a few frames
spread over the video (columns) by three levels of the hierarchy (rows:
the finest, a middle one and the coarsest), each level's region boundaries
drawn over the frames as one-pixel lines in a colour that shows on them.
"""

import dataclasses

import numpy as np
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure
from PIL import Image

YELLOW = (255, 255, 0)
# Frames narrower than this are enlarged by a whole factor, wider than the
# upper bound reduced to it, so that a picture of four columns stays legible
# and its lines stay one pixel.
MIN_TILE_WIDTH = 320
MAX_TILE_WIDTH = 640
GAP = 6
HEADER = 20
TITLE = 24
MIN_WIDTH = 520
BACKGROUND = 255


@dataclasses.dataclass(frozen=True)
class SummaryPicture:
    """What summary_picture wrote: the file, the levels (rows) and frames
    (columns) shown, the picture's size in pixels, and where each tile
    lies in it: tiles[row, column] = (top, left, height, width)."""
    path: str
    levels: tuple
    frames: tuple
    width: int
    height: int
    tiles: dict


def default_levels(level_count):
    """The finest (0, the supervoxels), a middle and the coarsest level."""
    return tuple(sorted({0, (level_count - 1) // 2, level_count - 1}))


def spread_frames(frame_count, columns):
    """`columns` frame indices spread evenly from the first to the last."""
    columns = max(1, min(columns, frame_count))
    return tuple(sorted({int(round(t)) for t in np.linspace(0, frame_count - 1, columns)}))


def tile_size(height, width, tile_width=None):
    if tile_width is None:
        if width < MIN_TILE_WIDTH:
            tile_width = width * (MIN_TILE_WIDTH // width)
        else:
            tile_width = min(width, MAX_TILE_WIDTH)
    return max(1, round(height * tile_width / width)), tile_width


def boundaries(labels):
    """True where a pixel's region differs from its right or lower
    neighbour's: lines one pixel wide."""
    edge = np.zeros(labels.shape, dtype=bool)
    edge[:, :-1] |= labels[:, :-1] != labels[:, 1:]
    edge[:-1, :] |= labels[:-1, :] != labels[1:, :]
    return edge


def _nearest(image, height, width):
    rows = (np.arange(height) * image.shape[0]) // height
    columns = (np.arange(width) * image.shape[1]) // width
    return image[rows[:, None], columns[None, :]]


def _resized_frame(frame, height, width):
    if (height, width) == frame.shape[:2] or (height % frame.shape[0] == 0 and width % frame.shape[1] == 0):
        return _nearest(frame, height, width)
    return np.asarray(Image.fromarray(frame).resize((width, height), Image.BOX))


def _as_uint8(frames):
    frames = np.asarray(frames)
    if frames.ndim != 4 or frames.shape[3] != 3 or 0 in frames.shape:
        raise ValueError(f"frames must be a (T, H, W, 3) array, not {frames.shape}")
    if frames.dtype == np.uint8:
        return frames
    if np.issubdtype(frames.dtype, np.floating):  # colours from 0 to 1
        return (np.clip(np.nan_to_num(frames), 0, 1) * 255 + 0.5).astype(np.uint8)
    raise ValueError(f"frames must be uint8 or float, not {frames.dtype}")


def level_title(level, level_count, count):
    which = " (supervoxels)" if level == 0 else " (coarsest)" if level == level_count - 1 else ""
    noun = "region" if count == 1 else "regions"
    return (f"level {level} of 0\u2013{level_count - 1}{which}: {count} {noun} over the whole video, "
            f"each counted once however many frames it spans")


def summary_picture(frames, hierarchy, path, *, columns=4, levels=None, colour=YELLOW, tile_width=None):
    """Writes a PNG of `columns` frames of `frames` ((T, H, W, 3) uint8, or
    float from 0 to 1) spread over the video, one row for each level of
    `levels` (default: the finest, a middle and the coarsest), with the
    region boundaries of that level's labels drawn in `colour` (RGB).

    `hierarchy` is what segment_video returns (or load_hierarchy): it needs
    `.levels`, `.counts` and `.ids(level)` or `.labels(level)`. Each row's title gives the
    level and its region count over the whole video. Frames narrower than
    320 pixels are shown enlarged by a whole factor, wider than 640 reduced
    (`tile_width` sets the width); the lines stay one pixel wide.

    Returns a SummaryPicture with the levels, frames and tiles shown.
    """
    frames = _as_uint8(frames)
    level_count = int(hierarchy.levels)
    levels = default_levels(level_count) if levels is None else tuple(int(k) for k in levels)
    for level in levels:
        if not 0 <= level < level_count:
            raise ValueError(f"level {level} does not exist: the hierarchy has levels 0 to {level_count - 1}")
    shown = spread_frames(frames.shape[0], columns)
    tile_height, tile_w = tile_size(frames.shape[1], frames.shape[2], tile_width)
    colour = np.asarray(colour, dtype=np.uint8).reshape(3)

    width = max(MIN_WIDTH, len(shown) * tile_w + (len(shown) + 1) * GAP)
    height = HEADER + len(levels) * (TITLE + tile_height) + GAP
    canvas = np.full((height, width, 3), BACKGROUND, dtype=np.uint8)
    tiles = {}
    texts = []
    shown_frames = [_resized_frame(frames[t], tile_height, tile_w) for t in shown]
    for column, t in enumerate(shown):
        texts.append((GAP + column * (tile_w + GAP), HEADER - 5, f"frame {t}", 9))
    for row, level in enumerate(levels):
        top = HEADER + row * (TITLE + tile_height) + TITLE
        texts.append((GAP, top - 6, level_title(level, level_count, int(hierarchy.counts[level])), 10))
        # The ids tell the regions apart as well as the labels, without
        # numbering them first.
        labels = np.asarray(hierarchy.ids(level) if hasattr(hierarchy, "ids") else hierarchy.labels(level))
        for column, t in enumerate(shown):
            left = GAP + column * (tile_w + GAP)
            tile = shown_frames[column].copy()
            tile[boundaries(_nearest(labels[t], tile_height, tile_w))] = colour
            canvas[top:top + tile_height, left:left + tile_w] = tile
            tiles[row, column] = (top, left, tile_height, tile_w)
        # A whole video's ids: gone before the next level's are made.
        labels = None

    dpi = 100
    figure = Figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    FigureCanvasAgg(figure)
    # figimage puts the pixels as they are: no resampling to blur the lines.
    figure.figimage(canvas, xo=0, yo=0, origin="upper")
    for x, baseline, text, size in texts:
        figure.text(x / width, 1 - baseline / height, text, fontsize=size, va="baseline", ha="left")
    figure.savefig(str(path), dpi=dpi, format="png")
    return SummaryPicture(str(path), levels, shown, width, height, tiles)

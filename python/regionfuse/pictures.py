"""Pictures to judge a segmentation by.

`summary_picture(frames, hierarchy, path)` writes one PNG: a few frames
spread over the video (columns) by three levels of the hierarchy (rows:
the finest, a middle one and the coarsest), each level's region boundaries
drawn over the frames as one-pixel lines in a colour that shows on them.

`regions_video(frames, hierarchy, path, level=...)` writes an mp4 (through
ffmpeg) of every frame with one level's boundaries drawn the same way, to
watch whether the regions hold over time.
"""

import dataclasses
import shutil
import subprocess

import numpy as np
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure
from PIL import Image

YELLOW = (255, 255, 0)
# The line colours to choose from, in order of preference at a tie.
LINE_COLOURS = (YELLOW, (255, 0, 255), (0, 255, 255))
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


def line_colour(frames):
    """The line colour of LINE_COLOURS (yellow, magenta, cyan) that lies
    farthest from nearly all of the frames' pixels: the largest 10th
    percentile of the RGB distance, so that the lines show over all but a
    small part of the frames (magenta over grass, yellow over sky)."""
    frames = _as_uint8(frames)
    step = max(1, int(np.ceil((frames[0].size / 3 / 20000) ** 0.5)))
    pixels = frames[:, ::step, ::step].reshape(-1, 3).astype(np.float64)
    spread = [np.percentile(np.sqrt(((pixels - np.array(c)) ** 2).sum(axis=1)), 10) for c in LINE_COLOURS]
    return LINE_COLOURS[int(np.argmax(spread))]


def level_title(level, level_count, count):
    which = " (supervoxels)" if level == 0 else " (coarsest)" if level == level_count - 1 else ""
    noun = "region" if count == 1 else "regions"
    return (f"level {level} of 0\u2013{level_count - 1}{which}: {count} {noun} over the whole video, "
            f"each counted once however many frames it spans")


def summary_picture(frames, hierarchy, path, *, columns=4, levels=None, colour=None, tile_width=None,
                    frame_numbers=None):
    """Writes a PNG of `columns` frames of `frames` ((T, H, W, 3) uint8, or
    float from 0 to 1) spread over the video, one row for each level of
    `levels` (default: the finest, a middle and the coarsest), with the
    region boundaries of that level's labels drawn in `colour` (RGB; by
    default the one of yellow, magenta and cyan that shows best on the
    frames shown, line_colour).

    `hierarchy` is what segment_video returns (or load_hierarchy): it needs
    `.levels`, `.counts` and `.ids(level)` or `.labels(level)`. Each row's title gives the
    level and its region count over the whole video. Frames narrower than
    320 pixels are shown enlarged by a whole factor, wider than 640 reduced
    (`tile_width` sets the width); the lines stay one pixel wide.

    `frame_numbers` says which frames of the video `frames` holds, when it
    holds only those to show (a long video read again from its file): each
    is shown, by its number, over the hierarchy's labels of that frame.

    Returns a SummaryPicture with the levels, frames and tiles shown.
    """
    frames = _as_uint8(frames)
    level_count = int(hierarchy.levels)
    levels = default_levels(level_count) if levels is None else tuple(int(k) for k in levels)
    for level in levels:
        if not 0 <= level < level_count:
            raise ValueError(f"level {level} does not exist: the hierarchy has levels 0 to {level_count - 1}")
    if frame_numbers is None:
        shown = spread_frames(frames.shape[0], columns)
        frame_at = dict(zip(shown, shown))
    else:
        shown = tuple(int(t) for t in frame_numbers)
        if len(shown) != frames.shape[0]:
            raise ValueError(f"frame_numbers names {len(shown)} frames, but frames holds {frames.shape[0]}")
        frame_at = {t: k for k, t in enumerate(shown)}
    if colour is None:
        colour = line_colour(frames[[frame_at[t] for t in shown]])
    colour = np.asarray(colour, dtype=np.uint8).reshape(3)
    tile_height, tile_w = tile_size(frames.shape[1], frames.shape[2], tile_width)

    width = max(MIN_WIDTH, len(shown) * tile_w + (len(shown) + 1) * GAP)
    height = HEADER + len(levels) * (TITLE + tile_height) + GAP
    canvas = np.full((height, width, 3), BACKGROUND, dtype=np.uint8)
    tiles = {}
    texts = []
    shown_frames = [_resized_frame(frames[frame_at[t]], tile_height, tile_w) for t in shown]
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


def regions_video(frames, hierarchy, path, *, level=None, colour=None, fps=10, tile_width=None):
    """Writes an mp4 of the video with the region boundaries of one level
    drawn over every frame, as summary_picture draws them, so that one can
    watch whether regions hold from frame to frame.

    `frames` is a (T, H, W, 3) array (uint8, or float from 0 to 1) or an
    iterable of such arrays, the video's frames in order (a long video
    read window by window). `level` defaults to the middle one of
    summary_picture's three; frames are enlarged or reduced, and the line
    colour chosen (from the first frames), as there. ffmpeg (Debian's
    ffmpeg) encodes it with H.264 at `fps` frames a second; its own lines
    stay quiet unless it fails.

    Returns the number of frames written. Raises RuntimeError with what
    ffmpeg said when it fails, ValueError for a level that does not exist.
    """
    level_count = int(hierarchy.levels)
    level = default_levels(level_count)[len(default_levels(level_count)) // 2] if level is None else int(level)
    if not -level_count <= level < level_count:
        raise ValueError(f"level {level} does not exist: the hierarchy has levels 0 to {level_count - 1}")
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        raise RuntimeError("ffmpeg is needed to write an mp4: as root, run apt-get install ffmpeg")
    ids = np.asarray(hierarchy.ids(level) if hasattr(hierarchy, "ids") else hierarchy.labels(level))
    chunks = [frames] if isinstance(frames, np.ndarray) else frames
    tile_height, tile_w = tile_size(ids.shape[1], ids.shape[2], tile_width)
    # H.264 in yuv420p wants even sides: the frames are padded by a pixel.
    out_height, out_width = tile_height + tile_height % 2, tile_w + tile_w % 2
    command = [ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-nostats", "-y",
               "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{out_width}x{out_height}", "-r", str(fps),
               "-i", "pipe:0", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18",
               "-movflags", "+faststart", "-f", "mp4", "file:" + str(path)]
    encoder = subprocess.Popen(command, stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    written = 0
    try:
        for chunk in chunks:
            chunk = _as_uint8(chunk)
            if colour is None:
                colour = line_colour(chunk)
            colour = np.asarray(colour, dtype=np.uint8).reshape(3)
            for frame in chunk:
                if written >= ids.shape[0]:
                    raise ValueError(f"frames holds more frames than the hierarchy's {ids.shape[0]}")
                tile = np.zeros((out_height, out_width, 3), np.uint8)
                tile[:tile_height, :tile_w] = _resized_frame(frame, tile_height, tile_w)
                tile[:tile_height, :tile_w][boundaries(_nearest(ids[written], tile_height, tile_w))] = colour
                encoder.stdin.write(tile.tobytes())
                written += 1
        encoder.stdin.close()
    except BrokenPipeError:
        pass
    finally:
        if not encoder.stdin.closed:
            encoder.stdin.close()
        said = encoder.stderr.read().decode(errors="replace").strip()
        status = encoder.wait()
    if status != 0:
        raise RuntimeError(f"ffmpeg could not write {path}: {said or 'it gave no reason'}")
    if written != ids.shape[0]:
        raise ValueError(f"frames holds {written} frames, the hierarchy {ids.shape[0]}")
    return written

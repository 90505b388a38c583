"""Writes docs/parameter_effects.png, the picture of docs/segmentation.md's
"What to change first": one frame of vtest.avi (the first 40 frames at
320x240) segmented with three values each of supervoxel_scale,
max_weight and regions, the boundaries of the level each one sets drawn
over the frame.

    make python
    PYTHONPATH=build/python /usr/bin/python3 docs/parameter_effects.py [video] [out.png]
"""

import pathlib
import sys

import numpy as np
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

import regionfuse
from regionfuse import pictures

VIDEO = "/usr/share/doc/opencv-doc/examples/data/vtest.avi"  # Debian's opencv-doc
FRAME = 20
# (parameter, values, the level it sets: 0 the finest, -1 the coarsest)
ROWS = [("supervoxel_scale", (0.02, 0.2, 1.0), 0),
        ("max_weight", (0.55, 0.35, 0.2), -1),
        ("regions", (0, 25, 10), -1)]
GAP, TITLE, HEADER = 6, 22, 24


def main(video=VIDEO, out=pathlib.Path(__file__).with_name("parameter_effects.png")):
    frames = regionfuse.read_video(video, max_frames=40, width=320)
    defaults = regionfuse.default_parameters()
    frame = frames[FRAME]
    height, width = frame.shape[:2]
    colour = np.array(pictures.line_colour(frames[FRAME:FRAME + 1]), np.uint8)
    columns = max(len(values) for _, values, _ in ROWS)
    canvas = np.full((HEADER + len(ROWS) * (TITLE + height) + GAP, GAP + columns * (width + GAP), 3), 255, np.uint8)
    texts = [(GAP, HEADER - 8, f"frame {FRAME} of {video.rsplit('/', 1)[-1]}: the level each value sets", 11)]
    for row, (name, values, level) in enumerate(ROWS):
        for column, value in enumerate(values):
            h = regionfuse.segment_video(frames, **{name: value})
            k = level % h.levels
            tile = frame.copy()
            tile[pictures.boundaries(h.ids(k)[FRAME])] = colour
            top, left = HEADER + row * (TITLE + height) + TITLE, GAP + column * (width + GAP)
            canvas[top:top + height, left:left + width] = tile
            which = "supervoxels" if k == 0 else "regions (coarsest)"
            mark = " (default)" if value == defaults[name] else ""
            texts.append((left, top - 6, f"{name}={value:g}{mark}: {h.counts[k]} {which}", 8))
            print(texts[-1][2])
    figure = Figure(figsize=(canvas.shape[1] / 100, canvas.shape[0] / 100), dpi=100)
    FigureCanvasAgg(figure)
    figure.figimage(canvas, xo=0, yo=0, origin="upper")
    for x, y, text, size in texts:
        figure.text(x / canvas.shape[1], 1 - y / canvas.shape[0], text, fontsize=size, va="baseline")
    figure.savefig(str(out), dpi=100)
    print(out)


if __name__ == "__main__":
    main(*sys.argv[1:])

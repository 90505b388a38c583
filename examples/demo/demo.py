"""make demo: segments a video with the regionfuse library and writes, into
OUT, the hierarchy file, a summary picture and an mp4 of the regions.

    make demo                              the generated clip, scored on its truth
    make demo VIDEO=clip.mp4 REGIONS=25    a video file (FRAMES=folder: images)

make hands every value over unexpanded in the environment, as
REGIONFUSE_DEMO_<NAME>; none goes through a shell. The demo's own options:

    VIDEO       a video file that PyAV (FFmpeg) decodes, read upright
    FRAMES      a folder of images, in natural order (2.png before 10.png)
    MAX_FRAMES  keep the first this many frames (default 40; 0: all)
    WIDTH       shrink wider frames to this many pixels (default 240; 0: never)
    OUT         folder for what the run writes (default examples/output)
    MEMORY      gigabytes the segmentation may take (default 2): a video that
                does not fit is read and segmented in windows that do
    MP4_LEVEL   the level the mp4 shows (default the summary's middle one)

and every parameter of the segmentation by its name in upper case
(REGIONS=25, SUPERVOXEL_SCALE=0.03, WINDOW=60, ...; docs/segmentation.md).
"""

import itertools
import os
import pathlib
import re
import sys
import tempfile
import time

import numpy as np

import regionfuse
from regionfuse import pictures

OPTIONS = {"MAX_FRAMES": 40, "WIDTH": 240, "MEMORY": 2.0, "MP4_LEVEL": None}
# The library's peak for a window, in bytes a voxel (measured: about 270 at
# 320x240, the decoded frames included), with room.
BYTES_PER_VOXEL = 320
# Frames a video file is read again in, for the pictures.
CHUNK = 32
EXAMPLES = pathlib.Path(__file__).resolve().parents[1]
TOLERANCE = 2  # pixels within which boundary recall finds a boundary


class DemoError(Exception):
    """What the user gave does not work: said in one line, no traceback."""


def setting(name):
    return os.environ.get("REGIONFUSE_DEMO_" + name, "")


def number(name, text, whole=True):
    """A demo option's text as a number of 0 or more; MEMORY above 0."""
    try:
        value = float(text)
    except ValueError:
        value = float("nan")
    if name == "MEMORY":
        if not 0 < value < float("inf"):
            raise DemoError(f"MEMORY must be a number of gigabytes above 0, not {text}")
        return value
    if not (value >= 0 and value == int(value)):
        raise DemoError(f"{name} must be a whole number of 0 or more, not {text}")
    return int(value)


def options():
    given = {name: setting(name) for name in OPTIONS}
    opts = {name: number(name, text) if text else OPTIONS[name] for name, text in given.items()}
    parameters = {}
    for name, default in regionfuse.default_parameters().items():
        text = setting(name.upper())
        if not text:
            continue
        try:
            value = float(text)
        except ValueError:
            raise DemoError(f"{name.upper()} must be a number, not {text}") from None
        parameters[name] = int(value) if isinstance(default, int) and value == int(value) else value
    if parameters:
        try:  # the library's own checks, before any work
            regionfuse.segment_video(np.zeros((1, 1, 1, 3), np.uint8), **parameters)
        except (TypeError, ValueError) as e:
            raise DemoError(re.sub(r"\b(" + "|".join(parameters) + r")\b",
                                   lambda m: m.group(1).upper(), str(e))) from None
    return opts, parameters


def writable_folder(folder):
    """FOLDER made when missing, then a file written into it and removed."""
    folder = pathlib.Path(folder)
    if folder.exists() and not folder.is_dir():
        raise DemoError(f"OUT cannot be written: {folder} is a file, not a folder")
    try:
        folder.mkdir(parents=True, exist_ok=True)
        with tempfile.TemporaryFile(dir=folder):
            pass
    except OSError as e:
        above = folder.parent
        while not above.exists() and above != above.parent:
            above = above.parent
        why = f"{above} is a file, not a folder" if above.exists() and not above.is_dir() else e.strerror
        raise DemoError(f"OUT cannot be written: {folder} ({why})") from None


def natural_key(name):
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name.lower())]


def read_folder(folder, max_frames, width):
    """The images of a folder, in natural order, as (T, H, W, 3) uint8, with
    the notes of the caps that applied."""
    from PIL import Image

    if not os.path.isdir(folder):
        raise DemoError(f"No such folder of images: {folder}")
    names = sorted((n for n in os.listdir(folder)
                    if n.lower().endswith((".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".gif"))),
                   key=natural_key)
    if not names:
        raise DemoError(f"No images (png, jpg, bmp, tif, gif) in {folder}")
    kept = names[:max_frames] if max_frames else names
    frames, notes = [], []
    for name in kept:
        image = Image.open(os.path.join(folder, name)).convert("RGB")
        if frames and image.size != frames[0].size:
            raise DemoError(f"{name} is not of the size of {kept[0]} in {folder}")
        frames.append(image)
    w, h = frames[0].size
    if len(kept) < len(names):
        notes.append(f"kept the first {len(kept)} of {len(names)} images (MAX_FRAMES={len(kept)}; "
                     "MAX_FRAMES=0 keeps all)")
    if width and w > width:
        size = (width, max(1, round(h * width / w)))
        notes.append(f"shrunk {w}x{h} to {size[0]}x{size[1]} (WIDTH={width}; WIDTH=0 keeps the full size)")
        frames = [image.resize(size, Image.BOX) for image in frames]
    return np.stack([np.asarray(image) for image in frames]), notes


class Progress:
    """One line a stage as the library reports it: the share of the whole
    run done, the time so far and, once it can be told, the time left."""

    def __init__(self, clock=time.monotonic, write=None):
        self.clock, self.write = clock, write or say
        self.started = clock()

    def __call__(self, stage, done, text):
        if text.startswith(("1 windows of", "window 1 of 1:")):
            return  # a video in one piece: nothing to say of windows
        if stage.startswith("level ") and not text.startswith("level"):
            text = f"{stage}: {text}"
        elapsed = self.clock() - self.started
        left = ""
        if 0.02 < done < 1 and elapsed > 3:
            left = f"about {fmt_seconds(elapsed * (1 - done) / done)} left"
        self.write(f"  {100 * done:3.0f} %  {fmt_seconds(elapsed):>9} {left:<24} {text}")


def fmt_seconds(s):
    return f"{s:.0f} s" if s < 100 else f"{s // 60:.0f} min {s % 60:02.0f} s"


def say(text):
    print(text, flush=True)


def scores(hierarchy, truth):
    """UE, BR and ASA of every level against the truth (evaluation/metrics.py)."""
    sys.path.insert(0, str(EXAMPLES.parent / "evaluation"))
    import metrics

    say("\n level  regions  undersegmentation  boundary recall  achievable accuracy")
    for k in range(hierarchy.levels):
        labels = hierarchy.labels(k)
        say(f"{k:6d}  {hierarchy.counts[k]:7d}  {metrics.undersegmentation_error(labels, truth):17.4f}  "
            f"{metrics.boundary_recall(labels, truth, TOLERANCE):15.4f}  "
            f"{metrics.achievable_accuracy(labels, truth):19.4f}")


def main():
    started = time.monotonic()
    opts, parameters = options()
    video, folder, clip = setting("VIDEO"), setting("FRAMES"), setting("CLIP")
    if video and folder:
        raise DemoError("Give VIDEO=file or FRAMES=folder, not both")
    out = pathlib.Path(setting("OUT") or EXAMPLES / "output")
    writable_folder(out)  # found now rather than after the whole segmentation
    say("Hierarchical video segmentation with regionfuse")

    truth, notes, reading = None, [], None
    if clip:  # make demo's generated clip (write_clip.m)
        lines = (pathlib.Path(clip) / "clip.txt").read_text().splitlines()
        T, H, W = map(int, lines[0].split())
        frames = np.fromfile(pathlib.Path(clip) / "frames.rgb", np.uint8).reshape(T, H, W, 3)
        truth = np.fromfile(pathlib.Path(clip) / "truth.u8", np.uint8).reshape(T, H, W)
        what = lines[1]
    elif folder:
        frames, notes = read_folder(folder, opts["MAX_FRAMES"], opts["WIDTH"])
        what = folder
    elif video:
        frames, what = None, video
        (T, H, W), reading, notes = open_video(video, opts["MAX_FRAMES"], opts["WIDTH"])
    else:
        raise DemoError("Give VIDEO=file or FRAMES=folder (make demo alone makes a clip)")
    if frames is not None:
        T, H, W = frames.shape[:3]
    for note in notes:
        say(f"  note: {note}")
    say(f"  {T} frames of {W}x{H}: {what}")

    fits = int(opts["MEMORY"] * 2**30 / (BYTES_PER_VOXEL * H * W))
    overlap = parameters.get("overlap", regionfuse.default_parameters()["overlap"])
    if "window" not in parameters and T > fits:
        parameters["window"] = max(2 * overlap + 1, fits)
        say(f"  note: {T} frames do not fit MEMORY={opts['MEMORY']:g} GB in one piece: windows of "
            f"{parameters['window']} frames (WINDOW=... sets them)")
    hierarchy_file = out / "hierarchy.h5"
    try:
        if reading:
            regionfuse.segment_video_to_file(video, hierarchy_file, progress=Progress(), **reading, **parameters)
        else:
            regionfuse.segment_video_to_file(frames, hierarchy_file, progress=Progress(), **parameters)
    except regionfuse.VideoError as e:
        raise DemoError(f"{e} (a MAX_FRAMES below that segments the frames before)") from None
    segmented = time.monotonic()
    h = regionfuse.load_hierarchy(hierarchy_file)

    if truth is not None:
        scores(h, truth)
    say("")
    level = opts["MP4_LEVEL"]
    if level is not None and level >= h.levels:
        raise DemoError(f"MP4_LEVEL must be one of the levels 0 to {h.levels - 1}, not {level}")
    shown = pictures.spread_frames(T, 4)
    if reading:
        frames = {}
        chunks = video_chunks(video, reading, shown, frames)
        first = next(chunks)
        chunks = itertools.chain([first], chunks)
    else:
        first, chunks = frames[:CHUNK], frames
    colour = pictures.line_colour(first)  # the same in the mp4 and the summary
    movie_level = pictures.default_levels(h.levels)[len(pictures.default_levels(h.levels)) // 2] \
        if level is None else level
    pictures.regions_video(chunks, h, out / "regions.mp4", level=movie_level, colour=colour)
    if reading:
        frames = np.stack([frames[t] for t in shown])
        picture = pictures.summary_picture(frames, h, out / "summary.png", frame_numbers=shown, colour=colour)
    else:
        picture = pictures.summary_picture(frames, h, out / "summary.png", colour=colour)
    say(f"Done in {fmt_seconds(time.monotonic() - started)} "
        f"(the segmentation {fmt_seconds(segmented - started)}). In {out}:")
    say(f"  hierarchy.h5  {h.levels} levels of {h.counts[0]} to {h.counts[-1]} regions "
        "(regionfuse.load_hierarchy, load_hierarchy.m)")
    if h.parameters["window"] and h.parameters["window"] < T:
        say(f"                in windows: counts over the whole video, a region across a cut once"
            + (f"; REGIONS={h.parameters['regions']} is each window's coarsest level"
               if h.parameters["regions"] else ""))
    say(f"  summary.png   frames {', '.join(str(t) for t in picture.frames)} with the boundaries of levels "
        f"{', '.join(str(k) for k in picture.levels)}; counts over the whole video")
    say(f"  regions.mp4   every frame with the boundaries of level {movie_level} "
        f"({h.counts[movie_level]} regions; MP4_LEVEL=... shows another)")


def open_video(path, max_frames, width):
    """The frames, height and width the demo reads of the file, the
    arguments WindowReader and segment_video_to_file read them with, and the
    notes of the caps that applied."""
    if not os.path.isfile(path):
        raise DemoError(f"No such video file: {path}")
    try:
        with regionfuse.WindowReader(path) as whole:
            available, stored_width, stored_height = whole.frames, whole.width, whole.height
    except regionfuse.VideoError as e:
        raise DemoError(str(e)) from None
    notes, reading = [], {"max_frames": None, "width": None}
    size = [available, stored_height, stored_width]
    if max_frames and max_frames < available:
        notes.append(f"kept the first {max_frames} of {available} frames (MAX_FRAMES={max_frames}; "
                     "MAX_FRAMES=0 keeps all)")
        reading["max_frames"] = size[0] = max_frames
    if width and stored_width > width:
        size[1:] = max(1, round(stored_height * width / stored_width)), width
        notes.append(f"shrunk {stored_width}x{stored_height} to {width}x{size[1]} "
                     f"(WIDTH={width}; WIDTH=0 keeps the full size)")
        reading["width"] = width
    return size, reading, notes


def video_chunks(path, reading, shown, kept):
    """The file's frames again, CHUNK at a time, keeping the frames `shown`
    into `kept` as they pass."""
    with regionfuse.WindowReader(path, **reading) as reader:
        for start in range(0, reader.frames, CHUNK):
            chunk = reader(start, min(start + CHUNK, reader.frames))
            for t in shown:
                if start <= t < start + len(chunk):
                    kept[t] = chunk[t - start]
            yield chunk


if __name__ == "__main__":
    try:
        main()
    except DemoError as e:
        print(e, file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        print("Stopped.", file=sys.stderr)
        sys.exit(130)

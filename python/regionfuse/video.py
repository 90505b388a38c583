"""Reading a video file into a (T, H, W, 3) uint8 array with PyAV."""

import json
import math
import os
import shutil
import subprocess

import numpy as np


class VideoError(ValueError):
    """A file that is not a video PyAV can read, or one that ends early."""


def _rotation(path):
    """Quarter turns (counter-clockwise, as numpy.rot90 counts them) that
    make the stream upright, from its display matrix. PyAV 10 does not give
    the matrix, so ffprobe reads it; without ffprobe the frames stay as
    stored."""
    ffprobe = shutil.which("ffprobe")
    if ffprobe is None:
        return 0
    # "file:" keeps a name that starts with "-" or holds ":" a file name.
    run = subprocess.run([ffprobe, "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream_side_data=rotation:stream_tags=rotate", "-of", "json",
                          "file:" + os.path.abspath(path)],
                         capture_output=True, text=True, check=False, timeout=60)
    if run.returncode != 0:
        return 0
    streams = json.loads(run.stdout or "{}").get("streams") or [{}]
    degrees = 0.0
    for side in streams[0].get("side_data_list", []):
        if "rotation" in side:
            degrees = float(side["rotation"])
    if not degrees and "rotate" in streams[0].get("tags", {}):
        degrees = float(streams[0]["tags"]["rotate"])
    return int(round(degrees / 90)) % 4


def read_video(path, max_frames=None, width=None):
    """read_video(path, max_frames=None, width=None)

    Reads a video file's frames as RGB, upright.

    Parameters
    ----------
    path : str or os.PathLike
        Any file Debian's PyAV (FFmpeg) decodes: mp4, avi, mkv, webm, ...
    max_frames : int, optional
        At most this many frames from the start (default: every frame).
    width : int, optional
        Scales every frame to this width, the height following the aspect
        ratio (at least 1 pixel); default: the stored size. Applies to the
        upright frame.

    Returns
    -------
    numpy.ndarray
        (T, H, W, 3) uint8, what segment_video takes. A stream whose display
        matrix turns it (phones record so) comes back turned upright (read
        through ffprobe, part of Debian's ffmpeg).

    Raises
    ------
    FileNotFoundError
        No such file.
    VideoError
        (a ValueError) The file is not a video, holds no video stream, or
        ends early: the message names the file and the last frame read.
    """
    import av  # Debian's python3-av; imported here so the kernels need none

    path = os.fsdecode(path)
    if max_frames is not None and (isinstance(max_frames, bool) or int(max_frames) != max_frames
                                   or max_frames < 1):
        raise ValueError(f"max_frames must be a whole number of at least 1, not {max_frames!r}")
    if width is not None and (isinstance(width, bool) or int(width) != width or width < 1):
        raise ValueError(f"width must be a whole number of pixels of at least 1, not {width!r}")
    if not os.path.isfile(path):
        raise FileNotFoundError(2, "no such video file", path)
    # FFmpeg's own lines stay quiet; what went wrong comes in the error.
    level = av.logging.get_level()
    av.logging.set_level(av.logging.PANIC)
    try:
        frames, declared = _decode(av, path, max_frames, width)
    finally:
        av.logging.set_level(level)
    if not frames:
        raise VideoError(f"{path} holds no frame that can be decoded")
    wanted = declared if max_frames is None else min(max_frames, declared)
    if len(frames) < wanted:
        raise VideoError(f"{path} ended early after frame {len(frames)} of the {declared} it declares")
    return np.ascontiguousarray(np.stack(frames))


def _decode(av, path, max_frames, width):
    """The frames, upright and scaled, and the frame count the stream declares
    (0 when it declares none)."""
    try:
        container = av.open(path)
    except av.AVError as e:
        raise VideoError(f"{path} is not a video file that can be read ({e})") from None
    with container:
        if not container.streams.video:
            raise VideoError(f"{path} holds no video stream")
        stream = container.streams.video[0]
        turns = _rotation(path)
        frames = []
        size = None
        wanted = max_frames if max_frames is not None else math.inf
        # Packet by packet, so that a bad packet ends the reading with the
        # frames decoded before it counted.
        try:
            for packet in container.demux(stream):
                for frame in packet.decode():  # the last, empty packet flushes
                    if size is None:
                        size = _stored_size(frame.width, frame.height, turns, width)
                    picture = frame.to_ndarray(width=size[0], height=size[1], format="rgb24")
                    frames.append(np.rot90(picture, turns, axes=(0, 1)) if turns else picture)
                    if len(frames) >= wanted:
                        return frames, stream.frames
        except av.AVError as e:
            raise VideoError(f"{path} ended early after frame {len(frames)}: {e}") from None
        return frames, stream.frames


def _stored_size(stored_width, stored_height, turns, width):
    """The decoded frame's (width, height) such that, turned upright, its
    width is `width` and its aspect ratio kept."""
    upright_width, upright_height = ((stored_height, stored_width) if turns % 2
                                     else (stored_width, stored_height))
    if width is None:
        return stored_width, stored_height
    height = max(1, round(upright_height * width / upright_width))
    return (height, width) if turns % 2 else (width, height)

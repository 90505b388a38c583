"""Reading a video file into a (T, H, W, 3) uint8 array with PyAV."""

import itertools
import json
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
    _check_max_frames(max_frames)
    with _Decoder(path, width) as decoder:
        frames = list(itertools.islice(decoder, max_frames))
        decoder.check_complete(len(frames), max_frames)
    return np.ascontiguousarray(np.stack(frames))


class _Decoder:
    """A video file's frames in order, upright and scaled, as an iterator.

    A file that cannot be read raises VideoError naming it; so does a bad
    packet, after the frames decoded before it. FFmpeg's own lines stay
    quiet while it is open: what went wrong comes in the error."""

    def __init__(self, path, width=None):
        import av  # Debian's python3-av; imported here so that the kernels need none

        self._av = av
        self.path = os.fsdecode(path)
        if width is not None and (isinstance(width, bool) or int(width) != width or width < 1):
            raise ValueError(f"width must be a whole number of pixels of at least 1, not {width!r}")
        if not os.path.isfile(self.path):
            raise FileNotFoundError(2, "no such video file", self.path)
        self._level = av.logging.get_level()
        av.logging.set_level(av.logging.PANIC)
        try:
            self._container = av.open(self.path)
        except av.AVError as e:
            av.logging.set_level(self._level)
            raise VideoError(f"{self.path} is not a video file that can be read ({e})") from None
        if not self._container.streams.video:
            self.close()
            raise VideoError(f"{self.path} holds no video stream")
        self._stream = self._container.streams.video[0]
        self.declared = self._stream.frames  # 0 when the container does not say
        self._turns = _rotation(self.path)
        self._width = width
        self._frames = self._decode()
        self.decoded = 0

    def _decode(self):
        size = None
        # Packet by packet, so that a bad packet ends the reading with the
        # frames decoded before it counted.
        try:
            for packet in self._container.demux(self._stream):
                for frame in packet.decode():  # the last, empty packet flushes
                    if size is None:
                        size = _stored_size(frame.width, frame.height, self._turns, self._width)
                    picture = frame.to_ndarray(width=size[0], height=size[1], format="rgb24")
                    self.decoded += 1
                    yield np.rot90(picture, self._turns, axes=(0, 1)) if self._turns else picture
        except self._av.AVError as e:
            raise VideoError(f"{self.path} ended early after frame {self.decoded}: {e}") from None

    def __iter__(self):
        return self._frames

    def __next__(self):
        return next(self._frames)

    def check_complete(self, count, max_frames):
        """VideoError when `count` frames fall short of what the file declares."""
        if count == 0:
            raise VideoError(f"{self.path} holds no frame that can be decoded")
        wanted = self.declared if max_frames is None else min(max_frames, self.declared)
        if count < wanted:
            raise VideoError(f"{self.path} ended early after frame {count} of the {self.declared} it declares")

    def close(self):
        self._container.close()
        self._av.logging.set_level(self._level)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _check_max_frames(max_frames):
    if max_frames is not None and (isinstance(max_frames, bool) or int(max_frames) != max_frames
                                   or max_frames < 1):
        raise ValueError(f"max_frames must be a whole number of at least 1, not {max_frames!r}")


class WindowReader:
    """The frames of a video file window by window, for segment_video_to_file:
    reader(start, stop) gives frames start to stop - 1 as a (n, H, W, 3)
    uint8 array. Windows come in order, each starting at or after the one
    before, so the file is decoded once and only the frames from the last
    window's start on are held.

    Attributes frames, height and width give the video's size (frames as
    the file declares it, or counted from its packets, at most max_frames)."""

    def __init__(self, path, max_frames=None, width=None):
        _check_max_frames(max_frames)
        self._decoder = _Decoder(path, width)
        self.path = self._decoder.path
        frames = self._decoder.declared or self._count_packets()
        self.frames = frames if max_frames is None else min(frames, max_frames)
        self._held = []
        self._first = 0  # the frame self._held[0] is
        self._fill(1)
        if not self._held:
            self.close()
            raise VideoError(f"{self.path} holds no frame that can be decoded")
        self.height, self.width = self._held[0].shape[:2]

    def _count_packets(self):
        import av

        with av.open(self.path) as container:
            return sum(1 for packet in container.demux(container.streams.video[0]) if packet.size)

    def _fill(self, stop):
        while self._first + len(self._held) < stop:
            try:
                self._held.append(next(self._decoder))
            except StopIteration:
                return

    def __call__(self, start, stop):
        if start < self._first:
            raise ValueError(f"frame {start} was read before and is no longer held")
        # Frames before start are dropped, those not yet decoded decoded
        # and dropped: a window may start past what is held (a reader that
        # begins at a later window, or a gap between two windows).
        held = min(start - self._first, len(self._held))
        del self._held[:held]
        self._first += held
        while self._first < start:
            try:
                next(self._decoder)
            except StopIteration:
                raise VideoError(f"{self.path} ended early after frame {self._first} "
                                 f"of the {self.frames} it declares") from None
            self._first += 1
        self._fill(stop)
        if self._first + len(self._held) < stop:
            raise VideoError(f"{self.path} ended early after frame {self._first + len(self._held)} "
                             f"of the {self.frames} it declares")
        return np.stack(self._held[: stop - start])

    def close(self):
        self._decoder.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def segment_video_to_file(video, path, *, progress=None, max_frames=None, width=None, **parameters):
    """segment_video_to_file(video, path, *, progress=None, max_frames=None, width=None, **parameters)

    Segments a video into the hierarchy file at `path` without holding it.

    With `window` set (see segment_video), the frames are read and
    segmented one window at a time, and each window's part of the
    hierarchy goes to the file as it is done: memory holds one window,
    however long the video. The file is written under a temporary name and
    renamed into place at the end; a run that fails leaves none.

    Parameters
    ----------
    video : str, os.PathLike or numpy.ndarray
        A video file (read with PyAV as read_video reads it), or frames as
        segment_video takes them.
    path : str or os.PathLike
        The hierarchy file to write; load_hierarchy reads it.
    progress : callable, optional
        As segment_video's.
    max_frames, width : int, optional
        For a file, as read_video's.
    **parameters
        As segment_video's: window, overlap, regions, ...

    Raises
    ------
    As segment_video, read_video and Hierarchy.save.
    """
    from ._native import _segment_frames_to_file

    if isinstance(video, np.ndarray):
        if max_frames is not None or width is not None:
            raise TypeError("max_frames and width are for a video file, not for frames")
        if video.ndim != 4:
            raise ValueError(f"frames must have the shape (frames, height, width, 3), not {video.shape}")
        frames = video
        _segment_frames_to_file(lambda start, stop: frames[start:stop], frames.shape[0], frames.shape[1],
                                frames.shape[2], path, progress=progress, **parameters)
        return
    with WindowReader(video, max_frames, width) as reader:
        _segment_frames_to_file(reader, reader.frames, reader.height, reader.width, path, progress=progress,
                                **parameters)


def _stored_size(stored_width, stored_height, turns, width):
    """The decoded frame's (width, height) such that, turned upright, its
    width is `width` and its aspect ratio kept."""
    upright_width, upright_height = ((stored_height, stored_width) if turns % 2
                                     else (stored_width, stored_height))
    if width is None:
        return stored_width, stored_height
    height = max(1, round(upright_height * width / upright_width))
    return (height, width) if turns % 2 else (width, height)

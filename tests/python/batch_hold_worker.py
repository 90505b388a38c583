"""Preloaded into the dask workers of test_batch.py. Each segmentation (a
whole video's, a window's, or the stitch of the windows) first holds its
worker for REGIONFUSE_TEST_HOLD_SECONDS, so that the test
can kill a worker while it is inside a task, however fast the library is;
reading a video whose file name starts with "dies-" ends the worker's
process, as running out of memory would. The labels are the library's own."""

import functools
import os
import pathlib
import time

import regionfuse

# Dask imports a preload file more than once: wrap the library's functions
# themselves, never a wrapper.
_segment_video = getattr(regionfuse.segment_video, "__wrapped__", regionfuse.segment_video)
_read_video = getattr(regionfuse.read_video, "__wrapped__", regionfuse.read_video)
_stitch_windows = getattr(regionfuse.stitch_windows, "__wrapped__", regionfuse.stitch_windows)
_hold = float(os.environ.get("REGIONFUSE_TEST_HOLD_SECONDS", "1"))


@functools.wraps(_segment_video)
def _held_segment_video(frames, *arguments, **parameters):
    time.sleep(_hold)
    return _segment_video(frames, *arguments, **parameters)


@functools.wraps(_stitch_windows)
def _held_stitch_windows(windows, **plan):
    time.sleep(_hold)
    return _stitch_windows(windows, **plan)


@functools.wraps(_read_video)
def _deadly_read_video(path, *arguments, **options):
    if pathlib.Path(path).name.startswith("dies-"):
        os._exit(1)
    return _read_video(path, *arguments, **options)


regionfuse.segment_video = _held_segment_video
regionfuse.stitch_windows = _held_stitch_windows
regionfuse.read_video = _deadly_read_video

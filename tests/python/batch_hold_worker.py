"""Preloaded into the dask-worker processes of test_batch.py: each
segmentation first holds its worker for REGIONFUSE_TEST_HOLD_SECONDS, so
that the test can kill a worker while it is inside a task, however fast
the library is. The labels are the library's own."""

import functools
import os
import time

import regionfuse

# Dask imports a preload file more than once: wrap the library's function
# itself, never a wrapper.
_segment_video = getattr(regionfuse.segment_video, "__wrapped__", regionfuse.segment_video)
_hold = float(os.environ.get("REGIONFUSE_TEST_HOLD_SECONDS", "1"))


@functools.wraps(_segment_video)
def _held_segment_video(frames, *arguments, **parameters):
    time.sleep(_hold)
    return _segment_video(frames, *arguments, **parameters)


regionfuse.segment_video = _held_segment_video

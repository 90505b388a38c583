"""regionfuse: a region-merging segmentation of video.

The video segmentation:

    frames = regionfuse.read_video("clip.mp4", max_frames=40, width=320)
    h = regionfuse.segment_video(frames, regions=25)
    h.labels(-1)                  # (T, H, W) regions of the coarsest level
    h.save("clip.h5")             # regionfuse.load_hierarchy("clip.h5")
    regionfuse.default_parameters()

segment_video_to_file(path_or_frames, out.h5, window=40) segments a long
video one window at a time into the file, holding one window in memory.
plan_windows and stitch_windows let a runner segment a long video's
windows elsewhere and join them as segment_video(window=...) does.

and the five kernels that the Octave and MATLAB plug-ins run, in place on
NumPy arrays: score_links, fuse_quota_regions, fuse_alike_regions,
fuse_minor_regions and scatter_add (see their help).
"""

from ._native import (
    Hierarchy,
    default_parameters,
    fuse_alike_regions,
    fuse_minor_regions,
    fuse_quota_regions,
    load_hierarchy,
    plan_windows,
    scatter_add,
    score_links,
    segment_video,
    stitch_windows,
)
from .video import VideoError, WindowReader, read_video, segment_video_to_file

__all__ = [
    "Hierarchy",
    "VideoError",
    "default_parameters",
    "fuse_alike_regions",
    "fuse_minor_regions",
    "fuse_quota_regions",
    "load_hierarchy",
    "plan_windows",
    "read_video",
    "scatter_add",
    "score_links",
    "segment_video",
    "segment_video_to_file",
    "stitch_windows",
    "WindowReader",
]

"""Segments a video into a hierarchy of regions with the regionfuse library,
and writes what to keep and to look at: the hierarchy file, a summary
picture (frames with the region boundaries of the finest, a middle and the
coarsest level) and, with --mp4, a video of one level's regions over time.

    make python
    PYTHONPATH=build/python /usr/bin/python3 examples/python/segment_clip.py clip.mp4 --regions 25
    ... segment_clip.py clip.mp4 --out seg --max-frames 80 --width 320 --supervoxel-scale 0.03 --mp4

Every parameter of regionfuse.segment_video is an option (--help lists
them with their defaults); docs/segmentation.md says what each does.
"""

import argparse
import pathlib

import regionfuse
from regionfuse import pictures


def arguments(argv=None):
    parser = argparse.ArgumentParser(description="Segments a video with regionfuse.")
    parser.add_argument("video", help="a video file that PyAV (FFmpeg) decodes")
    parser.add_argument("--out", default=".", help="folder for hierarchy.h5 and summary.png (default: .)")
    parser.add_argument("--max-frames", type=int, default=40, help="the first this many frames (default 40; 0: all)")
    parser.add_argument("--width", type=int, default=320, help="shrink wider frames to this (default 320; 0: never)")
    parser.add_argument("--mp4", action="store_true", help="also regions.mp4, the middle level over time")
    for name, default in regionfuse.default_parameters().items():
        parser.add_argument("--" + name.replace("_", "-"), type=type(default), metavar=type(default).__name__.upper(),
                            help=f"default {default}")
    return parser.parse_args(argv)


def main(argv=None):
    args = arguments(argv)
    parameters = {name: getattr(args, name) for name in regionfuse.default_parameters()
                  if getattr(args, name) is not None}
    with regionfuse.WindowReader(args.video) as probe:  # the stored size, to shrink only wider frames
        width = args.width if 0 < args.width < probe.width else None
    frames = regionfuse.read_video(args.video, max_frames=args.max_frames or None, width=width)
    print(f"{frames.shape[0]} frames of {frames.shape[2]}x{frames.shape[1]} from {args.video}")

    def progress(stage, done, text):
        print(f"{100 * done:3.0f} %  {text}")

    h = regionfuse.segment_video(frames, progress=progress, **parameters)
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    h.save(out / "hierarchy.h5")  # regionfuse.load_hierarchy reads it back
    picture = pictures.summary_picture(frames, h, out / "summary.png")
    print(f"{out / 'hierarchy.h5'}: {h.levels} levels of {h.counts[0]} to {h.counts[-1]} regions")
    print(f"{out / 'summary.png'}: levels {', '.join(map(str, picture.levels))} "
          f"over frames {', '.join(map(str, picture.frames))}")
    if args.mp4:
        level = picture.levels[len(picture.levels) // 2]
        pictures.regions_video(frames, h, out / "regions.mp4", level=level)
        print(f"{out / 'regions.mp4'}: level {level} ({h.counts[level]} regions) over every frame")
    return h


if __name__ == "__main__":
    main()

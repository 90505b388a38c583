"""regionfuse.pictures.summary_picture: the PNG's size, the frames and
levels it shows, and the boundary lines in their colour where the regions
meet, and nowhere else."""

import shutil
import subprocess

import numpy as np
import pytest

import regionfuse

if not hasattr(regionfuse, "segment_video"):
    pytest.skip("regionfuse.segment_video is not built yet: regionfuse.pictures comes with the package",
                allow_module_level=True)

from PIL import Image  # noqa: E402

from regionfuse import pictures  # noqa: E402

YELLOW = (255, 255, 0)
MAGENTA = (255, 0, 255)


class Hierarchy:
    """What summary_picture reads of a hierarchy, from (T, H, W) labels."""

    def __init__(self, levels):
        self._levels = [np.asarray(level, dtype=np.uint32) for level in levels]

    @property
    def levels(self):
        return len(self._levels)

    @property
    def counts(self):
        return [len(np.unique(level)) for level in self._levels]

    def labels(self, level):
        return self._levels[level]


def frame_colours(count):
    """A flat colour for each frame, none of them a line colour."""
    return [(10 + 20 * t, 60, 200) for t in range(count)]


def flat_frames(count, height, width):
    frames = np.empty((count, height, width, 3), dtype=np.uint8)
    frames[:] = np.array(frame_colours(count), dtype=np.uint8)[:, None, None, :]
    return frames


def quadrants_halves_whole(count, height, width):
    """Level 0: four quadrants; level 1: left and right halves; level 2: one region."""
    y, x = np.mgrid[0:height, 0:width]
    quadrants = 1 + (x >= width // 2) + 2 * (y >= height // 2)
    halves = 1 + (x >= width // 2)
    return Hierarchy([np.broadcast_to(level, (count, height, width)) for level in
                      (quadrants, halves, np.ones_like(halves))])


def read_png(path):
    return np.asarray(Image.open(path).convert("RGB"))


def tile_of(image, picture, row, column):
    top, left, height, width = picture.tiles[row, column]
    return image[top:top + height, left:left + width]


def is_colour(tile, colour):
    return np.all(tile == np.array(colour, dtype=np.uint8), axis=-1)


def test_lines_lie_where_the_regions_meet_in_the_line_colour(tmp_path):
    frames = flat_frames(5, 30, 40)
    picture = pictures.summary_picture(frames, quadrants_halves_whole(5, 30, 40), tmp_path / "p.png", columns=3)
    image = read_png(tmp_path / "p.png")
    assert image.shape == (picture.height, picture.width, 3)
    assert picture.levels == (0, 1, 2) and picture.frames == (0, 2, 4)
    # Frames of 40 pixels are shown 8 times as large: 320 by 240.
    assert all(box[2:] == (240, 320) for box in picture.tiles.values())
    assert picture.width >= 3 * 320
    # Level 0: a vertical and a horizontal line of one pixel; level 1: the
    # vertical one; level 2: none.
    vertical = np.zeros((240, 320), dtype=bool)
    vertical[:, 159] = True
    horizontal = np.zeros((240, 320), dtype=bool)
    horizontal[119, :] = True
    expected_lines = [vertical | horizontal, vertical, np.zeros_like(vertical)]
    for (row, column), _ in picture.tiles.items():
        tile = tile_of(image, picture, row, column)
        lines = is_colour(tile, YELLOW)
        np.testing.assert_array_equal(lines, expected_lines[row], err_msg=f"row {row}, column {column}")
        # Elsewhere the frame shown, unchanged.
        colour = frame_colours(5)[picture.frames[column]]
        assert np.all(is_colour(tile, colour) == ~lines)


def test_each_row_has_a_title(tmp_path):
    frames = flat_frames(5, 30, 40)
    picture = pictures.summary_picture(frames, quadrants_halves_whole(5, 30, 40), tmp_path / "p.png")
    image = read_png(tmp_path / "p.png")
    for row in range(len(picture.levels)):
        top = picture.tiles[row, 0][0]
        band = image[top - pictures.TITLE:top]
        assert (band.max(axis=-1) < 100).sum() > 100, f"no text over row {row}"
    assert pictures.level_title(0, 3, 4).startswith("level 0 of 0\u20132 (supervoxels): 4 regions over the whole video")
    assert pictures.level_title(2, 3, 1).startswith("level 2 of 0\u20132 (coarsest): 1 region over")


@pytest.mark.parametrize("frame_count, level_count, columns, frames_shown, levels_shown", [
    (10, 20, 4, (0, 3, 6, 9), (0, 9, 19)),
    (3, 2, 4, (0, 1, 2), (0, 1)),
    (1, 1, 4, (0,), (0,)),
    (7, 5, 1, (0,), (0, 2, 4)),
])
def test_frames_spread_over_the_video_and_finest_middle_coarsest(tmp_path, frame_count, level_count, columns,
                                                                 frames_shown, levels_shown):
    frames = flat_frames(frame_count, 12, 16)
    y, x = np.mgrid[0:12, 0:16]
    levels = [np.broadcast_to(1 + (x >= k % 16), (frame_count, 12, 16)) for k in range(level_count)]
    picture = pictures.summary_picture(frames, Hierarchy(levels), tmp_path / "p.png", columns=columns)
    assert picture.frames == frames_shown
    assert picture.levels == levels_shown
    image = read_png(tmp_path / "p.png")
    assert image.shape == (picture.height, picture.width, 3)
    assert len(picture.tiles) == len(frames_shown) * len(levels_shown)


def test_wide_frames_are_reduced_and_their_lines_stay_one_pixel(tmp_path):
    frames = flat_frames(2, 600, 800)
    picture = pictures.summary_picture(frames, quadrants_halves_whole(2, 600, 800), tmp_path / "p.png",
                                       colour=MAGENTA)
    image = read_png(tmp_path / "p.png")
    assert picture.tiles[0, 0][2:] == (480, 640)
    lines = is_colour(tile_of(image, picture, 1, 1), MAGENTA)
    assert lines.sum(axis=1).tolist() == [1] * 480
    assert not is_colour(image, YELLOW).any()


def test_float_frames_from_0_to_1(tmp_path):
    frames = flat_frames(3, 30, 40).astype(np.float64) / 255
    picture = pictures.summary_picture(frames, quadrants_halves_whole(3, 30, 40), tmp_path / "p.png")
    tile = tile_of(read_png(tmp_path / "p.png"), picture, 2, 0)
    assert is_colour(tile, frame_colours(3)[0]).all()


@pytest.mark.parametrize("frames, levels, message", [
    (np.zeros((2, 30, 40), np.uint8), None, r"\(T, H, W, 3\)"),
    (np.zeros((0, 30, 40, 3), np.uint8), None, r"\(T, H, W, 3\)"),
    (np.zeros((2, 30, 40, 3), np.int32), None, "uint8 or float"),
    (np.zeros((2, 30, 40, 3), np.uint8), (0, 3), "level 3 does not exist: the hierarchy has levels 0 to 2"),
])
def test_refused_input(tmp_path, frames, levels, message):
    with pytest.raises(ValueError, match=message):
        pictures.summary_picture(frames, quadrants_halves_whole(2, 30, 40), tmp_path / "p.png", levels=levels)
    assert not (tmp_path / "p.png").exists()


def test_a_segmented_clip_shows_boundaries_in_every_row_of_many_regions(tmp_path):
    t, y, x = np.mgrid[0:6, 0:48, 0:64]
    frames = np.zeros((6, 48, 64, 3), dtype=np.uint8)
    frames[..., 0] = np.where((x - 20 - 3 * t) ** 2 + (y - 24) ** 2 < 144, 230, 30)
    frames[..., 1] = np.where(y < 16, 160, 40)
    frames[..., 2] = 90
    hierarchy = regionfuse.segment_video(frames, threads=1)
    picture = pictures.summary_picture(frames, hierarchy, tmp_path / "p.png")
    image = read_png(tmp_path / "p.png")
    for row, level in enumerate(picture.levels):
        if hierarchy.counts[level] > 1:
            assert is_colour(tile_of(image, picture, row, 0), YELLOW).any(), f"level {level}"


@pytest.mark.parametrize("colour, expected", [
    ((10, 60, 200), YELLOW),         # blue: yellow, the first choice
    ((120, 190, 60), MAGENTA),       # grass green: magenta
    ((240, 230, 40), (0, 255, 255)),  # yellow: cyan
])
def test_the_line_colour_shows_on_the_frames(tmp_path, colour, expected):
    frames = np.empty((3, 30, 40, 3), np.uint8)
    frames[:] = colour
    assert pictures.line_colour(frames) == expected
    picture = pictures.summary_picture(frames, quadrants_halves_whole(3, 30, 40), tmp_path / "p.png")
    assert is_colour(tile_of(read_png(tmp_path / "p.png"), picture, 0, 0), expected).sum() == 240 + 320 - 1


def test_frame_numbers_show_those_frames_over_their_own_labels(tmp_path):
    # level 0 changes over time: the line moves right by one pixel a frame
    y, x = np.mgrid[0:12, 0:16]
    level = np.stack([1 + (x >= t) for t in range(1, 9)])
    frames = flat_frames(8, 12, 16)
    picture = pictures.summary_picture(frames[[2, 6]], Hierarchy([level]), tmp_path / "p.png", frame_numbers=(2, 6))
    image = read_png(tmp_path / "p.png")
    assert picture.frames == (2, 6)
    for column, t in enumerate((2, 6)):
        tile = tile_of(image, picture, 0, column)
        assert is_colour(tile, frame_colours(8)[t]).sum() > 0
        # shown 20 times as large: the line at the last pixel left of x = t + 1
        assert np.flatnonzero(is_colour(tile, YELLOW)[0]).tolist() == [20 * (t + 1) - 1]
    with pytest.raises(ValueError, match="frame_numbers names 3 frames, but frames holds 2"):
        pictures.summary_picture(frames[[2, 6]], Hierarchy([level]), tmp_path / "q.png", frame_numbers=(1, 2, 3))


def mp4_frames(path, width, height):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)


@pytest.mark.skipif(shutil.which("ffmpeg") is None, reason="ffmpeg is not installed")
def test_the_regions_video_draws_a_level_over_every_frame(tmp_path):
    frames = flat_frames(6, 15, 20)  # 20 px: shown 16 times as large, 320 by 240
    hierarchy = quadrants_halves_whole(6, 15, 20)
    chunks = [frames[:4], frames[4:]]  # as a long video comes, window by window
    assert pictures.regions_video(chunks, hierarchy, tmp_path / "r.mp4", level=1, colour=MAGENTA) == 6
    video = mp4_frames(tmp_path / "r.mp4", 320, 240)
    assert video.shape == (6, 240, 320, 3)
    for t in range(6):
        # the vertical line of level 1, toward magenta (H.264 halves the
        # colour's resolution, so a line of one pixel takes some of its
        # neighbour's), and the frame's own colour away from it
        line = video[t, 20:220, 159].astype(int).mean(axis=0)
        own = np.array(frame_colours(6)[t])
        assert np.linalg.norm(line - MAGENTA) < np.linalg.norm(own - MAGENTA) - 80, (t, line)
        assert np.abs(video[t, 120, 40].astype(int) - own).max() < 20, t


@pytest.mark.skipif(shutil.which("ffmpeg") is None, reason="ffmpeg is not installed")
def test_the_regions_video_refuses_a_level_or_frames_that_do_not_fit(tmp_path):
    hierarchy = quadrants_halves_whole(3, 15, 20)
    with pytest.raises(ValueError, match="level 5 does not exist: the hierarchy has levels 0 to 2"):
        pictures.regions_video(flat_frames(3, 15, 20), hierarchy, tmp_path / "r.mp4", level=5)
    with pytest.raises(ValueError, match="frames holds 2 frames, the hierarchy 3"):
        pictures.regions_video(flat_frames(2, 15, 20), hierarchy, tmp_path / "r.mp4")

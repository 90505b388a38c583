"""Clips for the evaluation: generated scenes with ground truth, and frames
of a real video without.

Every generated clip is drawn from procedural textures and a seed, so the
same seed gives the same clip bit for bit on every machine. A clip is a dict:
  name    short name, used in file names and tables
  about   one line saying what makes it hard
  video   (T, H, W, 3) float64 RGB in [0, 1]
  truth   (T, H, W) int32 labels from 1, or None for real video
Objects are drawn back to front; an object's label is the same in every
frame it appears in, so truth segments are space-time volumes.
"""

import os
import shutil
import subprocess

import numpy as np
from scipy import ndimage

FRAMES = 36
HEIGHT = 120
WIDTH = 160


# ---- textures --------------------------------------------------------------

def value_noise(shape, cell, rng):
    """Noise on a coarse lattice of CELL = (rows, cols) pixels, bilinear in
    between, tiling seamlessly over SHAPE. Values about in [0, 1]."""
    h, w = shape
    rows = max(2, int(np.ceil(h / cell[0])))
    cols = max(2, int(np.ceil(w / cell[1])))
    lattice = rng.random((rows, cols))
    y = np.arange(h)[:, None] * (rows / h) * np.ones((1, w))
    x = np.ones((h, 1)) * np.arange(w)[None, :] * (cols / w)
    return ndimage.map_coordinates(lattice, [y, x], order=1, mode='grid-wrap')


def fractal(shape, cells, rng, gains=None):
    """Sum of value noise at several lattice sizes, scaled to zero mean and
    unit spread."""
    gains = gains or [1.0 / (k + 1) for k in range(len(cells))]
    v = sum(g * value_noise(shape, c, rng) for g, c in zip(gains, cells))
    return (v - v.mean()) / (v.std() + 1e-12)


def tint(pattern, colour, spread, hue_pattern=None, hue_spread=0.0):
    """An RGB texture: COLOUR brightened and darkened by PATTERN, with an
    optional second pattern that shifts the balance of the channels."""
    colour = np.asarray(colour, dtype=float)
    out = colour[None, None, :] * (1.0 + spread * pattern[:, :, None])
    if hue_pattern is not None:
        out = out + hue_spread * hue_pattern[:, :, None] * np.array([1.0, -0.5, -0.5])
    return np.clip(out, 0.0, 1.0)


def bricks(shape, rng, colour, row=12, length=26):
    """Rows of bricks, each of its own shade, every other row shifted by half
    a brick, with dark mortar and a fine grain."""
    h, w = shape
    y, x = np.mgrid[0:h, 0:w]
    r = y // row
    shifted = x + (length // 2) * (r % 2)
    c = shifted // length
    shade = rng.normal(0.0, 0.5, size=(r.max() + 1, c.max() + 1))[r, c]
    grain = fractal(shape, [(3, 3), (1.5, 1.5)], rng)
    pattern = shade + 0.4 * grain
    mortar = (y % row < 2) | (shifted % length < 2)
    pattern[mortar] = -1.6
    return tint(0.35 * pattern, colour, 1.0)


def sample(texture, y, x):
    """TEXTURE at the float pixel positions (y, x), bilinear, tiled."""
    return np.stack([ndimage.map_coordinates(texture[:, :, k], [y, x], order=1,
                                             mode='grid-wrap') for k in range(3)],
                    axis=-1)


# ---- objects ---------------------------------------------------------------

def shape_mask(shape, u, v):
    """Inside test in the object's own unit coordinates (u, v) in [-1, 1]."""
    if shape == 'ellipse':
        return u ** 2 + v ** 2 <= 1.0
    if shape == 'box':
        # rounded corners of a quarter of the half-size
        r = 0.25
        du = np.maximum(np.abs(u) - (1 - r), 0)
        dv = np.maximum(np.abs(v) - (1 - r), 0)
        return (np.abs(u) <= 1) & (np.abs(v) <= 1) & (du ** 2 + dv ** 2 <= r ** 2)
    if shape == 'diamond':
        return np.abs(u) + np.abs(v) <= 1.0
    if shape == 'blob':
        # a five-lobed outline, so that rotation shows
        angle = np.arctan2(v, u)
        return np.hypot(u, v) <= 0.78 + 0.22 * np.cos(5 * angle)
    raise ValueError('unknown shape ' + shape)


def draw(frame, truth, yy, xx, obj, t, frames=FRAMES):
    """Draws OBJ at frame T of FRAMES into FRAME and TRUTH (in place)."""
    u_t = t / (frames - 1)
    cy, cx = obj['path'](u_t)
    angle = obj.get('spin', 0.0) * t
    scale = obj.get('scale', lambda u: 1.0)(u_t)
    hy, hx = obj['half'][0] * scale, obj['half'][1] * scale
    dy, dx = yy - cy, xx - cx
    ca, sa = np.cos(angle), np.sin(angle)
    # object coordinates: rotate the pixel offsets back by the object's angle
    ly = ca * dy - sa * dx
    lx = sa * dy + ca * dx
    inside = shape_mask(obj['shape'], lx / hx, ly / hy)
    if not inside.any():
        return
    # the texture turns and grows with the object
    look = sample(obj['texture'], ly / scale + obj['texture'].shape[0] / 2,
                  lx / scale + obj['texture'].shape[1] / 2)
    frame[inside] = look[inside]
    truth[inside] = obj['label']


def line(start, end):
    """A straight path from START to END (y, x in pixels) over the clip."""
    start, end = np.asarray(start, float), np.asarray(end, float)
    return lambda u: start + u * (end - start)


def render(name, about, background, objects, pan, gain, noise, rng,
           shape=(FRAMES, HEIGHT, WIDTH), zoom=None):
    """Renders the clip: BACKGROUND (texture, truth of the texture) seen
    through a window that moves by PAN(t) = (dy, dx) and, with ZOOM(t),
    magnifies the texture about the frame's centre, the OBJECTS over it,
    then the frame's illumination GAIN(t) and Gaussian NOISE. SHAPE is
    (frames, height, width)."""
    frames, height, width = shape
    texture, texture_truth = background
    yy, xx = np.mgrid[0:height, 0:width].astype(float)
    video = np.zeros((frames, height, width, 3))
    truth = np.zeros((frames, height, width), dtype=np.int32)
    for t in range(frames):
        oy, ox = pan(t)
        magnify = zoom(t) if zoom is not None else 1.0
        sy = (yy - height / 2) / magnify + height / 2 + oy
        sx = (xx - width / 2) / magnify + width / 2 + ox
        frame = sample(texture, sy, sx)
        # Truth of the background: nearest texel, so its edge is where the
        # bilinear colours cross halfway.
        ty = np.mod(np.rint(sy).astype(int), texture_truth.shape[0])
        tx = np.mod(np.rint(sx).astype(int), texture_truth.shape[1])
        labels = texture_truth[ty, tx].astype(np.int32)
        for obj in objects:
            draw(frame, labels, yy, xx, obj, t, frames)
        frame = frame * gain(t) + rng.normal(0.0, noise, size=frame.shape)
        video[t] = np.clip(frame, 0.0, 1.0)
        truth[t] = labels
    return {'name': name, 'about': about, 'video': video, 'truth': truth}


def drift(amplitude, phase=0.0, cycles=1.0, frames=FRAMES):
    """Illumination gain 1 + AMPLITUDE sin(...), one slow cycle by default."""
    return lambda t: 1.0 + amplitude * np.sin(2 * np.pi * cycles * t / (frames - 1) + phase)


# ---- the clips -------------------------------------------------------------

def meadow(seed):
    """Green meadow panning right; a leaf-green blob spinning, a stone that
    grows, a box that enters on the left, crosses in front of the blob and
    leaves on the right."""
    rng = np.random.default_rng(seed)
    size = (240, 360)
    grass = fractal(size, [(24, 24), (8, 3), (3, 1.5)], rng, [1.0, 0.6, 0.4])
    hue = fractal(size, [(40, 40)], rng)
    background = tint(grass, [0.36, 0.52, 0.26], 0.22, hue, 0.03)
    leaf = tint(fractal((64, 64), [(6, 2), (2, 2)], rng), [0.40, 0.55, 0.27], 0.2)
    stone = tint(fractal((64, 64), [(8, 8), (3, 3)], rng), [0.55, 0.50, 0.44], 0.25)
    crate = bricks((64, 64), rng, [0.62, 0.42, 0.24], row=8, length=16)
    objects = [
        {'label': 2, 'shape': 'blob', 'texture': leaf, 'half': (26, 26), 'spin': 0.09,
         'path': line((58, 62), (64, 96))},
        {'label': 3, 'shape': 'ellipse', 'texture': stone, 'half': (12, 15),
         'scale': lambda u: 0.7 + 1.1 * u, 'path': line((88, 128), (84, 124))},
        {'label': 4, 'shape': 'box', 'texture': crate, 'half': (16, 20), 'spin': -0.02,
         'path': line((46, -30), (70, 200))},
    ]
    return render('meadow', 'camouflaged spinning blob, growing stone, box crossing in front',
                  (background, np.ones(size, np.int32)), objects,
                  lambda t: (0.4 * t, 2.2 * t), drift(0.12), 0.02, rng)


def wall(seed):
    """Brick wall panning diagonally; a brick-coloured ellipse that turns,
    a slate square that shrinks, a dark disc that enters at the top, passes
    in front of the ellipse and leaves at the bottom."""
    rng = np.random.default_rng(seed)
    size = (240, 320)
    background = bricks(size, rng, [0.70, 0.36, 0.26])
    clay = tint(fractal((64, 64), [(5, 5), (2, 2)], rng), [0.66, 0.38, 0.28], 0.22)
    slate = tint(fractal((64, 64), [(10, 3), (3, 3)], rng), [0.36, 0.42, 0.50], 0.25)
    puck = tint(fractal((64, 64), [(4, 4)], rng), [0.16, 0.15, 0.18], 0.4)
    objects = [
        {'label': 2, 'shape': 'ellipse', 'texture': clay, 'half': (14, 34), 'spin': 0.07,
         'path': line((64, 52), (56, 80))},
        {'label': 3, 'shape': 'box', 'texture': slate, 'half': (24, 24), 'spin': 0.03,
         'scale': lambda u: 1.3 - 0.75 * u, 'path': line((78, 122), (70, 118))},
        {'label': 4, 'shape': 'ellipse', 'texture': puck, 'half': (15, 15),
         'path': line((-22, 40), (145, 96))},
    ]
    return render('wall', 'brick-coloured ellipse turning on bricks, shrinking square, disc passing',
                  (background, np.ones(size, np.int32)), objects,
                  lambda t: (1.1 * t, 1.6 * t), drift(0.12, phase=np.pi), 0.03, rng)


def dunes(seed):
    """Sky over sand with a wavy horizon, panning left: two background
    segments. A sand-coloured ball rolls on the sand, a kite in the sky grows
    as it nears, a pole enters on the right, hides the ball and leaves on
    the left."""
    rng = np.random.default_rng(seed)
    size = (120, 480)
    y, x = np.mgrid[0:size[0], 0:size[1]]
    horizon = 52 + 7 * np.sin(2 * np.pi * x / 240) + 3 * np.sin(2 * np.pi * x / 80)
    ground = y >= horizon
    sky = tint(fractal(size, [(30, 60), (10, 20)], rng), [0.52, 0.66, 0.86], 0.08)
    sky = np.clip(sky * (0.92 + 0.16 * (y / size[0]))[:, :, None], 0, 1)
    sand = tint(fractal(size, [(12, 12), (3, 5), (1.5, 1.5)], rng, [1.0, 0.5, 0.4]),
                [0.76, 0.64, 0.44], 0.13)
    background = np.where(ground[:, :, None], sand, sky)
    texture_truth = np.where(ground, 2, 1).astype(np.int32)
    ball = tint(fractal((64, 64), [(6, 6), (2, 2)], rng), [0.72, 0.60, 0.42], 0.2)
    kite = tint(fractal((64, 64), [(16, 4)], rng), [0.84, 0.30, 0.52], 0.2)
    pole = tint(fractal((64, 64), [(32, 2)], rng), [0.30, 0.26, 0.22], 0.3)
    objects = [
        {'label': 3, 'shape': 'blob', 'texture': ball, 'half': (17, 17), 'spin': -0.15,
         'path': line((88, 30), (90, 120))},
        {'label': 4, 'shape': 'diamond', 'texture': kite, 'half': (10, 8), 'spin': 0.03,
         'scale': lambda u: 0.6 + 1.4 * u, 'path': line((28, 118), (26, 92))},
        {'label': 5, 'shape': 'box', 'texture': pole, 'half': (70, 9),
         'path': line((70, 185), (70, -25))},
    ]
    # one slow ramp of the gain, from dim to bright
    return render('dunes', 'two background segments, sand-coloured ball rolling, kite growing, pole passing',
                  (background, texture_truth), objects,
                  lambda t: (0.0, -2.4 * t), lambda t: 0.88 + 0.24 * t / (FRAMES - 1),
                  0.025, rng)


GENERATED = {'meadow': meadow, 'wall': wall, 'dunes': dunes}


# ---- held-out families: other sizes, lengths and kinds of motion ------------

def reef(seed):
    """240 x 180, 30 frames: a sea floor of sand and rock (two true segments)
    seen by a camera that pans and zooms in 1.35x; eight small fish, some
    coloured like the floor under them, swimming 3-6 pixels a frame, most
    entering or leaving."""
    rng = np.random.default_rng(seed)
    frames, height, width = 30, 180, 240
    size = (320, 440)
    patches = fractal(size, [(90, 90), (40, 40)], rng, [1.0, 0.5])
    rocky = patches > 0.35
    rock = tint(fractal(size, [(9, 9), (3, 3)], rng), [0.47, 0.44, 0.42], 0.24)
    sand = tint(fractal(size, [(14, 14), (4, 6), (1.5, 1.5)], rng, [1.0, 0.5, 0.4]),
                [0.70, 0.64, 0.50], 0.12)
    background = np.where(rocky[:, :, None], rock, sand)
    texture_truth = np.where(rocky, 2, 1).astype(np.int32)
    colours = [[0.68, 0.62, 0.49], [0.46, 0.44, 0.43], [0.90, 0.55, 0.20], [0.30, 0.40, 0.62],
               [0.66, 0.60, 0.50], [0.85, 0.80, 0.30], [0.45, 0.42, 0.44], [0.75, 0.30, 0.30]]
    shapes = ['ellipse', 'diamond', 'blob', 'ellipse', 'diamond', 'ellipse', 'blob', 'diamond']
    objects = []
    for k, colour in enumerate(colours):
        skin = tint(fractal((48, 48), [(4, 4), (2, 2)], rng), colour, 0.2)
        speed = rng.uniform(3.0, 6.0) * (frames - 1)
        heading = rng.uniform(0, 2 * np.pi)
        middle = np.array([rng.uniform(30, height - 30), rng.uniform(30, width - 30)])
        offset = 0.5 * speed * np.array([np.sin(heading), np.cos(heading)])
        objects.append({'label': 3 + k, 'shape': shapes[k], 'texture': skin,
                        'half': (rng.uniform(5, 8), rng.uniform(8, 13)),
                        'spin': rng.uniform(-0.06, 0.06), 'path': line(middle - offset, middle + offset)})
    return render('reef', 'zooming sea floor of sand and rock, eight small fast fish, some floor-coloured',
                  (background, texture_truth), objects, lambda t: (0.8 * t, -1.2 * t),
                  drift(0.1, frames=frames), 0.025, rng, shape=(frames, height, width),
                  zoom=lambda t: 1.0 + 0.35 * t / (frames - 1))


def fog(seed):
    """96 wide, 128 high, 48 frames: haze over grey water (two true segments
    that differ little), the light flickering through three cycles; a disc
    of nearly the haze's colour and grain crossing fast, a dim box that grows
    as it nears, a small dark bird darting through."""
    rng = np.random.default_rng(seed)
    frames, height, width = 48, 128, 96
    size = (200, 300)
    y, x = np.mgrid[0:size[0], 0:size[1]]
    horizon = 74 + 4 * np.sin(2 * np.pi * x / 150)
    water = y >= horizon
    haze = tint(fractal(size, [(20, 20), (6, 6)], rng), [0.62, 0.66, 0.70], 0.10)
    sea = tint(fractal(size, [(4, 16), (2, 6)], rng), [0.50, 0.55, 0.60], 0.12)
    background = np.where(water[:, :, None], sea, haze)
    texture_truth = np.where(water, 2, 1).astype(np.int32)
    disc = tint(fractal((64, 64), [(20, 20), (6, 6)], rng), [0.56, 0.60, 0.64], 0.10)
    box = tint(fractal((64, 64), [(8, 8)], rng), [0.58, 0.56, 0.54], 0.12)
    bird = tint(fractal((32, 32), [(4, 4)], rng), [0.20, 0.20, 0.24], 0.3)
    objects = [
        {'label': 3, 'shape': 'ellipse', 'texture': disc, 'half': (14, 14), 'spin': 0.05,
         'path': line((40, -20), (56, 120))},
        {'label': 4, 'shape': 'box', 'texture': box, 'half': (9, 11), 'spin': 0.04,
         'scale': lambda u: 0.8 + 1.2 * u, 'path': line((96, 60), (92, 40))},
        {'label': 5, 'shape': 'diamond', 'texture': bird, 'half': (4, 7), 'spin': 0.1,
         'path': line((-10, 80), (140, 10))},
    ]
    return render('fog', 'low contrast: haze over grey water, a haze-coloured disc crossing fast, flicker',
                  (background, texture_truth), objects, lambda t: (0.6 * t, 0.9 * t),
                  drift(0.1, cycles=3, frames=frames), 0.035, rng, shape=(frames, height, width))


# Left out of the default run; `--heldout` adds them.
HELDOUT = {'reef': reef, 'fog': fog}


# ---- real video ------------------------------------------------------------

# Real videos of opencv-doc, each used where this machine has it (some
# releases ship only some of them).
REAL_VIDEOS = {
    'pedestrians': 'vtest.avi',
    'tree': 'tree.avi',
}
REAL_FOLDERS = ['/usr/share/doc/opencv-doc/examples/data']


def find_video(file_name):
    for folder in REAL_FOLDERS:
        path = os.path.join(folder, file_name)
        if os.path.isfile(path):
            return path
    return None


def real_clip(name, frames=FRAMES, height=HEIGHT, width=WIDTH, start=0):
    """FRAMES frames of a real video from START on, scaled to WIDTH x HEIGHT,
    decoded by ffmpeg. None when the video or ffmpeg is missing."""
    path = find_video(REAL_VIDEOS[name])
    ffmpeg = shutil.which('ffmpeg')
    if path is None or ffmpeg is None:
        return None
    # arguments as a list: no shell sees the path
    command = [ffmpeg, '-v', 'error', '-nostdin', '-i', path,
               '-vf', 'select=gte(n\\,%d),scale=%d:%d:flags=area' % (start, width, height),
               '-frames:v', str(frames), '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1']
    raw = subprocess.run(command, check=True, capture_output=True).stdout
    count = len(raw) // (height * width * 3)
    video = np.frombuffer(raw[:count * height * width * 3], dtype=np.uint8)
    video = video.reshape(count, height, width, 3).astype(np.float64) / 255.0
    return {'name': name, 'about': 'real video (%s), no ground truth' % REAL_VIDEOS[name],
            'video': video, 'truth': None}


def all_clips(seed=12, names=None, heldout=False):
    """The generated clips (with HELDOUT, or when NAMES names them, the
    held-out families too), then the real ones that are on this machine."""
    clips = []
    for k, (name, make) in enumerate(GENERATED.items()):
        if names is None or name in names:
            clips.append(make(seed * 100 + k))
    for k, (name, make) in enumerate(HELDOUT.items()):
        if (heldout and names is None) or (names is not None and name in names):
            clips.append(make(seed * 100 + 10 + k))
    for name in REAL_VIDEOS:
        if names is None or name in names:
            clip = real_clip(name)
            if clip is not None:
                clips.append(clip)
    return clips

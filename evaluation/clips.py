"""Clips for the evaluation: generated scenes with ground truth, and frames
of a real video without.

Every generated clip is drawn from procedural textures (or, in the
photographed families, from the sample pictures Debian ships with
python3-skimage) and a seed, so the same seed gives the same clip bit for
bit on every machine with the same packages. A clip is a dict:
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
    if isinstance(shape, np.ndarray):
        # a boolean picture of the outline (rows down, columns across)
        # stretched over the unit square, nearest pixel
        rows, cols = shape.shape
        i = np.clip(np.rint((v + 1) / 2 * (rows - 1)).astype(int), 0, rows - 1)
        j = np.clip(np.rint((u + 1) / 2 * (cols - 1)).astype(int), 0, cols - 1)
        return (np.abs(u) <= 1) & (np.abs(v) <= 1) & shape[i, j]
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
           shape=(FRAMES, HEIGHT, WIDTH), zoom=None, light=None, sensor=None, turn=None):
    """Renders the clip: BACKGROUND (texture, truth of the texture) seen
    through a window that moves by PAN(t) = (dy, dx) and, with ZOOM(t),
    magnifies the texture about the frame's centre (and with TURN(t), in
    radians, turns the camera about it), the OBJECTS over it,
    then the frame's illumination GAIN(t) and Gaussian NOISE. SHAPE is
    (frames, height, width). LIGHT(t), when given, is a (height, width)
    factor of the light falling on the scene (shadows, a lamp's pool),
    which leaves the truth alone; SENSOR(frame, rng), when given, turns the
    lit frame into what the camera records, in place of the noise."""
    frames, height, width = shape
    texture, texture_truth = background
    yy, xx = np.mgrid[0:height, 0:width].astype(float)
    video = np.zeros((frames, height, width, 3))
    truth = np.zeros((frames, height, width), dtype=np.int32)
    for t in range(frames):
        oy, ox = pan(t)
        magnify = zoom(t) if zoom is not None else 1.0
        dy, dx = yy - height / 2, xx - width / 2
        if turn is not None:
            ca, sa = np.cos(turn(t)), np.sin(turn(t))
            dy, dx = ca * dy - sa * dx, sa * dy + ca * dx
        sy = dy / magnify + height / 2 + oy
        sx = dx / magnify + width / 2 + ox
        frame = sample(texture, sy, sx)
        # Truth of the background: nearest texel, so its edge is where the
        # bilinear colours cross halfway.
        ty = np.mod(np.rint(sy).astype(int), texture_truth.shape[0])
        tx = np.mod(np.rint(sx).astype(int), texture_truth.shape[1])
        labels = texture_truth[ty, tx].astype(np.int32)
        for obj in objects:
            draw(frame, labels, yy, xx, obj, t, frames)
        if light is not None:
            frame = frame * light(t)[:, :, None]
        if sensor is not None:
            frame = sensor(frame * gain(t), rng)
        else:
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


# ---- extra families: scenes unlike all of the above -------------------------

def flat(shape, colour, rng, grain=0.02):
    """A flat colour with a faint grain, as paint or render looks."""
    return tint(fractal(shape, [(3, 3)], rng), colour, grain)


def street(seed):
    """192 x 108 (wide), 40 frames, still camera: flat-coloured facades with
    rows of windows, sky, pavement and a road (five true segments with hard
    edges). A pedestrian walks along the pavement, a van drives right and
    hides his legs, a red car drives left at 7 pixels a frame with its
    shadow on the road under it. At frame 22 the light drops by a third
    (a cloud), and the camera's exposure wins some of it back."""
    rng = np.random.default_rng(seed)
    frames, height, width = 40, 108, 192
    size = (height, width)
    y, x = np.mgrid[0:height, 0:width]
    left = (x < 84) & (y >= 22) & (y < 60)
    right = (x >= 98) & (y >= 12) & (y < 60)
    pavement = (y >= 60) & (y < 70)
    road = y >= 70
    texture_truth = np.select([left, right, pavement, road], [2, 3, 4, 5], 1).astype(np.int32)
    sky = flat(size, [0.60, 0.72, 0.90], rng, 0.01)
    sky = np.clip(sky * (0.94 + 0.10 * y / 60.0)[:, :, None], 0, 1)
    ochre = flat(size, [0.80, 0.62, 0.36], rng)
    windows = ((x % 14) >= 4) & ((x % 14) < 11) & (((y - 22) % 12) >= 3) & (((y - 22) % 12) < 9)
    ochre[windows] = [0.20, 0.25, 0.32]
    concrete = flat(size, [0.58, 0.58, 0.60], rng)
    ribbons = ((y - 12) % 10 >= 5) & ((y - 12) % 10 < 9) & (x >= 101) & (x < 189)
    concrete[ribbons] = [0.36, 0.46, 0.58]
    paving = flat(size, [0.70, 0.68, 0.64], rng)
    paving[(x % 12 == 0) | (y == 65) | (y == 69)] *= 0.85
    asphalt = tint(fractal(size, [(2, 2), (1, 1)], rng), [0.28, 0.28, 0.30], 0.08)
    asphalt[(y >= 88) & (y < 90) & (x % 32 < 16)] = [0.88, 0.88, 0.84]
    layers = {1: sky, 2: ochre, 3: concrete, 4: paving, 5: asphalt}
    background = np.zeros(size + (3,))
    for label, layer in layers.items():
        background[texture_truth == label] = layer[texture_truth == label]

    def body(colour, glass, lamp=None):
        """A vehicle's look: COLOUR below, dark GLASS in its top third."""
        look = flat((64, 64), colour, rng)
        look[:27] = glass
        if lamp is not None:
            look[35:39, 14:19] = lamp    # front left: the car drives left
        return look

    walker = flat((64, 64), [0.18, 0.20, 0.28], rng)
    walker[:28] = [0.85, 0.66, 0.52]
    car_path = line((93, 232), (93, -42))
    objects = [
        {'label': 6, 'shape': 'box', 'texture': walker, 'half': (9, 3),
         'path': line((57, 18), (58, 74))},
        {'label': 7, 'shape': 'box', 'texture': body([0.90, 0.90, 0.88], [0.25, 0.30, 0.36]),
         'half': (11, 22), 'path': line((76, -34), (76, 236))},
        {'label': 8, 'shape': 'box', 'texture': body([0.75, 0.12, 0.10], [0.16, 0.18, 0.22],
                                                      [0.95, 0.90, 0.70]),
         'half': (8, 18), 'path': car_path},
    ]
    yy, xx = np.mgrid[0:height, 0:width].astype(float)

    def light(t):
        cy, cx = car_path(t / (frames - 1))
        shadow = ((yy - cy - 8) / 3.5) ** 2 + ((xx - cx - 3) / 21.0) ** 2 <= 1.0
        return np.where(shadow, 0.5, 1.0)

    def gain(t):
        return 1.0 if t < 22 else 0.66 + 0.12 * (t - 22) / (frames - 23)

    return render('street', 'flat facades, sky, road; car with its shadow, van hiding a walker, light drop',
                  (background, texture_truth), objects, lambda t: (0.0, 0.0), gain, 0.015,
                  rng, shape=(frames, height, width), light=light)


def night(seed):
    """144 x 108, 56 frames, at night, hand-held: a dark brick wall with one
    lit window over wet asphalt (three true segments), the camera shaking a
    pixel or two and drifting right; a lamp's pool of light on the ground.
    A walker in a dark coat crosses, a car with its headlights on passes in
    front of him, a black cat darts through. Shot noise that grows with the
    light, read noise and 8-bit levels (about 30 of them in use)."""
    rng = np.random.default_rng(seed)
    frames, height, width = 56, 108, 144
    size = (200, 260)
    y, x = np.mgrid[0:size[0], 0:size[1]]
    wall = bricks(size, rng, [0.15, 0.11, 0.09])
    ground = tint(fractal(size, [(6, 18), (2, 6)], rng), [0.10, 0.10, 0.11], 0.30)
    window = (y >= 34) & (y < 58) & (x >= 150) & (x < 190)
    bars = window & ((np.abs(y - 46) < 1) | (np.abs(x - 170) < 1))
    glow = flat(size, [0.85, 0.68, 0.38], rng, 0.05)
    is_ground = y >= 74
    background = np.where(is_ground[:, :, None], ground, wall)
    background[window] = glow[window]
    background[bars] = [0.08, 0.06, 0.05]
    texture_truth = np.select([is_ground, window], [2, 3], 1).astype(np.int32)
    shake = np.cumsum(rng.normal(0.0, 0.7, size=(frames, 2)), axis=0)
    shake -= shake.mean(axis=0)

    def pan(t):
        # the frame's top row is the texture's row 20, clear of its wrap
        return (20.0 + shake[t, 0], shake[t, 1] + 0.6 * t)

    coat = flat((64, 64), [0.22, 0.22, 0.27], rng, 0.08)
    coat[:16] = [0.55, 0.42, 0.36]
    car = flat((64, 64), [0.13, 0.15, 0.19], rng, 0.05)
    car[:24] = [0.05, 0.06, 0.08]
    car[34:42, :8] = [1.0, 0.96, 0.82]
    cat = flat((32, 32), [0.04, 0.04, 0.05], rng, 0.1)
    objects = [
        {'label': 4, 'shape': 'box', 'texture': coat, 'half': (24, 7),
         'path': line((58, -14), (60, 158))},
        {'label': 5, 'shape': 'box', 'texture': car, 'half': (13, 31),
         'path': line((86, 430), (86, -210))},
        {'label': 6, 'shape': 'ellipse', 'texture': cat, 'half': (4, 9),
         'path': line((97, 330), (99, -40))},
    ]
    yy, xx = np.mgrid[0:height, 0:width].astype(float)

    def light(t):
        oy, ox = pan(t)
        reach = ((yy + oy - 116) / 30.0) ** 2 + ((xx + ox - 80) / 46.0) ** 2
        return 1.0 + 1.2 * np.exp(-reach)

    def sensor(frame, rng):
        noisy = frame + rng.normal(0.0, 1.0, size=frame.shape) * np.sqrt(0.003 * frame + 0.025 ** 2)
        return np.rint(np.clip(noisy, 0.0, 1.0) * 255.0) / 255.0

    return render('night', 'dark and noisy, hand-held: walker in a dark coat, car with headlights, black cat',
                  (background, texture_truth), objects, pan, drift(0.04, frames=frames), 0.0,
                  rng, shape=(frames, height, width), light=light, sensor=sensor)


def rings(size, rng, centre, radii, colours):
    """A rug of concentric bands of COLOURS inside the ellipse of RADII
    about CENTRE; also returns where the rug is."""
    y, x = np.mgrid[0:size[0], 0:size[1]]
    r = np.hypot((y - centre[0]) / radii[0], (x - centre[1]) / radii[1])
    band = np.floor(r * 7).astype(int) % len(colours)
    grain = fractal(size, [(2, 2), (1, 1)], rng)
    look = np.asarray(colours, float)[band] * (1.0 + 0.08 * grain[:, :, None])
    return np.clip(look, 0, 1), r <= 1.0


def planks(size, rng, colour, width=22):
    """Floor boards WIDTH pixels wide, each of its own shade, with a grain
    along them and a dark gap between them."""
    y, x = np.mgrid[0:size[0], 0:size[1]]
    board = y // width
    shade = rng.normal(0.0, 0.4, size=board.max() + 1)[board]
    grain = fractal(size, [(1.5, 30), (1, 8)], rng)
    pattern = shade + 0.5 * grain
    pattern[y % width == 0] = -2.0
    return tint(0.25 * pattern, colour, 1.0)


def toys(seed):
    """200 x 150, 24 frames: a round rug on floor boards (two true segments)
    while the camera zooms out from 2.2x to 1x and pans. A top spins a fifth
    of a turn every four frames, a ball rolls at the camera and grows 9x, a
    box of the floor's colour recedes to a few pixels, a toy car races
    through in front of them."""
    rng = np.random.default_rng(seed)
    frames, height, width = 24, 150, 200
    size = (260, 340)
    floor = planks(size, rng, [0.66, 0.48, 0.30])
    rug, on_rug = rings(size, rng, (100, 130), (44, 68),
                        [[0.55, 0.12, 0.14], [0.14, 0.18, 0.42], [0.86, 0.80, 0.64]])
    background = np.where(on_rug[:, :, None], rug, floor)
    texture_truth = np.where(on_rug, 2, 1).astype(np.int32)
    top = tint(fractal((64, 64), [(2, 16)], rng), [0.86, 0.80, 0.22], 0.35)
    ball = tint(fractal((64, 64), [(5, 5)], rng), [0.32, 0.30, 0.76], 0.2)
    box = tint(fractal((64, 64), [(1.5, 20), (1, 6)], rng), [0.62, 0.45, 0.28], 0.12)
    car = flat((64, 64), [0.20, 0.56, 0.26], rng, 0.05)
    car[:26] = [0.12, 0.14, 0.16]
    objects = [
        {'label': 3, 'shape': 'blob', 'texture': top, 'half': (20, 20), 'spin': 0.32,
         'path': line((50, 52), (60, 72))},
        {'label': 4, 'shape': 'ellipse', 'texture': ball, 'half': (10, 10),
         'scale': lambda u: 0.3 + 2.5 * u, 'path': line((104, 150), (96, 138))},
        {'label': 5, 'shape': 'box', 'texture': box, 'half': (14, 18), 'spin': -0.05,
         'scale': lambda u: 2.0 - 1.75 * u, 'path': line((112, 44), (92, 96))},
        {'label': 6, 'shape': 'box', 'texture': car, 'half': (8, 16),
         'path': line((68, 240), (66, -40))},
    ]
    return render('toys', 'zooming out over rug and boards: spinning top, ball growing 9x, box receding, car',
                  (background, texture_truth), objects, lambda t: (0.6 * t, 1.0 * t),
                  drift(0.08, frames=frames), 0.02, rng, shape=(frames, height, width),
                  zoom=lambda t: 2.2 - 1.2 * t / (frames - 1))


def stroll(start, end, pauses=2.0, depth=0.8):
    """From START to END over the clip at a speed that swells and slows
    PAUSES times (DEPTH 1 stops dead at the slowest), never turning back."""
    start, end = np.asarray(start, float), np.asarray(end, float)
    wave = 2 * np.pi * pauses
    return lambda u: start + (u - depth * np.sin(wave * u) / wave) * (end - start)


def plaza(seed):
    """256 x 144, 32 frames, still camera looking down on a square: paving,
    a lawn and a round pool (three true segments). Fourteen walkers seen
    from above (5-12 pixels across, some coloured like the paving or the
    lawn) stroll 0.5-2.5 pixels a frame, slowing and speeding up, crossing
    in front of each other; some enter or leave."""
    rng = np.random.default_rng(seed)
    frames, height, width = 32, 144, 256
    size = (height, width)
    y, x = np.mgrid[0:height, 0:width]
    edge = 126 + 8 * fractal((1, width), [(1, 64)], rng)[0]
    lawn = (x > edge[None, :] - 0.4 * y) & (y < 112)
    pool = np.hypot(y - 102, x - 68) <= 28
    paving = bricks(size, rng, [0.62, 0.60, 0.56], row=16, length=16)
    grass = tint(fractal(size, [(10, 10), (3, 3), (1, 1)], rng, [1.0, 0.6, 0.4]),
                 [0.34, 0.50, 0.26], 0.2)
    water = tint(fractal(size, [(3, 10), (1.5, 4)], rng), [0.36, 0.48, 0.56], 0.12)
    background = np.select([pool[:, :, None], lawn[:, :, None]], [water, grass], paving)
    texture_truth = np.select([pool, lawn], [3, 2], 1).astype(np.int32)
    colours = [[0.12, 0.12, 0.14], [0.60, 0.58, 0.55], [0.36, 0.50, 0.28], [0.80, 0.20, 0.18],
               [0.20, 0.28, 0.55], [0.85, 0.80, 0.70], [0.55, 0.40, 0.25], [0.62, 0.60, 0.57],
               [0.25, 0.25, 0.28], [0.90, 0.70, 0.20], [0.38, 0.52, 0.30], [0.45, 0.20, 0.45],
               [0.70, 0.70, 0.72], [0.15, 0.35, 0.30]]
    objects = []
    for k, colour in enumerate(colours):
        skin = tint(fractal((32, 32), [(3, 3)], rng), colour, 0.15)
        speed = rng.uniform(0.5, 2.5) * (frames - 1)
        heading = rng.uniform(0, 2 * np.pi)
        middle = np.array([rng.uniform(20, height - 20), rng.uniform(20, width - 20)])
        offset = 0.5 * speed * np.array([np.sin(heading), np.cos(heading)])
        half = rng.uniform(2.5, 6.0)
        objects.append({'label': 4 + k, 'shape': 'ellipse' if k % 3 else 'blob', 'texture': skin,
                        'half': (half, half * rng.uniform(1.0, 1.6)), 'spin': rng.uniform(-0.03, 0.03),
                        'path': stroll(middle - offset, middle + offset, rng.uniform(1, 3))})
    return render('plaza', 'still camera over paving, lawn and pool: fourteen small walkers, some ground-coloured',
                  (background, texture_truth), objects, lambda t: (0.0, 0.0),
                  drift(0.06, frames=frames), 0.02, rng, shape=(frames, height, width))


# Left out of the default run and of `--heldout`; `--extra` adds them.
EXTRA = {'street': street, 'night': night, 'toys': toys, 'plaza': plaza}


# ---- real video ------------------------------------------------------------

# Real videos of opencv-doc, each used where this machine has it (some
# releases ship only some of them).
REAL_VIDEOS = {
    'pedestrians': 'vtest.avi',
    'tree': 'tree.avi',
}
REAL_FOLDERS = ['/usr/share/doc/opencv-doc/examples/data',
                # python3-imageio's sample videos (scikit-image depends on it)
                '/usr/lib/python3/dist-packages/imageio/resources/images']

# Left out of the default run; `--extra` adds them. Other stretches of the
# same videos at other sizes, and a third video (a dim animated film scene,
# inside one shot: its cuts are at frames 99, 155 and 201). Decoded one
# output frame per frame of the file, whatever its timestamps.
#   name: (file, first frame, frames, height, width)
EXTRA_REAL = {
    'pedestrians_300': ('vtest.avi', 300, 36, 120, 160),
    'pedestrians_600': ('vtest.avi', 600, 20, 180, 240),
    'tree_32': ('tree.avi', 32, 36, 120, 160),
    'tree_large': ('tree.avi', 0, 12, 240, 320),
    'megamind': ('Megamind.avi', 102, 36, 128, 176),
}


# ---- photographed families: real pictures in place of procedural textures --

# Photographs of python3-skimage and python3-imageio, read where this
# machine has them. A family whose photographs are missing is left out.
PHOTO_FOLDERS = ['/usr/lib/python3/dist-packages/skimage/data',
                 '/usr/lib/python3/dist-packages/imageio/resources/images']
PHOTOS = {}


def find_file(file_name, folders):
    """The path of FILE_NAME in the first of FOLDERS (a fixed list) that has
    it, or None."""
    for folder in folders:
        path = os.path.join(folder, file_name)
        if os.path.isfile(path):
            return path
    return None


def find_photo(file_name):
    return find_file(file_name, PHOTO_FOLDERS)


def photo(file_name, size=None, box=None):
    """The photograph FILE_NAME as (rows, cols, 3) float RGB in [0, 1]
    (grey repeated, alpha dropped), cut to BOX = (top, bottom, left, right)
    in fractions of its height and width and scaled to SIZE. None when
    the file is missing."""
    if file_name not in PHOTOS:
        path = find_photo(file_name)
        if path is None:
            return None
        from skimage import io
        picture = io.imread(path).astype(np.float64) / 255.0
        if picture.ndim == 2:
            picture = np.repeat(picture[:, :, None], 3, axis=2)
        PHOTOS[file_name] = picture[:, :, :3]
    picture = PHOTOS[file_name]
    if box is not None:
        h, w = picture.shape[:2]
        picture = picture[int(box[0] * h):int(box[1] * h), int(box[2] * w):int(box[3] * w)]
    if size is not None:
        from skimage.transform import resize
        picture = resize(picture, size, order=1, anti_aliasing=True, mode='reflect')
    return np.clip(picture, 0.0, 1.0)


def photos_present(*file_names):
    return all(find_photo(n) is not None for n in file_names)


def skin(file_name, half, box=None, margin=4):
    """An object's texture cut from a photograph, sized so that the part in
    BOX fills an object of HALF = (rows, cols) half-size at scale 1."""
    return photo(file_name, (int(2 * half[0]) + margin, int(2 * half[1]) + margin), box)


def silhouette():
    """The horse of python3-skimage's horse.png (black on white) as a
    boolean outline, cut to the horse."""
    picture = photo('horse.png')
    inside = picture.mean(axis=2) < 0.5
    rows, cols = np.nonzero(inside)
    return inside[rows.min():rows.max() + 1, cols.min():cols.max() + 1]


TERRACE_PHOTOS = ('coffee.png', 'motorcycle_left.png', 'chelsea.png', 'astronaut.png', 'horse.png')


def terrace(seed):
    """160 x 120, 36 frames: a window panning right and down over two
    photographs side by side (a café table with a cup, a garage with a
    motorcycle: two true segments). A cat's face turning, a disc of the
    table's own wood growing 2.5x on the table, a diamond of the garage's
    shelves turning in front of them, and a horse of the astronaut's orange
    suit entering on the left, passing in front of the cat and leaving on
    the right."""
    if not photos_present(*TERRACE_PHOTOS):
        return None
    rng = np.random.default_rng(seed)
    left = photo('coffee.png', (240, 230))
    right = photo('motorcycle_left.png', (240, 190))
    background = np.concatenate([left, right], axis=1)
    texture_truth = np.ones(background.shape[:2], np.int32)
    texture_truth[:, left.shape[1]:] = 2
    jitter = rng.uniform(-0.03, 0.03, size=4)
    objects = [
        {'label': 3, 'shape': 'ellipse', 'half': (20, 24), 'spin': 0.05,
         'texture': skin('chelsea.png', (20, 24), (0.05 + jitter[0], 0.85 + jitter[0], 0.2, 0.85)),
         'path': line((44, 70), (52, 96))},
        {'label': 4, 'shape': 'blob', 'half': (12, 12), 'spin': -0.04,
         'texture': skin('coffee.png', (12, 12), (0.55, 0.85, 0.72 + jitter[1], 0.97)),
         'scale': lambda u: 0.7 + 1.05 * u, 'path': line((92, 40), (86, 30))},
        {'label': 5, 'shape': 'diamond', 'half': (14, 12), 'spin': 0.06,
         'texture': skin('motorcycle_left.png', (14, 12), (0.05, 0.45, 0.45 + jitter[2], 0.75)),
         'path': line((34, 128), (40, 112))},
        {'label': 6, 'shape': silhouette(), 'half': (16, 20), 'spin': 0.01,
         'texture': skin('astronaut.png', (16, 20), (0.55, 0.95, 0.05 + jitter[3] + 0.03, 0.4)),
         'path': line((58, -30), (66, 196))},
    ]
    return render('terrace', 'two photographs side by side, panning: cat face, wood disc on wood, '
                  'horse passing in front',
                  (background, texture_truth), objects,
                  lambda t: (40.0 + 0.5 * t, 118.0 + 1.8 * t), drift(0.12, phase=0.5), 0.025, rng)


FUNDUS_PHOTOS = ('retina.jpg', 'coffee.png', 'color.png')


def fundus(seed):
    """192 x 144, 30 frames: a photograph of a retina (the orange disc and
    the black round it: two true segments, told apart by a threshold) under
    a camera that zooms in 1.3x and turns by 0.3 rad about a point on the
    disc's rim. A cup seen from above crosses the frame, a patch of the
    retina's own vessels drifts from the disc onto the black, a small disc
    of a colour wheel darts through."""
    if not photos_present(*FUNDUS_PHOTOS):
        return None
    rng = np.random.default_rng(seed)
    frames, height, width = 30, 144, 192
    eye = photo('retina.jpg', (360, 360))
    inside = eye.max(axis=2) > 0.1
    parts, _ = ndimage.label(inside)
    disc = parts == 1 + np.argmax(np.bincount(parts.ravel())[1:])
    disc = ndimage.binary_fill_holes(disc)
    pad = 140
    background = np.pad(eye * disc[:, :, None], ((pad, pad), (pad, pad), (0, 0)))
    texture_truth = np.pad(np.where(disc, 2, 1), pad, constant_values=1).astype(np.int32)
    # the frame's centre: on the disc's rim, below and left of its middle
    angle = np.pi * 0.72 + rng.uniform(-0.1, 0.1)
    rim = pad + 180 + np.array([np.sin(angle), np.cos(angle)]) * 170
    oy, ox = rim - np.array([height / 2, width / 2])
    objects = [
        {'label': 3, 'shape': 'ellipse', 'half': (25, 27), 'spin': 0.04,
         'texture': skin('coffee.png', (25, 27), (0.02, 0.47, 0.3, 0.68)),
         'path': line((-30, 40), (176, 150))},
        {'label': 4, 'shape': 'blob', 'half': (14, 14), 'spin': 0.03,
         'texture': skin('retina.jpg', (14, 14), (0.3, 0.45, 0.45, 0.6)),
         'path': line((40, 150), (100, 100))},
        {'label': 5, 'shape': 'ellipse', 'half': (7, 7),
         'texture': skin('color.png', (7, 7), (0.3, 0.7, 0.3, 0.7)),
         'path': line((120, 210), (20, -20))},
    ]
    return render('fundus', 'retina photograph under a zooming, turning camera: cup crossing, '
                  'vessel patch from disc to black',
                  (background, texture_truth), objects, lambda t: (oy, ox),
                  drift(0.1, frames=frames), 0.02, rng, shape=(frames, height, width),
                  zoom=lambda t: 1.0 + 0.3 * t / (frames - 1),
                  turn=lambda t: 0.3 * t / (frames - 1))


BAZAAR_PHOTOS = ('brick.png', 'gravel.png', 'astronaut.png', 'chelsea.png', 'coffee.png',
                 'motorcycle_left.png', 'rocket.jpg', 'ihc.png', 'hubble_deep_field.jpg',
                 'horse.png')


def bazaar(seed):
    """224 x 128, 40 frames: a brick wall over gravel (two greyscale
    photographs, tinted: two true segments) panning slowly. Twelve objects
    cut from other photographs, 8-60 pixels across, moving 0.5-3 pixels a
    frame in front of each other, some entering or leaving. The gain drops
    from 1.1 to 0.55 between frames 12 and 18, and the soft edge of a
    shadow (0.6 of the light) sweeps across, the shadow giving way to the
    right."""
    if not photos_present(*BAZAAR_PHOTOS):
        return None
    rng = np.random.default_rng(seed)
    frames, height, width = 40, 128, 224
    size = (150, 300)
    wall = photo('brick.png', size) * np.array([1.0, 0.78, 0.66])
    ground = photo('gravel.png', size) * np.array([0.86, 0.84, 0.78])
    on_ground = np.arange(size[0])[:, None] * np.ones((1, size[1])) >= 66
    background = np.where(on_ground[:, :, None], ground, wall)
    texture_truth = np.where(on_ground, 2, 1).astype(np.int32)
    cuts = [('astronaut.png', (0.2, 0.5, 0.25, 0.55)), ('astronaut.png', (0.0, 0.4, 0.0, 0.12)),
            ('chelsea.png', (0.1, 0.9, 0.2, 0.9)), ('coffee.png', (0.0, 0.5, 0.28, 0.7)),
            ('motorcycle_left.png', (0.4, 0.6, 0.25, 0.6)), ('rocket.jpg', (0.0, 0.5, 0.0, 0.3)),
            ('ihc.png', (0.0, 0.5, 0.0, 0.5)), ('hubble_deep_field.jpg', (0.3, 0.6, 0.3, 0.6)),
            ('gravel.png', (0.5, 0.7, 0.5, 0.7)), ('brick.png', (0.1, 0.3, 0.1, 0.4)),
            ('astronaut.png', (0.6, 1.0, 0.0, 0.35)), ('chelsea.png', (0.5, 1.0, 0.0, 0.5))]
    shapes = ['ellipse', 'box', 'blob', 'ellipse', 'diamond', 'box', 'blob', 'ellipse',
              'diamond', 'box', silhouette(), 'ellipse']
    tints = {8: np.array([0.86, 0.84, 0.78]), 9: np.array([1.0, 0.78, 0.66])}
    objects = []
    for k, (file_name, box) in enumerate(cuts):
        half = rng.uniform(4, 22) * np.array([1.0, rng.uniform(0.8, 1.4)])
        look = skin(file_name, half, box) * tints.get(k, 1.0)
        speed = rng.uniform(0.5, 3.0) * (frames - 1)
        heading = rng.uniform(0, 2 * np.pi)
        middle = np.array([rng.uniform(20, height - 20), rng.uniform(20, width - 20)])
        offset = 0.5 * speed * np.array([np.sin(heading), np.cos(heading)])
        objects.append({'label': 3 + k, 'shape': shapes[k], 'texture': look, 'half': tuple(half),
                        'spin': rng.uniform(-0.04, 0.04),
                        'path': line(middle - offset, middle + offset)})
    yy, xx = np.mgrid[0:height, 0:width].astype(float)

    def light(t):
        edge = -40 + (width + 80) * t / (frames - 1)
        return 0.6 + 0.4 / (1.0 + np.exp((xx - edge - 0.3 * yy) / 6.0))

    def gain(t):
        dim = np.clip((t - 12) / 6.0, 0.0, 1.0)
        return 1.1 - 0.55 * dim * dim * (3 - 2 * dim)

    return render('bazaar', 'brick over gravel photographs: twelve photo cut-outs of many sizes, '
                  'light drop and a sweeping shadow',
                  (background, texture_truth), objects, lambda t: (0.0, 0.8 * t),
                  gain, 0.02, rng, shape=(frames, height, width), light=light)



# Left out of every run until `--unseen` (or a name) asks for them: scenes
# and videos that no default was chosen on, kept apart to check that what
# was chosen on the others holds. Two real videos of python3-imageio, both
# hand-held without a cut: a cockatoo close to the camera in a room with
# bright windows, and a desk with plants in front of a window.
UNSEEN = {'terrace': terrace, 'fundus': fundus, 'bazaar': bazaar}
UNSEEN_REAL = {
    'cockatoo': ('cockatoo.mp4', 0, 36, 108, 192),
    'cockatoo_200': ('cockatoo.mp4', 200, 30, 144, 256),
    'office': ('realshort.mp4', 0, 36, 120, 160),
    'office_large': ('realshort.mp4', 0, 12, 240, 320),
}
STRETCHES = {**EXTRA_REAL, **UNSEEN_REAL}


def find_video(file_name):
    return find_file(file_name, REAL_FOLDERS)


def real_clip(name, frames=FRAMES, height=HEIGHT, width=WIDTH, start=0, every_frame=True):
    """FRAMES frames of a real video from START on, scaled to WIDTH x HEIGHT,
    decoded by ffmpeg. NAME is a key of REAL_VIDEOS, whose file the clip is
    from, or of STRETCHES, which also gives the frames and the size. None
    when the video or ffmpeg is missing.

    Each frame of the file comes out once (EVERY_FRAME, the default).
    Without it, ffmpeg's constant-rate output repeats a frame wherever the
    file's timestamps leave a gap: tree.avi's first 36 frames out would be
    5 distinct frames, and Megamind.avi from frame 102 one frame 36 times."""
    if name in STRETCHES:
        file_name, start, frames, height, width = STRETCHES[name]
    else:
        file_name = REAL_VIDEOS[name]
    path = find_video(file_name)
    ffmpeg = shutil.which('ffmpeg')
    if path is None or ffmpeg is None:
        return None
    # arguments as a list: no shell sees the path
    command = [ffmpeg, '-v', 'error', '-nostdin', '-i', path,
               '-vf', 'select=gte(n\\,%d),scale=%d:%d:flags=area' % (start, width, height)]
    if every_frame:
        command += ['-fps_mode', 'passthrough']
    command += ['-frames:v', str(frames), '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1']
    raw = subprocess.run(command, check=True, capture_output=True).stdout
    count = len(raw) // (height * width * 3)
    if count == 0:
        raise ValueError('%s has no frame %d' % (file_name, start))
    video = np.frombuffer(raw[:count * height * width * 3], dtype=np.uint8)
    video = video.reshape(count, height, width, 3).astype(np.float64) / 255.0
    where = '' if name in REAL_VIDEOS else ', frames %d-%d at %dx%d' % (
        start, start + count - 1, width, height)
    return {'name': name, 'about': 'real video (%s%s), no ground truth' % (file_name, where),
            'video': video, 'truth': None}


def all_clips(seed=12, names=None, heldout=False, extra=False, unseen=False):
    """The generated clips (with HELDOUT, EXTRA or UNSEEN, or when NAMES
    names them, those families too), then the real ones that are on this
    machine (the extra and unseen stretches when asked for or named)."""
    def wanted(name, group):
        return (group and names is None) or (names is not None and name in names)

    clips = []
    families = [(GENERATED, 0, True), (HELDOUT, 10, heldout), (EXTRA, 20, extra),
                (UNSEEN, 30, unseen)]
    for table, offset, group in families:
        for k, (name, make) in enumerate(table.items()):
            if wanted(name, group):
                clip = make(seed * 100 + offset + k)
                # None: a photographed family whose photographs are missing
                if clip is not None:
                    clips.append(clip)
    stretches = ([(n, True) for n in REAL_VIDEOS] + [(n, extra) for n in EXTRA_REAL]
                 + [(n, unseen) for n in UNSEEN_REAL])
    for name, group in stretches:
        if wanted(name, group):
            clip = real_clip(name)
            if clip is not None:
                clips.append(clip)
    return clips

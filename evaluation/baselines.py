"""The two baselines, from scikit-image, and the search for the parameter
that gives a requested number of regions.

slic_volume          SLIC on the whole (T, H, W) volume: compactness 10 on
                     Lab, connectivity enforced; its count is the number of
                     space-time regions.
felzenszwalb_frames  Felzenszwalb's graph segmentation of each frame on its
                     own (sigma 0.8, min_size 5), one scale for all frames.
                     Its labels are not linked in time, so every (frame,
                     label) pair is a region of its own for the scores, and
                     its count is the mean number of regions per frame: the
                     count it is matched on.
"""

import math

import numpy as np
from skimage.segmentation import felzenszwalb, slic

import metrics

SLIC_COMPACTNESS = 10
FELZENSZWALB_SIGMA = 0.8
FELZENSZWALB_MIN_SIZE = 5


def slic_volume(video, n_segments):
    labels = slic(video, n_segments=int(n_segments), compactness=SLIC_COMPACTNESS,
                  channel_axis=-1, convert2lab=True, enforce_connectivity=True,
                  start_label=1)
    return labels, metrics.region_count(labels)


def felzenszwalb_frames(video, scale):
    labels = np.stack([felzenszwalb(frame, scale=scale, sigma=FELZENSZWALB_SIGMA,
                                    min_size=FELZENSZWALB_MIN_SIZE, channel_axis=-1)
                       for frame in video])
    per_frame = np.mean([metrics.region_count(frame) for frame in labels])
    return metrics.per_frame_labels(labels), per_frame


# name: (run(video, parameter) -> (labels, count), first guess of the
# parameter for a target count, d log(count) / d log(parameter) to start
# with, whether the parameter is an integer)
METHODS = {
    'SLIC': (slic_volume, lambda target: target, 1.0, True),
    'Felzenszwalb': (felzenszwalb_frames, lambda target: 4000.0 / target, -0.8, False),
}


def close_enough(count, target):
    return abs(count - target) <= max(0.03 * target, 1.0)


def match_count(method, video, target, counts=None, tries=12):
    """Searches METHOD's parameter until its count is within 3 % (or one
    region) of TARGET: steps on the log-log slope until the target is
    bracketed, then regula falsi in log-log inside the bracket, halving it
    where that stalls. COUNTS caches {parameter: count} of earlier runs on
    the same clip and grows with this search's runs; it only saves runs:
    the search takes the same steps with it as without.

    Returns the parameters to score and the labels of those of their runs
    that are at hand ({parameter: labels}; cached runs are not): one
    parameter when a run is close enough; else the closest runs with fewer
    and with more regions, to interpolate between (SLIC's count jumps where
    its grid of seeds gains a layer, and no n_segments falls in between);
    else the closest run."""
    run, guess, slope, integer = METHODS[method]
    cache = {} if counts is None else counts
    counts = {}         # this search's runs
    kept = {}

    def best():
        return min(counts, key=lambda q: (abs(counts[q] - target), q))

    def snap(parameter):
        return max(1, int(round(parameter))) if integer else parameter

    def bracket():
        # the closest counts below and above the target, and of the runs
        # with those counts the two nearest each other
        fewer = [q for q in counts if counts[q] < target]
        more = [q for q in counts if counts[q] > target]
        if not fewer or not more:
            return None
        below = max(counts[q] for q in fewer)
        above = min(counts[q] for q in more)
        pairs = [(lo, hi) for lo in fewer if counts[lo] == below
                 for hi in more if counts[hi] == above]
        return min(pairs, key=lambda pair: abs(math.log(pair[0] / pair[1])))

    parameter = snap(guess(target))
    for _ in range(tries):
        if parameter not in counts:
            if parameter not in cache:
                kept[parameter], cache[parameter] = run(video, parameter)
            counts[parameter] = cache[parameter]
        if close_enough(counts[parameter], target):
            break
        pair = bracket()
        if pair:
            a, b = math.log(pair[0]), math.log(pair[1])
            ca, cb = math.log(counts[pair[0]]), math.log(counts[pair[1]])
            following = snap(math.exp(a + (math.log(target) - ca) * (b - a) / (cb - ca)))
            if following in counts:
                following = snap(math.exp((a + b) / 2))
            if following in counts:
                break       # no untried parameter between the two
        else:
            # the log-log slope's step from this run to the target
            step = math.exp((math.log(target) - math.log(max(counts[parameter], 0.5))) / slope)
            following = snap(parameter * step)
            if following == parameter:
                following = parameter + (1 if (counts[parameter] < target) == (slope > 0) else -1)
        parameter = following
    chosen = [best()]
    if not close_enough(counts[chosen[0]], target) and bracket():
        chosen = list(bracket())
    return chosen, {q: kept[q] for q in chosen if q in kept}


def interpolate(runs, target):
    """Scores at TARGET regions from the scores of one run, or linear in
    log(count) between two runs on either side of it: [(count, scores)].
    What is not a number (the counts behind a score, a score per object, a
    score that has no value) is the nearer run's."""
    if len(runs) == 1:
        return dict(runs[0][1])
    (c0, s0), (c1, s1) = runs
    w = (math.log(target) - math.log(c0)) / (math.log(c1) - math.log(c0))
    nearer = s0 if w < 0.5 else s1
    out = {}
    for key, value in s0.items():
        other = s1.get(key)
        if all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in (value, other)):
            out[key] = value + w * (other - value)
        else:       # counts, a score per object, or none: the nearer run's
            out[key] = nearer[key]
    return out

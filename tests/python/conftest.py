"""Fixtures of the Python module's tests: the module, and the plug-ins of the
same build run by Octave."""

import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
MEX_DIR = pathlib.Path(os.environ.get("REGIONFUSE_MEX_DIR", ROOT / "build" / "mex"))
OCTAVE = ["octave-cli", "--no-gui", "--norc", "--no-history", "--quiet", "--no-window-system"]


def run_octave(code):
    """Runs Octave code with the plug-ins and this folder on the path."""
    if shutil.which(OCTAVE[0]) is None:
        pytest.skip("octave-cli is not installed")
    if not (MEX_DIR / "scoreLinks.mex").exists():
        pytest.fail(f"no Octave plug-ins in {MEX_DIR}: build them first (make python-test does)")
    script = f"addpath('{MEX_DIR}'); addpath('{HERE}'); {code}"
    # Octave runs as built, also when this process has a sanitizer preloaded
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run(OCTAVE + ["--eval", script], check=True, env=env)


def fortran(values, rows=None, columns=None):
    """A float64 array in column-major order, from column-major values."""
    values = np.asarray(values, dtype=np.float64)
    if rows is None:
        return np.asfortranarray(values)
    return values.reshape((rows, columns), order="F")


def bits(a):
    """The bits of a float64 array, so that NaNs and signed zeros compare."""
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


PYTHON_NAMES = {"NODESPARENTS": "parents", "NODES": "nodes", "EDGES": "edges", "HIST_COLUMNS": "hist_columns",
                "TARGET": "target", "INDICES": "indices", "INCREMENTVALUES": "values"}


def in_python_words(message):
    """A plug-in's message as the module words it: the arguments by their
    keywords, places counted from 0 in brackets (EDGES(2,1) is edges[1, 0],
    HIST_COLUMNS row 1 is hist_columns[0])."""
    import re

    names = "|".join(PYTHON_NAMES)
    message = re.sub(rf"\b({names})\((\d+),(\d+)\)",
                     lambda m: f"{PYTHON_NAMES[m[1]]}[{int(m[2]) - 1}, {int(m[3]) - 1}]", message)
    message = re.sub(rf"\b({names})\((\d+)\)", lambda m: f"{PYTHON_NAMES[m[1]]}[{int(m[2]) - 1}]", message)
    message = re.sub(rf"\b({names}) row (\d+)", lambda m: f"{PYTHON_NAMES[m[1]]}[{int(m[2]) - 1}]", message)
    message = re.sub(r"\bMIN_NODES|MAX_MERGES|SCALE|OVERLAP_ONLY|MIN_MEAN_SIZE|MIN_SPAN1|MIN_SPAN2|MIN_DURATION\b",
                     lambda m: m[0].lower(), message)
    return re.sub(rf"\b({names})\b", lambda m: PYTHON_NAMES[m[1]], message)

#!/bin/sh
# pip install --no-build-isolation . from the checkout, offline, into a
# throwaway virtual environment over Debian's packages; the package then
# imports with the kernels, the segmentation and read_video.
set -eu
python=${1:-/usr/bin/python3}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$python" -m venv --system-site-packages "$scratch/venv"
cd "$source_dir"
"$scratch/venv/bin/pip" install --quiet --no-build-isolation --no-index --no-cache-dir . >"$scratch/pip.log" 2>&1 \
  || { cat "$scratch/pip.log"; exit 1; }
cd "$scratch"
"$scratch/venv/bin/python" - <<'PYTHON'
import regionfuse
assert regionfuse.__file__.startswith(__import__("sys").prefix), regionfuse.__file__
for name in ["score_links", "fuse_quota_regions", "fuse_alike_regions", "fuse_minor_regions", "scatter_add",
             "segment_video", "load_hierarchy", "default_parameters", "read_video", "Hierarchy"]:
    assert hasattr(regionfuse, name), name
assert regionfuse.default_parameters()["bins"] >= 2
print("installed:", regionfuse.__file__)
PYTHON

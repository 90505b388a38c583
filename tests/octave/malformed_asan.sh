#!/usr/bin/env bash
# Builds the five plug-ins with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the malformed calls through them in Octave, the sanitizer runtimes
# preloaded: a read or write outside an array then fails the run even where it
# would not crash.
#   malformed_asan.sh OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$1
mkdir -p "$out"

include=$(mkoctfile -p OCTINCLUDEDIR)
flags=(-std=c++17 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
       -ffp-contract=off -fno-fast-math -fPIC -shared -I"$include" -I"$root/core")
pids=()
for plugin in $(sed -n 's/^\([A-Za-z][A-Za-z0-9_]*\).*/\1/p' "$root/plugins/PLUGINS"); do
  g++ "${flags[@]}" "$root/plugins/$plugin.cpp" -o "$out/$plugin.mex" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

# Octave itself is not instrumented: only the plug-ins' accesses are checked.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
export LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)"
export OMP_NUM_THREADS=1
octave-cli --no-gui --norc --no-history --quiet --no-window-system --eval \
  "addpath('$out'); addpath('$here/harness'); addpath('$here'); exit (run_octave_test ('test_malformed_input'));"

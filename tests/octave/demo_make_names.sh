#!/usr/bin/env bash
# `make demo` with names and values that make or a shell would read as
# commands: each case must run nothing (no PWNED file appears) and read the
# file it names, not the one its expansion would name.
#   demo_make_names.sh SOURCE_DIR BUILD_DIR
# The library and its Python module are those of BUILD_DIR, built already.
# The first case lets make bring them up to date, which starts cmake and
# another make; the others tell make not to (-o python-module), nor to look for
# ffmpeg (-o ffmpeg).
set -u
root=$1
build=$2
if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "ffmpeg is not installed: the cases need a video"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1
failed=0
for place in "$root" "$work"; do
  if [ -e "$place/PWNED" ]; then
    echo "$place/PWNED is there before the cases: remove it"
    exit 1
  fi
done

# A video under the name of each case, and a decoy under the name its
# expansion would give, of another size: the output says which was read.
video() {  # video NAME WIDTHxHEIGHT FRAMES
  ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc=size=$2:rate=10" -frames:v "$3" \
    -c:v ffv1 -y "file:$work/$1" || exit 1
}
video 'x$(touch PWNED).avi' 32x24 5
video 'x.avi' 16x16 3
video 'clip$(shell touch PWNED).avi' 32x24 5
video 'clip.avi' 16x16 3
video 'it'"'"'s "a" `touch PWNED`; touch PWNED #.avi' 32x24 5
frames="$work/f\$(shell touch PWNED) \$\$(touch PWNED)"
mkdir -p "$frames" "$work/f"
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=32x24:rate=10 -frames:v 4 "$frames/%d.png" || exit 1

# run NAME EXPECTED VARIABLE=VALUE ...: make demo from another folder, its
# output must hold EXPECTED, and no PWNED may appear.
skip=(-o python-module -o ffmpeg)
run() {
  local name=$1 expected=$2 out status=1
  shift 2
  out=$(cd "$work" && make -s -C "$root" "${skip[@]}" demo BUILD_DIR="$build" "$@" 2>&1)
  if ! grep -qF -- "$expected" <<<"$out"; then
    echo "FAIL $name: the output lacks: $expected"
    echo "$out" | tail -n 8 | sed 's/^/    /'
    failed=1
  elif [ -e "$root/PWNED" ] || [ -e "$work/PWNED" ] || [ -e "$build/PWNED" ]; then
    echo "FAIL $name: a command in a name ran"
    failed=1
  else
    echo "ok   $name"
    status=0
  fi
  rm -f "$root/PWNED" "$work/PWNED" "$build/PWNED"
  return "$status"
}

out="$work/o\$(shell touch PWNED)"
skip=()
run 'VIDEO with $(touch ...), read as named, the library brought up to date' \
    "5 frames of 32x24: $work/x\$(touch PWNED).avi" VIDEO="$work/x\$(touch PWNED).avi" OUT="$out"
skip=(-o python-module -o ffmpeg)
if [ -s "$out/summary.png" ] && [ -s "$out/regions.mp4" ] && [ -s "$out/hierarchy.h5" ]; then
  echo "ok   OUT with \$(shell ...): the pictures and the hierarchy are in the folder it names"
else
  echo "FAIL OUT with \$(shell ...): no summary.png, regions.mp4 and hierarchy.h5 in $out"
  failed=1
fi
run 'VIDEO with $(shell ...), read as named' \
    "5 frames of 32x24: $work/clip\$(shell touch PWNED).avi" VIDEO="$work/clip\$(shell touch PWNED).avi" OUT="$out"
run 'VIDEO with quotes, backquotes, ; and #' "5 frames of 32x24" \
    VIDEO="$work/it's \"a\" \`touch PWNED\`; touch PWNED #.avi" OUT="$out"
run 'FRAMES with $(shell ...) and $$(...)' "4 frames of 32x24: $frames" FRAMES="$frames" OUT="$out"
run 'VIDEO and FRAMES both, with $(shell ...)' 'Give VIDEO=file or FRAMES=folder, not both' \
    VIDEO="$work/clip\$(shell touch PWNED).avi" FRAMES="$work/f\$(shell touch PWNED)"
# Each number with a command in it, the demo's own and the segmentation's
# parameters alike: refused, the value quoted as given.
for variable in MAX_FRAMES WIDTH MEMORY MP4_LEVEL REGIONS SUPERVOXEL_SCALE WINDOW OVERLAP; do
  value="2\$(shell touch PWNED)\`touch PWNED\`"
  run "$variable with \$(shell ...) and backquotes, refused as given" "not $value" \
      VIDEO="$work/x.avi" "$variable=$value"
done
# A value from the environment rather than the command line.
(export VIDEO="$work/clip\$(shell touch PWNED).avi"
 run 'VIDEO with $(shell ...) from the environment' "5 frames of 32x24: $VIDEO" OUT="$out") || failed=1
exit "$failed"

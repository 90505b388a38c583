#!/usr/bin/env bash
# Runs every row of malformed_cases.m in an Octave process of its own, so that
# a crash or a hang is caught as that row's failure and no row runs on a heap
# that an earlier row has touched. With EVERY above 1 only rows 1, 1 + EVERY,
# 1 + 2 EVERY, ... run: a start-up costs about 0.4 s of CPU, so the whole
# table takes a minute and a half on two cores.
#   malformed_isolated.sh OCTAVE_CLI MEX_DIR [JOBS [EVERY]]
set -u
octave=$1
mex_dir=$2
jobs=${3:-$(nproc 2>/dev/null || echo 2)}
every=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
limit=60  # seconds per row; a row takes well under one

export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1  # a second of start-up threads per process otherwise
export RF_OCTAVE="$octave --no-gui --norc --no-history --quiet --no-window-system"
export RF_PATH="addpath('$mex_dir'); addpath('$here/harness'); addpath('$here');"
export RF_LIMIT=$limit

count=$($RF_OCTAVE --eval "$RF_PATH printf ('%d\n', numel (malformed_cases ()))" 2>/dev/null | tail -n 1)
if ! [[ "$count" =~ ^[0-9]+$ ]] || [ "$count" -eq 0 ]; then
  echo "could not count the rows of malformed_cases.m"
  exit 1
fi

run_row() {
  local k=$1 out status
  out=$(timeout -k 5 "$RF_LIMIT" $RF_OCTAVE --eval \
    "$RF_PATH rf_results ('reset'); test_malformed_input ($k); [p, f] = rf_results ('counts'); exit (double (f > 0 || p == 0));" 2>&1)
  status=$?
  case $status in
    0) return 0 ;;
    1) echo "row $k failed:" ;;
    124|137) echo "row $k hung (no end within ${RF_LIMIT} s):" ;;
    *) echo "row $k crashed (exit status $status):" ;;
  esac
  printf '%s\n' "$out" | grep -v 'ignoring const execution_exception' | sed 's/^/  /'
  return 1
}
export -f run_row

failures=$(seq 1 "$every" "$count" | xargs -P "$jobs" -I{} bash -c 'run_row {}')
if [ -n "$failures" ]; then
  printf '%s\n' "$failures"
  echo "$(printf '%s\n' "$failures" | grep -c '^row ') of $(seq 1 "$every" "$count" | wc -l) rows failed"
  exit 1
fi
echo "$(seq 1 "$every" "$count" | wc -l) of $count rows passed, each in its own process"

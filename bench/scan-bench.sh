#!/usr/bin/env bash
# Scan benchmark, side by side in one run: kvscan with 1, 2, 4, 8 and all cores against
# the floor written in plain system calls with as many threads, on a tree of mixed files
# and on a tree of small files; 10, 10,000 and 100,000 signatures; the load of 100,000
# signatures against one read and CRC of the file; peak memory per MB of input of kvlog
# and the loaders. Not part of the tests.
#
#   bench/scan-bench.sh   (BENCH_DIR=/tmp/scan-bench, BENCH_FILES=20000,
#                          BENCH_SMALL_FILES=100000, BENCH_SIGNATURES=10000, BENCH_RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${BENCH_DIR:-/tmp/scan-bench}
files=${BENCH_FILES:-20000}
small=${BENCH_SMALL_FILES:-100000}
signatures=${BENCH_SIGNATURES:-10000}
planted=5

# shellcheck source=build.sh
source bench/build.sh
bench_build kvscan kvsig kvlog scan_floor memory_probe
bin=build/bin

if [ ! -f "$work/.complete-$files-$small-$signatures" ]; then
  echo "generating $files mixed and $small small files and $signatures samples in $work ..."
  rm -rf "$work"
  mkdir -p "$work"
  python3 bench/make_corpus.py "$work" "$files" "$signatures" "$planted" "$small"
  head -n 10 "$work/samples.lst" >"$work/samples10.lst"
  "$bin/kvsig" build --out "$work/db10" --list "$work/samples10.lst" >/dev/null
  "$bin/kvsig" build --out "$work/db10k" --list "$work/samples.lst" >/dev/null
  "$bin/kvsig" build --out "$work/db100k" --list "$work/samples.lst" \
    --filler $((100000 - signatures)) --seed 7 >/dev/null
  touch "$work/.complete-$files-$small-$signatures"
fi

exec python3 bench/scan_bench.py "$bin" "$work" "$planted" "${BENCH_RUNS:-3}"

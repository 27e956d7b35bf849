#!/usr/bin/env bash
# Archive scan benchmark, side by side in one run: kvscan against a floor that reads every
# member with libarchive alone, and clamscan on the same tree (its database a hash list of
# the same samples), on 500 zip archives of 20 deflated members each; then the time and
# peak memory of kvscan on a gibibyte of zeros as a zip and as a gzip stream. Not part of
# the tests.
#
#   bench/archive-bench.sh   (BENCH_DIR=/tmp/archive-bench, BENCH_ARCHIVES=500,
#                             BENCH_MEMBERS=20, BENCH_RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${BENCH_DIR:-/tmp/archive-bench}
archives=${BENCH_ARCHIVES:-500}
members=${BENCH_MEMBERS:-20}

# shellcheck source=build.sh
source bench/build.sh
bench_build kvscan kvsig archive_floor
bin=build/bin

if [ ! -f "$work/.complete-$archives-$members" ]; then
  echo "generating $archives archives of $members members and two bombs in $work ..."
  rm -rf "$work"
  mkdir -p "$work"
  python3 bench/make_archives.py "$work" "$archives" "$members"
  "$bin/kvsig" build --out "$work/db" --list "$work/samples.lst" --filler 10000 --seed 7 >/dev/null
  touch "$work/.complete-$archives-$members"
fi

exec python3 bench/archive_bench.py "$bin" "$work" "${BENCH_RUNS:-3}"

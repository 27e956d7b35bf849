#!/usr/bin/env bash
# Hash signature benchmark, side by side in one run: kvscan on the benchmark tree with 10
# and with 100,000 hash signatures of random sizes (beside 10 sampled ones; the sizes from
# 1 B to 64 MiB, and again from the tree's own range), clamscan given the same .hdb lists
# on the same tree, and the load of 1,000,000 hash signatures against one read and CRC of
# their file. Not part of the tests.
#
#   bench/hash-bench.sh   (BENCH_DIR=/tmp/hash-bench, BENCH_FILES=20000, BENCH_RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${BENCH_DIR:-/tmp/hash-bench}
files=${BENCH_FILES:-20000}
planted=5

# shellcheck source=build.sh
source bench/build.sh
bench_build kvscan kvsig scan_floor
bin=build/bin

if [ ! -f "$work/.complete-$files-2" ]; then
  echo "generating $files files and the hash lists in $work ..."
  rm -rf "$work"
  mkdir -p "$work"
  python3 bench/make_corpus.py "$work" "$files" 10 "$planted"
  "$bin/kvsig" build --out "$work/db10" --list "$work/samples.lst" >/dev/null
  python3 bench/make_hash_lists.py "$work/tree" "$work/lists"
  # The same sampled signatures in every folder; only the hash signatures differ.
  for db in h10 h100k h100k-tree h1m; do
    mkdir -p "$work/$db"
    cp "$work/db10/TarvelDb.dat" "$work/db10/TarvelDbInfo.dat" "$work/$db/"
  done
  "$bin/kvsig" import --out "$work/h10" "$work/lists/listed.hdb" >/dev/null
  "$bin/kvsig" import --out "$work/h100k" "$work/lists/h100k.hdb" >/dev/null
  "$bin/kvsig" import --out "$work/h100k-tree" "$work/lists/h100k-tree.hdb" >/dev/null
  "$bin/kvsig" import --out "$work/h1m" "$work/lists/h1m.hsb" >/dev/null
  touch "$work/.complete-$files-2"
fi

exec python3 bench/hash_bench.py "$bin" "$work" "$planted" "${BENCH_RUNS:-3}"

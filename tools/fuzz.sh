#!/usr/bin/env bash
# Builds the fuzzers with clang in build-fuzz/ and runs each for FUZZ_SECONDS (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)
[ -f build-fuzz/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
  -DHANDSET_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"
shopt -s nullglob
fuzzers=(build-fuzz/fuzz/*)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz: no fuzzers built"
  exit 0
fi
# The fuzzers are independent: run them side by side, as many as there are cores.
failed=0
pids=()
for f in "${fuzzers[@]}"; do
  name=$(basename "$f")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz-seeds/$name" ] && seeds=("fuzz-seeds/$name")
  ( "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" "${seeds[@]}" \
      >"build-fuzz/$name.log" 2>&1 && echo "fuzz: $name ok" ) || { echo "fuzz: $name FAILED"; tail -n 40 "build-fuzz/$name.log"; exit 1; } &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed

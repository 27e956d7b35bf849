#!/usr/bin/env bash
# Builds the fuzzers with clang in build-fuzz/ and runs each for FUZZ_SECONDS (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)
[ -f build-fuzz/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
  -DHANDSET_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"
# Every fuzzer the build declares must have been built: a missing one fails the stage.
[ -f build-fuzz/fuzzers.txt ] || { echo "fuzz: build-fuzz lists no fuzzers (configured without HANDSET_FUZZ?)"; exit 1; }
fuzzers=()
while IFS= read -r name; do
  [ -n "$name" ] || continue
  [ -x "build-fuzz/fuzz/$name" ] || { echo "fuzz: $name was not built"; exit 1; }
  fuzzers+=("build-fuzz/fuzz/$name")
done <build-fuzz/fuzzers.txt
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz: the build declares no fuzzers"
  exit 1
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

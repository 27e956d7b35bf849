#!/usr/bin/env bash
# Builds everything and runs every test: unit and scenario tests under CTest, then each
# fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
jobs=$(nproc)
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600
tools/fuzz.sh

#!/usr/bin/env bash
# Log viewer benchmark: the scanner with a large event log (BENCH_LOG_MB, default 30) of
# usual and of empty entries, each step in a process of its own: start, open the viewer,
# move down 1,000 and 10,000 rows; times and peak resident memory. Run once on devices
# without a shell and once with the devices booted. Not part of the tests.
#
#   bench/log-viewer-bench.sh   (BENCH_DIR=/tmp/log-viewer-bench, BENCH_LOG_MB=30)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${BENCH_DIR:-/tmp/log-viewer-bench}
mb=${BENCH_LOG_MB:-30}

# shellcheck source=build.sh
source bench/build.sh
bench_build log_viewer_bench handset kvlog_dll
bin=build/bin

"$bin/log_viewer_bench" "$work" "$mb"
devices=("$work/device-usual" "$work/device-empty")
stop() { for d in "${devices[@]}"; do "$bin/handset" --device "$d" stop >/dev/null 2>&1 || true; done; }
trap stop EXIT
for d in "${devices[@]}"; do "$bin/handset" --device "$d" boot >/dev/null; done
"$bin/log_viewer_bench" "$work" "$mb"

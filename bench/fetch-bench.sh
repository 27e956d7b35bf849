#!/usr/bin/env bash
# Download benchmark, side by side in one run: the upgrade program's Fetch (1024-byte
# pieces, each written to its file) against the curl command writing the same file, for
# one 64 MB file from a server on loopback. Runs alternate; the best of each is compared.
# Not part of the tests.
#
#   bench/fetch-bench.sh   (BENCH_DIR=/tmp/fetch-bench, BENCH_MB=64, BENCH_RUNS=5)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${BENCH_DIR:-/tmp/fetch-bench}
mb=${BENCH_MB:-64}
runs=${BENCH_RUNS:-5}

# shellcheck source=build.sh
source bench/build.sh
bench_build fetch_bench
bin=build/bin
mkdir -p "$work/served"
[ -f "$work/served/set.bin" ] && [ "$(stat -c %s "$work/served/set.bin")" = $((mb * 1048576)) ] ||
  head -c $((mb * 1048576)) /dev/urandom >"$work/served/set.bin"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/served" "$port" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
url="http://127.0.0.1:$port/set.bin"

best_fetch=""
best_curl=""
for _ in $(seq 1 "$runs"); do
  read -r seconds bytes < <("$bin/fetch_bench" "$url" "$work/fetched.bin" 1)
  [ "$bytes" = $((mb * 1048576)) ] || { echo "Fetch wrote $bytes bytes" >&2; exit 1; }
  best_fetch=$(python3 -c "print(min(x for x in [$seconds, ${best_fetch:-1e9}]))")
  seconds=$(curl -s -o "$work/curled.bin" -w '%{time_total}' "$url")
  best_curl=$(python3 -c "print(min(x for x in [$seconds, ${best_curl:-1e9}]))")
done
cmp -s "$work/fetched.bin" "$work/served/set.bin" || { echo "Fetch's copy differs" >&2; exit 1; }
python3 - "$mb" "$best_fetch" "$best_curl" "$(nproc)" <<'PY'
import sys
mb, fetch, curl, cores = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
print(f"cores: {cores}")
print(f"file: {mb} MB over loopback, best of the runs")
print(f"Fetch (1024-byte pieces): {fetch:.3f} s, {mb / fetch:.0f} MB/s")
print(f"curl -o:                  {curl:.3f} s, {mb / curl:.0f} MB/s")
print(f"Fetch / curl rate: {curl / fetch:.2f}x (target >= 0.80x)")
PY

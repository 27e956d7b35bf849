#!/usr/bin/env bash
# Bubble benchmark: on a booted handset with the service, the time from an infected file's
# close in \My Documents to its bubble, p50 and p99 over 200 files, with a 10,000-signature
# database that the service loads afresh for every file; side by side, the floor of the
# same work in one process (database load and one scan). Target: p99 at most 50 ms.
# Not part of the tests.
#
#   bench/bubble-bench.sh            (BENCH_FILES=200, BENCH_SIGNATURES=10000)
set -euo pipefail
cd "$(dirname "$0")/.."
files=${BENCH_FILES:-200}
signatures=${BENCH_SIGNATURES:-10000}
cores=$(nproc)
# shellcheck source=build.sh
source bench/build.sh
bench_build handset shell services_exe kivsvc kvsig bubble_floor
bin=$PWD/build/bin
work=$(mktemp -d)
export HANDSET_DEVICE=$work/device
trap '"$bin/handset" stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$work/sample.com"
"$bin/kvsig" build --out "$work/db" --filler $((signatures - 1)) --seed 3 Bench.Sample.A="$work/sample.com" >/dev/null
"$bin/handset" create >/dev/null
product='\Program Files\Tarvel\Sentrix\'
for file in "$bin/KivSVC.dll" "$work/db/TarvelDb.dat" "$work/db/TarvelDbInfo.dat"; do
  "$bin/handset" push "$file" "$product"
done
reg() { "$bin/handset" reg set "$@" >/dev/null; }
# shellcheck source=../tests/service-register.sh
source tests/service-register.sh
for option in RealTimeMon RealTimeScanOption CardScanOption; do reg 'HKCU\SOFTWARE\Tarvel' $option --dword 1; done
reg 'HKCU\Software\Tarvel\KivCE' KillType --dword 1
HANDSET_CLOCK_SPEEDUP=50 "$bin/handset" boot >/dev/null
for _ in $(seq 1 100); do "$bin/handset" screen | grep -q "(tray 5000)" && break; sleep 0.1; done

echo "cores: $cores; signatures: $signatures; files: $files"
floor=$(env -u HANDSET_DEVICE "$bin/bubble_floor" "$work/db" "$work/sample.com" "$files")
echo "floor (load + scan in one process): $floor"
bubble=$(python3 bench/bubble_latency.py "$HANDSET_DEVICE/run" "$HANDSET_DEVICE/store" "$work/sample.com" "$files")
echo "close to bubble:                    $bubble"
# shellcheck source=verdict.sh
source bench/verdict.sh
verdict "$bubble" "$floor" 50

#!/usr/bin/env bash
# Call-blocking benchmark: on a booted handset with the service, the time from a ring to its
# drop, p50 and p99 over 500 calls, with a 10,000-entry block list whose matching entry is
# the last one (the service reads and compares the whole list for every call); side by side,
# the floor of the same work in one process (the list's load and the comparison). Target:
# p99 at most 20 ms. Not part of the tests.
#
#   bench/call-bench.sh            (BENCH_CALLS=500, BENCH_ENTRIES=10000)
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${BENCH_CALLS:-500}
entries=${BENCH_ENTRIES:-10000}
cores=$(nproc)
# shellcheck source=build.sh
source bench/build.sh
bench_build handset shell services_exe radio_exe kivsvc call_floor
bin=$PWD/build/bin
work=$(mktemp -d /tmp/callbench.XXXX)
export HANDSET_DEVICE=$work/device
trap '"$bin/handset" stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# Entries 1 to N-1 never match the caller; the last one does.
python3 - "$work/Kvcfw.lst" "$entries" <<'PY'
import struct, sys
out, n = sys.argv[1], int(sys.argv[2])
data = struct.pack('<i', n)
for i in range(n):
    # No other entry shares the caller's last 7 characters, so the comparison runs to the end.
    number = '13700000001' if i == n - 1 else '1590%06d9' % i
    data += ('entry %d' % i).encode('utf-16-le').ljust(48, b'\0') + number.encode('utf-16-le').ljust(40, b'\0')
open(out, 'wb').write(data)
PY
"$bin/handset" create >/dev/null
product='\Program Files\Tarvel\Sentrix\'
"$bin/handset" push "$bin/KivSVC.dll" "$product"
"$bin/handset" push "$work/Kvcfw.lst" '\Storage\windows\Kvcfw.lst'
reg() { "$bin/handset" reg set "$@" >/dev/null; }
# shellcheck source=../tests/service-register.sh
source tests/service-register.sh
reg 'HKCU\SOFTWARE\Tarvel' RealTimeMon --dword 0
HANDSET_CLOCK_SPEEDUP=50 "$bin/handset" boot >/dev/null
wait_for_service
[[ $("$bin/handset" call -- +8613700000001) == dropped* ]] || { echo "the service does not drop the listed caller" >&2; exit 1; }

echo "cores: $cores; entries: $entries; calls: $calls"
floor=$(env -u HANDSET_DEVICE "$bin/call_floor" "$work/Kvcfw.lst" "+8613700000001" "$calls")
echo "floor (list load + comparison in one process): $floor"
ring=$(python3 - "$HANDSET_DEVICE/run/radio.sock" "$calls" <<'PY'
import sys
sys.path.insert(0, "bench")
from radio_timing import ask, summary
path, calls = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(calls):
    ms, reply = ask(path, {"op": "ring", "number": "+8613700000001", "ringMs": 5000})
    times.append(ms)
    if reply.get("result") != "dropped":
        sys.exit("a call rang through")
print(summary(times))
PY
)
echo "ring to drop:                                  $ring"
# shellcheck source=verdict.sh
source bench/verdict.sh
verdict "$ring" "$floor" 20

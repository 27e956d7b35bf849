#!/usr/bin/env bash
# SMS filtering benchmark: on a booted handset with SmsTrap registered and a 50-entry
# key.klt, the time from a message reaching the radio to the answer naming where it ended
# (stored, filtered, moved or left), p50 and p99 over 1,000 messages from 100 senders, half
# of them listed; side by side, the floor of storing a message in the inbox in one process.
# Target: p99 at most 20 ms. Not part of the tests.
#
#   bench/sms-bench.sh            (BENCH_MESSAGES=1000)
set -euo pipefail
cd "$(dirname "$0")/.."
messages=${BENCH_MESSAGES:-1000}
cores=$(nproc)
# shellcheck source=build.sh
source bench/build.sh
bench_build handset shell radio_exe tmail_exe cemapi_dll smstrap kvlist sms_floor
bin=$PWD/build/bin
work=$(mktemp -d /tmp/smsbench.XXXX)
export HANDSET_DEVICE=$work/device
trap '"$bin/handset" stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

{
  echo "name,number"
  for s in $(seq 10 2 108); do echo "sender$s,+86139000001$s"; done
} > "$work/list.csv"
env -u HANDSET_DEVICE "$bin/kvlist" import "$work/list.csv" "$work/key.klt" >/dev/null
"$bin/handset" create >/dev/null
"$bin/handset" push "$bin/SmsTrap.dll" '\Windows\'
"$bin/handset" regsvr '\Windows\SmsTrap.dll' >/dev/null
"$bin/handset" push "$work/key.klt" '\Storage\windows\'
"$bin/handset" reg set 'HKCU\Software\Tarvel\SmsWarden' Act --dword 0 >/dev/null
"$bin/handset" boot >/dev/null
[[ $("$bin/handset" sms -- 13900000110 warm) == "Tarvel Spam" ]] || { echo "the listed sender was not filtered" >&2; exit 1; }

echo "cores: $cores; list entries: 50; senders: 100; messages: $messages"
run=$(python3 - "$HANDSET_DEVICE/run/radio.sock" "$messages" <<'PY'
import sys
sys.path.insert(0, "bench")
from radio_timing import ask, summary
path, count = sys.argv[1], int(sys.argv[2])
times = []
for i in range(count):
    # Senders 10..109: the even ones are listed, the odd ones are not.
    s = 10 + i % 100
    sender = "139000001%d" % s
    ms, reply = ask(path, {"op": "sms", "from": sender, "text": "m%d" % i})
    times.append(ms)
    where = reply.get("where")
    if where != ("Tarvel Spam" if s % 2 == 0 else "inbox"):
        sys.exit("message %d from %s ended in %s" % (i, sender, where))
print(summary(times))
PY
)
echo "radio to answer (store, SmsTrap, move):   $run"
floor=$("$bin/sms_floor" "$HANDSET_DEVICE" "$messages")
echo "floor (store one message in one process): $floor"
# shellcheck source=verdict.sh
source bench/verdict.sh
verdict "$run" "$floor" 20

#!/usr/bin/env bash
# Incoming calls on a booted handset with the protection service: callers on the block list
# (an exact number and a wildcard) are dropped, others ring through, "Settings" 1 lets
# everyone through, and a changed list is in force for the next call. A caller without a
# number rings unless "BlockHidden" is 1. Every dropped call is in the event log.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"
reg() { "$handset" reg set "$@" >/dev/null; }
# Writes the list file: a count, then per entry 24 UTF-16 units of name and 20 of number.
write_list() {
  python3 - "$work/Kvcfw.lst" "$@" <<'PY'
import struct, sys
out, numbers = sys.argv[1], sys.argv[2:]
data = struct.pack('<i', len(numbers))
for n in numbers:
    data += 'n'.encode('utf-16-le').ljust(48, b'\0') + n.encode('utf-16-le').ljust(40, b'\0')
open(out, 'wb').write(data)
PY
  "$handset" push "$work/Kvcfw.lst" '\Storage\windows\Kvcfw.lst'
}
call() {
  local out
  out=$("$handset" call "$@") || fail "handset call $* failed"
  echo "${out%% *}"
}

product='\Program Files\Tarvel\Sentrix\'
"$handset" create >/dev/null
# Not booted: the command says so with exit code 2.
code=0
"$handset" call -- 13700000001 2>/dev/null || code=$?
[[ $code == 2 ]] || fail "a call to a device that is not booted gave exit code $code"

"$handset" push "$bin/KivSVC.dll" "$product"
"$handset" push "$bin/KvLog.dll" "$product"
# shellcheck source=../service-register.sh
source "$(dirname "$0")/../service-register.sh"
reg 'HKCU\SOFTWARE\Tarvel' RealTimeMon --dword 0
write_list 13700000001 '0108*'
# The service waits for the task bar in steps of 5 s: the handset's clock runs faster.
HANDSET_CLOCK_SPEEDUP=20 "$handset" boot >/dev/null
trace="$HANDSET_DEVICE/store/Program Files/Tarvel/Sentrix/KivSvc.log"
wait_for_service

# Only the line's owner drops a call, so the first drop shows that the service opened it.
[[ $(call -- +8613700000001) == dropped ]] || fail "+8613700000001 was not dropped: $(grep -a 'IniTAPILine' "$trace")"
[[ $(call -- 01081234567) == dropped ]] || fail "01081234567 was not dropped"
[[ $(call --ring-seconds 1 -- 13800000000) == rang ]] || fail "13800000000 was dropped"
[[ $(call --ring-seconds 1 --hidden) == rang ]] || fail "a hidden caller was dropped"

# "Settings" 1: nothing is dropped; back to 0 and the list's callers are dropped again.
reg 'HKCU\SOFTWARE\Tarvel\CallWarden' Settings --dword 1
[[ $(call --ring-seconds 1 -- +8613700000001) == rang ]] || fail "Settings 1 dropped a call"
reg 'HKCU\SOFTWARE\Tarvel\CallWarden' Settings --dword 0
[[ $(call -- +8613700000001) == dropped ]] || fail "Settings 0 let a listed caller through"

# A changed list is in force for the next call, with nothing restarted.
write_list 13800000000
[[ $(call -- 13800000000) == dropped ]] || fail "the new list's caller was not dropped"
[[ $(call --ring-seconds 1 -- +8613700000001) == rang ]] || fail "a removed caller was still dropped"

# A call that rang may merely have been decided on late. The service handles the calls in
# the order they came, so once a last call is dropped, every earlier call has been decided
# on: the trace holds one decision per call that the service screened ("LoadBlackList",
# followed by "lineDrop" for a drop), none for the hidden caller (no caller ID) or while
# "Settings" 1 let everyone through.
[[ $(call -- 13800000000) == dropped ]] || fail "the last call was not dropped"
decisions=$(grep -a -o 'LoadBlackList is ok\|lineDrop is ok' "$trace" | sed 's/LoadBlackList is ok/L/; s/lineDrop is ok/D/' | tr -d '\n')
# Per call: +8613700000001 LD, 01081234567 LD, 13800000000 L, hidden -, with "Settings" 1 -,
# +8613700000001 LD, with the new list 13800000000 LD and +8613700000001 L, the last LD.
[[ $decisions == LDLDLLDLDLLD ]] || fail "the service's decisions were $decisions, not LDLDLLDLDLLD"

# "BlockHidden" 1 drops a caller without a number whatever the list, 0 lets it ring.
reg 'HKCU\SOFTWARE\Tarvel\CallWarden' BlockHidden --dword 1
[[ $(call --hidden -- 13800000000) == dropped ]] || fail "BlockHidden 1 let a hidden caller through"
reg 'HKCU\SOFTWARE\Tarvel\CallWarden' BlockHidden --dword 0
[[ $(call --ring-seconds 1 --hidden -- 13800000000) == rang ]] || fail "BlockHidden 0 dropped a hidden caller"

# The event log, pulled from the handset, holds every dropped call with the number (as the
# network gave it, without angle brackets) and the list entry's name, oldest first.
logged_events >"$work/events" || fail "the event log could not be pulled or read"
expected=$'拦截来电：+8613700000001,n\n拦截来电：01081234567,n\n拦截来电：+8613700000001,n\n拦截来电：13800000000,n\n拦截来电：13800000000,n\n拦截来电：(无号码),'
[[ $(cat "$work/events") == "$expected" ]] || fail "the event log holds $(cat "$work/events")"
echo "call blocking scenario passed"

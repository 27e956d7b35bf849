#!/usr/bin/env bash
# The device's stores checked at boot: a registry, message store or contacts store with
# its bytes flipped, its header zeroed, half of it cut or nothing in it makes boot fail
# with the file named and the damage in words, starting nothing and changing nothing;
# with --reset-damaged the damaged file is kept aside under its date and a new empty
# store is begun, and the whole ones keep what they hold.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"
dev=$HANDSET_DEVICE

# Damages a database file: pages after the first flipped, the header zeroed, half of it cut
# or all of it.
damage() {
  python3 - "$1" "$2" <<'PY'
import sys
path, kind = sys.argv[1], sys.argv[2]
data = bytearray(open(path, "rb").read())
if kind == "flipped":
    data[4096:] = bytes(b ^ 0xFF for b in data[4096:])
elif kind == "header-zeroed":
    data[:100] = bytes(100)
elif kind == "half-cut":
    data = data[: len(data) // 2]
elif kind == "empty":
    data = b""
open(path, "wb").write(data)
PY
}
stores=(registry.sqlite messages.sqlite contacts.sqlite)
restore() {
  for s in "${stores[@]}"; do cp "$work/good/$s" "$dev/$s"; done
}

"$handset" create >/dev/null
"$handset" reg set 'HKCU\Software\Kept' Value --sz kept >/dev/null
"$handset" contacts add Lei Li --mobile 13500000005 >/dev/null
for i in $(seq 1 40); do "$handset" contacts add "Name$i" Family --mobile "1390000$(printf %04d "$i")" >/dev/null; done
"$handset" messages >/dev/null
"$handset" stop >/dev/null 2>&1 || true
# Each store as one file: its write-ahead log taken in and removed.
mkdir "$work/good"
for s in "${stores[@]}"; do
  python3 -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); c.close()' \
    "$dev/$s"
  [[ -s $dev/$s && ! -e $dev/$s-wal ]] || fail "$s is not one whole file"
  cp "$dev/$s" "$work/good/$s"
done
[[ $(stat -c %s "$dev/contacts.sqlite") -gt 8192 ]] || fail "the contacts store is too small to damage beyond its first page"

# Each damage refuses the boot, names the file, starts nothing and leaves the file as it is.
for damaged in registry.sqlite:flipped registry.sqlite:header-zeroed registry.sqlite:half-cut registry.sqlite:empty \
  messages.sqlite:empty messages.sqlite:header-zeroed contacts.sqlite:empty contacts.sqlite:flipped; do
  file=${damaged%:*}
  restore
  damage "$dev/$file" "${damaged#*:}"
  before=$(cksum <"$dev/$file")
  code=0
  err=$("$handset" boot 2>&1 >/dev/null) || code=$?
  [[ $code == 1 ]] || fail "$damaged: boot exited $code"
  [[ $err == *"handset boot: $file is damaged: "?* ]] || fail "$damaged: boot said: $err"
  [[ $err == *"--reset-damaged"* ]] || fail "$damaged: boot does not say how to begin again: $err"
  for other in "${stores[@]}"; do
    [[ $other == "$file" || $err != *"$other is damaged"* ]] || fail "$damaged: the whole $other was called damaged"
  done
  (( $(instances shell32.exe) == 0 )) || fail "$damaged: the shell was started"
  [[ $(cksum <"$dev/$file") == "$before" ]] || fail "$damaged: boot changed the damaged file"
  ls "$dev" | grep -q 'damaged-' && fail "$damaged: something was kept aside without being asked"
done
restore

# Asked for new stores: the damaged ones are kept aside under their date, new empty ones
# begin, and the whole one keeps its entries.
damage "$dev/messages.sqlite" empty
damage "$dev/registry.sqlite" flipped
cp "$dev/registry.sqlite" "$work/registry.damaged"
out=$("$handset" boot --reset-damaged 2>&1) || fail "boot --reset-damaged: $out"
[[ $out == *"screen: http"* ]] || fail "boot --reset-damaged did not boot: $out"
today=$(date +%Y%m%d)
for file in registry.sqlite messages.sqlite; do
  [[ $out == *"$file kept as $file.damaged-$today-"* ]] || fail "boot does not say where $file went: $out"
  kept=("$dev/$file.damaged-$today-"*)
  [[ -f ${kept[0]} ]] || fail "$file was not kept aside"
done
cmp -s "$dev"/registry.sqlite.damaged-* "$work/registry.damaged" || fail "the kept registry is not the damaged one"
[[ ! -s $(echo "$dev"/messages.sqlite.damaged-*) ]] || fail "the kept message store is not the empty one"
(( $(instances shell32.exe) == 1 )) || fail "the shell does not run"
"$handset" reg get 'HKCU\Software\Kept' Value >/dev/null 2>&1 && fail "the new registry holds the damaged one's value"
"$handset" reg set 'HKCU\Software\New' Value --dword 1 >/dev/null || fail "the new registry takes no value"
[[ $("$handset" sms -- 13800000000 hello) == inbox ]] || fail "the new message store takes no message"
[[ $("$handset" messages) == *$'13800000000\thello'* ]] || fail "the new inbox lacks the message"
[[ $("$handset" contacts list) == *13500000005* ]] || fail "the whole contacts store lost its entries"
"$handset" stop >/dev/null
# Whole stores boot as before.
"$handset" boot >/dev/null || fail "boot over whole stores failed"
echo "damaged stores scenario passed"

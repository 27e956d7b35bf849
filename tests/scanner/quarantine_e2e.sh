#!/usr/bin/env bash
# The quarantine under a booted handset with the scanner and the protection service: a scan
# with "KillType" 1 moves a sample out of \My Documents into the quarantine, its window
# lists it, Restore brings it back byte for byte and the monitor leaves it alone; the
# monitor's finds go in too, the limit drops the oldest, a damaged entry is never restored,
# No to replacing keeps both files, Delete asks first; the event log has each step.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"

product='\Program Files\Tarvel\Sentrix\'
store=$HANDSET_DEVICE/store
docs=$store/My\ Documents
folder="$store/Program Files/Tarvel/Sentrix"
log() { "$bin/kvlog" "$folder/KVS.Log" | cut -f3; }
# Closes the monitor's bubbles, which would take the soft keys.
dismiss_bubbles() {
  for _ in $(seq 1 20); do
    "$handset" screen | grep -q -- '-- notification:' || return 0
    "$handset" tap 确定 >/dev/null 2>&1 || true
  done
  fail "the bubbles do not close"
}

"$handset" create >/dev/null
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$work/eicar.com"
# Three samples of 400 KiB: two fit a quarantine of 1 MiB, the third needs the oldest's room.
for n in 1 2 3; do head -c 409600 /dev/urandom >"$work/big$n.bin"; done
"$bin/kvsig" build --out "$work/db" EICAR.Test.File="$work/eicar.com" Big.Test.one="$work/big1.bin" \
  Big.Test.two="$work/big2.bin" Big.Test.three="$work/big3.bin" >/dev/null
for file in "$bin/KivCE.exe" "$bin/KvLog.dll" "$bin/KivSVC.dll" "$work/db/TarvelDb.dat" "$work/db/TarvelDbInfo.dat"; do
  "$handset" push "$file" "$product"
done
# shellcheck source=../service-register.sh
source "$(dirname "$0")/../service-register.sh"
# The service's monitor runs; its real-time scan is off while the scanner's own scan runs.
"$handset" reg set 'HKCU\SOFTWARE\Tarvel' RealTimeMon --dword 1 >/dev/null
"$handset" reg set 'HKCU\SOFTWARE\Tarvel' CardScanOption --dword 0 >/dev/null
"$handset" reg set 'HKCU\SOFTWARE\Tarvel' RealTimeScanOption --dword 0 >/dev/null
"$handset" reg set 'HKCU\Software\Tarvel\KivCE' KillType --dword 1 >/dev/null
"$handset" push "$work/eicar.com" '\My Documents\eicar.com'
"$handset" boot >/dev/null
wait_for_service
"$handset" run "${product}KivCE.exe" >/dev/null
expect "== Tarvel杀毒 ==" "7 Quarantine"

# The scan moves the sample into the quarantine; the result text stays "删除成功".
"$handset" key 1
expect "== 病毒扫描 ==" "1 扫描"
"$handset" key 1
expect "本次共扫描文件" "EICAR.Test.File | \\My Documents\\eicar.com | 删除成功"
[[ -e $docs/eicar.com ]] && fail "KillType 1 left the sample"
ls "$folder/Quarantine" | grep -q '\.kvd$' || fail "nothing was stored in the quarantine"
grep -rqF 'EICAR-STANDARD' "$folder/Quarantine" && fail "the stored file holds the sample's bytes"
"$handset" key F1 F2
expect "== Tarvel杀毒 =="

# Its window lists it with the virus and the date; Restore brings it back byte for byte.
"$handset" key 7
expect "== Quarantine ==" "eicar.com | EICAR.Test.File | $(date +%Y-%m-)" "-- [Restore] [Menu] --"
"$handset" reg set 'HKCU\SOFTWARE\Tarvel' RealTimeScanOption --dword 1 >/dev/null
"$handset" key F1
expect "(information) The file was put back as \\My Documents\\eicar.com."
"$handset" key F1
expect "== Quarantine =="
refuse "eicar.com |"
cmp -s "$docs/eicar.com" "$work/eicar.com" || fail "the restored file is not the sample byte for byte"
# The monitor handles the store's changes in order: once a find made after the restore is
# gone, the restore's changes were handled, and the restored file stayed.
cp "$work/eicar.com" "$docs/marker.com"
expect_gone "$docs/marker.com"
dismiss_bubbles
[[ -e $docs/eicar.com ]] || fail "the monitor took the restored file again"
log | grep -qx 'Restored from the quarantine,\\My Documents\\eicar.com' || fail "the restore is not in the log"

# The monitor's finds go into the quarantine too; with 1 MiB the third needs the room of the
# oldest two.
"$handset" reg set 'HKCU\Software\Tarvel\KivCE' QuarantineSize --dword 1 >/dev/null
for n in 1 2 3; do
  cp "$work/big$n.bin" "$docs/big$n.bin"
  expect_gone "$docs/big$n.bin"
done
dismiss_bubbles
"$handset" key F2
expect "-- menu --" "Back"
"$handset" tap Back
expect "== Tarvel杀毒 =="
"$handset" key 7
# The marker went in first and out first, then big1.bin.
expect "== Quarantine ==" "big3.bin | Big.Test.three" "big2.bin | Big.Test.two"
refuse "big1.bin | " "marker.com | "
log | grep -qx '实时监控：Removed from the quarantine to make room,\\My Documents\\big1.bin' ||
  fail "the dropped entry is not in the log"
log | grep -qx '实时监控：Moved to the quarantine,\\My Documents\\big3.bin' || fail "the monitor's find is not in the log"

# A damaged entry shows as such and is never restored; it can be deleted after a question.
# The record names the original path in UTF-16.
stored=$(python3 - "$folder/Quarantine" <<'EOF'
import os, sys
for name in sorted(os.listdir(sys.argv[1])):
    if name.endswith(".kvq") and "big2.bin".encode("utf-16-le") in open(os.path.join(sys.argv[1], name), "rb").read():
        print(os.path.join(sys.argv[1], name))
EOF
)
[[ -n $stored ]] || fail "no record of big2.bin"
printf 'X' | dd of="${stored%.kvq}.kvd" bs=1 seek=1000 conv=notrunc status=none
"$handset" key F2
expect "-- menu --" "Back"
"$handset" tap Back
"$handset" key 7
expect "== Quarantine ==" "big2.bin | Damaged entry"
"$handset" tap "big2.bin"
"$handset" key F1
expect "(information) This entry is damaged and cannot be restored."
"$handset" key F1
[[ -e $docs/big2.bin ]] && fail "a damaged entry was restored"
"$handset" key F2
expect "-- menu --" "Delete all"
"$handset" tap Delete
expect "Delete big2.bin from the quarantine for good?" "-- [Yes] [No] --"
"$handset" key F1
expect "== Quarantine ==" "big3.bin | Big.Test.three"
refuse "big2.bin | "
log | grep -qx 'Deleted from the quarantine,\\My Documents\\big2.bin' || fail "the delete is not in the log"

# A file of that name is there: No keeps both as they are.
printf 'my own file' >"$docs/big3.bin"
"$handset" tap "big3.bin"
"$handset" key F1
expect "There is a file \\My Documents\\big3.bin now. Replace it with the one from the quarantine?"
"$handset" key F2
expect "== Quarantine ==" "big3.bin | Big.Test.three"
[[ $(cat "$docs/big3.bin") == "my own file" ]] || fail "No replaced the file"
echo "quarantine scenario passed"

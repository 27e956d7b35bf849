#!/usr/bin/env bash
# The shell is killed under running programs and booted again: the programs show on the
# new shell with their tray icons and file subscriptions. Three starts of the scanner at
# the same moment leave one scanner.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"

"$handset" create >/dev/null
"$handset" push "$bin/scenario/ScreenTest.exe" '\Program Files\ScreenTest\ScreenTest.exe'
"$handset" boot >/dev/null
"$handset" run '\Program Files\ScreenTest\ScreenTest.exe' >/dev/null
expect "== 屏幕测试 == (tray 5000)"

first=$(pid_of '\Windows\shell32.exe')
[[ -n $first ]] || fail "no shell in the process list"
"$handset" kill "$first" >/dev/null
for _ in $(seq 1 100); do
  "$handset" screen >/dev/null 2>&1 || break
  sleep 0.1
done
"$handset" screen >/dev/null 2>&1 && fail "the killed shell still answers"
"$handset" boot >/dev/null
[[ $(pid_of '\Windows\shell32.exe') != "$first" ]] || fail "no new shell"
# The program shows again, with its tray icon, and its subscription holds.
expect "== 屏幕测试 == (tray 5000)" "病毒扫描 | 1"
printf 'x' >"$HANDSET_DEVICE/store/My Documents/after.txt"
expect "新文件 \\My Documents\\after.txt"
"$handset" tap tray:5000
expect "-- menu --" "实时扫描"
"$handset" key back

# Three scanners started together: one runs, the others end.
product='\Program Files\Tarvel\Sentrix\'
for file in "$bin/KivCE.exe" "$bin/KvLog.dll"; do
  "$handset" push "$file" "$product"
done
for _ in 1 2 3; do "$handset" run --wait "${product}KivCE.exe" >/dev/null 2>&1 & done
# The two that find the first one end by themselves, which ends their waits; the first runs
# on, and so does its wait.
waiting() { jobs -r | wc -l; }
for _ in $(seq 1 100); do
  (($(waiting) <= 1)) && break
  sleep 0.1
done
(($(waiting) == 1)) || fail "$(waiting) of the three scanners run on, not one"
# An ended scanner leaves the process list once it has been reaped, which may come a
# moment after its wait returned.
for _ in $(seq 1 100); do
  (($(instances KivCE.exe) == 1)) && break
  sleep 0.1
done
count=$(instances KivCE.exe)
[[ $count == 1 ]] || fail "$count scanners run"
echo "shell restart scenario passed"

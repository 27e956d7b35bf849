#!/usr/bin/env bash
# The protection service under a booted handset, as a person meets it: the tray icon, the
# bubble for an infected file copied into the store, files under \Temp left alone, a
# temporary file moved into place, a storage card scanned in the dialog, what both found in
# the event log (kvlog of the pulled log, and the scanner's log viewer), the tray menu with
# its option switches and program starts, the trace file of a start and a stop, and a stop
# during a long card scan.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"
line_of() { "$handset" screen | grep -n -F -- "$1" | head -1 | cut -d: -f1; }
reg() { "$handset" reg set "$@" >/dev/null; }
# Waits (up to 15 s) until the screen no longer shows the text.
expect_off() {
  for _ in $(seq 1 150); do
    "$handset" screen 2>/dev/null | grep -q -F -- "$1" || return 0
    sleep 0.1
  done
  fail "screen still shows: $1"
}

product='\Program Files\Tarvel\Sentrix\'
store=$HANDSET_DEVICE/store
trace="$store/Program Files/Tarvel/Sentrix/KivSvc.log"
"$handset" create >/dev/null
eicar='X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*'
printf '%s' "$eicar" >"$work/eicar.com"
"$bin/kvsig" build --out "$work/db" EICAR.Test.File="$work/eicar.com" >/dev/null
for file in "$bin/KivSVC.dll" "$bin/KivCE.exe" "$bin/KvLog.dll" "$work/db/TarvelDb.dat" "$work/db/TarvelDbInfo.dat"; do
  "$handset" push "$file" "$product"
done
# shellcheck source=../service-register.sh
source "$(dirname "$0")/../service-register.sh"
for option in RealTimeMon RealTimeScanOption CardScanOption; do reg 'HKCU\SOFTWARE\Tarvel' $option --dword 1; done
reg 'HKCU\Software\Tarvel\KivCE' KillType --dword 0

# The service waits for the task bar in steps of 5 s: the handset's clock runs 20 times
# faster for this scenario.
HANDSET_CLOCK_SPEEDUP=20 "$handset" boot >/dev/null
[[ $("$handset" services) == "KivSVC KVS0: ${product}KivSVC.dll" ]] || fail "services: $("$handset" services)"
expect "(tray 5000)"
expect_tray_icon 103
start_trace=$'KivSVC.Init() be Called\r\ncreate Svcthread\r\nenter Svcthread!\r\nFindwindows MS_SIPBUTTON be Founded\r\nSvcDialog will be Created\r\nOnInitDialog SvcDialog\r\nSvcDialog SHInitDialog() called\r\nSvcDialog SHInitDialog() Succeeded\r\nCreate SvcDialog succeed\r\nCreate Tray Icon Succeed\r\nFsChange Register Succeed\r\nhwnd=N\r'
# The radio runs, so the line opens and the start traces no failure after the monitor's line.
expect_line '^hwnd=' "$trace"
[[ $(sed 's/^hwnd=[0-9]*/hwnd=N/' "$trace") == "$start_trace" ]] || fail "start trace: $(cat -A "$trace")"

# An infected file copied into \My Documents: the bubble names it, "KillType" 0 cleans it.
"$handset" push "$work/eicar.com" '\My Documents\'
expect "-- notification:" "文件路径：\\My Documents\\eicar.com" "病毒名称：EICAR.Test.File" "查杀结果：清除成功" "[确定]"
expect_gone "$store/My Documents/eicar.com"
"$handset" tap 确定
expect_off "-- notification:"

# "KillType" 1 deletes; markup in a file name shows as text, not as markup.
reg 'HKCU\Software\Tarvel\KivCE' KillType --dword 1
markup="<b>x&amp;\"y'.com"
cp "$work/eicar.com" "$store/My Documents/$markup"
expect "文件路径：\\My Documents\\$markup" "查杀结果：删除成功"
expect_gone "$store/My Documents/$markup"
"$handset" tap 确定

# Files under \Temp are left alone; a temporary file moved into place is scanned under its
# new name. The service handles the store's changes in the order they happen, so once the
# bubble of a file copied afterwards shows, the copy under \Temp has been handled too.
cp "$work/eicar.com" "$store/Temp/x.tmp"
cp "$work/eicar.com" "$store/My Documents/after-temp.com"
expect "文件路径：\\My Documents\\after-temp.com" "查杀结果：删除成功"
refuse "x.tmp"
[[ -e $store/Temp/x.tmp ]] || fail "a file under \\Temp was scanned"
"$handset" tap 确定
mv "$store/Temp/x.tmp" "$store/My Documents/x.exe"
expect "文件路径：\\My Documents\\x.exe" "查杀结果：删除成功"
expect_gone "$store/My Documents/x.exe"
"$handset" tap 确定
# A folder named \temp in lower case is no temporary folder.
mkdir -p "$store/temp"
cp "$work/eicar.com" "$store/temp/lower.com"
expect "文件路径：\\temp\\lower.com"
"$handset" tap 确定

# A storage card with two infected files: the dialog lists them newest first, counts, and
# ends with the summary; its soft key then closes it.
mkdir -p "$work/card/sub"
cp "$work/eicar.com" "$work/card/a.com"
printf 'clean' >"$work/card/c.txt"
cp "$work/eicar.com" "$work/card/sub/b.exe"
"$handset" settings card="$work/card" >/dev/null
expect "本次共扫描文件 3 个，发现病毒 2 个" "EICAR.Test.File | \\Storage Card\\sub\\b.exe | 删除成功" \
  "EICAR.Test.File | \\Storage Card\\a.com | 删除成功" "文件数：" "病毒数："
(( $(line_of "sub\\b.exe") < $(line_of "Storage Card\\a.com") )) || fail "the newest detection is not first"
[[ -e $work/card/a.com || -e $work/card/sub/b.exe ]] && fail "the card's infected files were not deleted"
[[ -e $work/card/c.txt ]] || fail "the clean file went"
"$handset" key F1
expect_off "本次共扫描文件"
"$handset" settings card= >/dev/null

# The event log, pulled from the handset, holds each detection of the monitor and of the
# card scan with its source, and the card scan's summary.
logged_events >"$work/events" || fail "the event log could not be pulled or read"
for event in '实时监控：EICAR.Test.File,\My Documents\eicar.com,清除成功' \
  "实时监控：EICAR.Test.File,\\My Documents\\$markup,删除成功" '实时监控：EICAR.Test.File,\My Documents\x.exe,删除成功' \
  '插卡扫描：EICAR.Test.File,\Storage Card\a.com,删除成功' '插卡扫描：EICAR.Test.File,\Storage Card\sub\b.exe,删除成功'; do
  grep -q -x -F -- "$event" "$work/events" || fail "the event log lacks $event: $(cat "$work/events")"
done
[[ $(tail -1 "$work/events") == '插卡扫描：本次共扫描文件 3 个，发现病毒 2 个' ]] || fail "the log ends $(tail -1 "$work/events")"
grep -q 'x.tmp' "$work/events" && fail "the log names the file under \Temp"

# The tray menu: the options checked, switching one off asks (No keeps it, Yes switches it
# and the icon), switching it on asks nothing.
"$handset" tap tray:5000
expect "-- menu --" "启动Tarvel杀毒" "智能升级" "来电防火墙" "短信防火墙" "任务管理器" "实时扫描 (checked)" "插卡扫描 (checked)"
"$handset" tap 实时扫描
expect "禁用实时扫描，将使您的移动设备处于不安全状态，是否继续？"
"$handset" tap No
expect_tray_icon 103
"$handset" reg get 'HKCU\SOFTWARE\Tarvel' RealTimeScanOption | grep -q 1 || fail "No switched the option"
"$handset" tap tray:5000
expect "-- menu --" "实时扫描 (checked)"
"$handset" tap 实时扫描
expect "禁用实时扫描"
"$handset" tap Yes
expect_tray_icon 110
# The tap on the tray icon reaches the service after the file's change, so once the menu
# shows, the change has been handled.
cp "$work/eicar.com" "$store/My Documents/unwatched.com"
"$handset" tap tray:5000
expect "-- menu --" "插卡扫描 (checked)"
refuse "实时扫描 (checked)" "-- notification:"
[[ -e "$store/My Documents/unwatched.com" ]] || fail "a file was scanned with the real-time scan off"
"$handset" tap 实时扫描
expect_tray_icon 103
refuse "禁用实时扫描"
# Switching one on shows icon 103 only when the other is on too.
switch_option() {
  "$handset" tap tray:5000
  expect "-- menu --"
  "$handset" tap "$1"
  if [[ -n ${2:-} ]]; then
    expect "是否继续？"
    "$handset" tap "$2"
  fi
}
switch_option 插卡扫描 Yes
expect_tray_icon 110
switch_option 实时扫描 Yes
switch_option 实时扫描
# Once the next menu shows, the switch has been handled, and the icon it left is the one shown.
"$handset" tap tray:5000
expect "-- menu --" "实时扫描 (checked)"
refuse "插卡扫描 (checked)"
[[ $(tray_icon) == 110 ]] || fail "with the card scan off, the tray icon is $(tray_icon), not 110"
"$handset" tap 插卡扫描
expect_tray_icon 103

# The tray menu starts the scanner; a program that is not installed gives its failure text.
"$handset" tap tray:5000
expect "-- menu --" "启动Tarvel杀毒"
"$handset" tap 启动Tarvel杀毒
expect "== Tarvel杀毒 =="
"$handset" ps | grep -q KivCE.exe || fail "the scanner did not start"
# Its log viewer shows what the service wrote, newest first.
"$handset" key F1
expect "-- menu --" "查看日志"
"$handset" tap 查看日志
expect "== 日志 ==" "| 插卡扫描：本次共扫描文件 3 个，发现病毒 2 个" "| 实时监控：EICAR.Test.File,\My Documents\eicar.com,清除成功"
(( $(line_of "| 插卡扫描：本次共扫描文件") < $(line_of "My Documents\eicar.com,清除成功") )) || fail "the log is not newest first"
"$handset" key F1
expect "== Tarvel杀毒 =="
"$handset" tap tray:5000
expect "-- menu --" "智能升级"
"$handset" tap 智能升级
expect "启动升级程序失败！"
"$handset" key F1

# The soft key during a card scan pauses the walk while it asks; No resumes, Yes stops it
# with the summary and the key reads "退出", which then closes the dialog.
# Enough files that the scan still runs when the key is pressed: a scan takes only a few
# microseconds per file.
mkdir -p "$work/slow"
python3 -c 'import os, sys
for i in range(1, 50001):
    with open(os.path.join(sys.argv[1], "f%d.txt" % i), "w") as f:
        f.write("file %d" % i)' "$work/slow"
scanned() { grep -c 'Storage Card\\slow\|Storage Card\\f' "$HANDSET_DEVICE/run/debug.log" || true; }
"$handset" settings card="$work/slow" >/dev/null
expect "[停止扫描]"
"$handset" key F1
expect "停止查杀病毒吗？"
# From one look at the open question to the next the walk holds (a file under way may end).
before=$(scanned)
expect "停止查杀病毒吗？"
(( $(scanned) - before <= 1 )) || fail "the walk went on while the question was open"
"$handset" tap No
paused=$(scanned)
for _ in $(seq 1 300); do (( $(scanned) > paused + 5 )) && break; sleep 0.1; done
(( $(scanned) > paused + 5 )) || fail "No did not resume the walk"
"$handset" key F1
expect "停止查杀病毒吗？"
"$handset" tap Yes
expect "本次共扫描文件" "[退出]"
"$handset" key F1
expect_off "本次共扫描文件"
"$handset" settings card= >/dev/null

# A stop during a long card scan cuts the scan short, and the trace shows the stop: a
# service thread that does not end is ended with the device, before its last line. The
# soft key's label is the one the closed scan left. (Another folder: the shell looks at the
# card setting from time to time and would not see the same card taken out and put back.)
stop_device() {
  local errors
  errors=$("$handset" stop 2>&1 >/dev/null) || fail "handset stop failed: $errors"
  [[ -z $errors ]] || fail "$1: $errors"
}
cp -al "$work/slow" "$work/slow2"
before=$(scanned)
"$handset" settings card="$work/slow2" >/dev/null
expect "\\Storage Card\\f" "[停止扫描]"
stop_device "stopping during a card scan"
(( $(scanned) - before < 50000 )) || fail "the stop did not cut the card scan short"
"$handset" ps 2>/dev/null | grep -q services.exe && fail "the service host still runs"
stop_trace=$'KivSVC.Deinit() be Called\r\nSvcer.DeInit() be Called, SvcThread Quit\xA3\xA1\r'
[[ $(tail -n 2 "$trace") == "$stop_trace" ]] || fail "stop trace: $(tail -n 4 "$trace" | cat -A)"

# "RealTimeMon" 0: no dialog, tray icon or monitor, and the stop cannot deregister it.
reg 'HKCU\SOFTWARE\Tarvel' RealTimeMon --dword 0
: >"$trace"
HANDSET_CLOCK_SPEEDUP=20 "$handset" boot >/dev/null
expect_line 'MS_SIPBUTTON' "$trace"
cp "$work/eicar.com" "$store/My Documents/unmonitored.com"
"$handset" stop
# The whole trace shows that neither the dialog and its tray icon were made nor the store's
# changes asked for, so no change could reach the service.
expected=$'KivSVC.Init() be Called\r\ncreate Svcthread\r\nenter Svcthread!\r\nFindwindows MS_SIPBUTTON be Founded\r\nKivSVC.Deinit() be Called\r\nFsChangeDeRegister fail!\r\nSvcer.DeInit() be Called, SvcThread Quit\xA3\xA1\r'
[[ $(cat "$trace") == "$expected" ]] || fail "trace without the monitor: $(cat -A "$trace")"
[[ -e "$store/My Documents/unmonitored.com" ]] || fail "a file was scanned without the monitor"

# Without "InstallDir" the trace is looked for under its bare name, nothing is scanned and a
# program start from the tray menu shows nothing at all.
"$handset" reg del 'HKCU\SOFTWARE\Tarvel' InstallDir >/dev/null
reg 'HKCU\SOFTWARE\Tarvel' RealTimeMon --dword 1
HANDSET_CLOCK_SPEEDUP=20 "$handset" boot >/dev/null
expect "(tray 5000)"
grep -q "KivSVC.Init() be Called" "$store/KivSvc.log" || fail "no trace under the bare name"
# Each tap on the tray icon reaches the service after what came before it, so once the menu
# shows, the file's change and then the menu's choice have been handled.
"$handset" push "$work/eicar.com" '\My Documents\'
"$handset" tap tray:5000
expect "-- menu --" "启动Tarvel杀毒"
refuse "-- notification:"
[[ -e "$store/My Documents/eicar.com" ]] || fail "a file was scanned without \"InstallDir\""
"$handset" tap 启动Tarvel杀毒
"$handset" tap tray:5000
expect "-- menu --" "启动Tarvel杀毒"
refuse "失败" "== Tarvel杀毒 =="
"$handset" ps | grep -q KivCE.exe && fail "the tray menu started the scanner without \"InstallDir\""

# A stop while the tray menu is open (it still is) ends it, with the stop's trace.
stop_device "stopping with the tray menu open"
[[ $(tail -n 2 "$store/KivSvc.log") == "$stop_trace" ]] || fail "stop trace: $(tail -n 4 "$store/KivSvc.log" | cat -A)"
echo "service scenario passed"

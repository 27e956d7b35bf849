#!/usr/bin/env bash
# A test program under a booted shell, driven by `handset key` and `handset tap` and read
# by `handset screen`: menus, a modal dialog, message boxes, a second start.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"

"$handset" create >/dev/null
"$handset" push "$bin/scenario/ScreenTest.exe" '\Program Files\ScreenTest\ScreenTest.exe'
boot=$("$handset" boot)
[[ $boot == screen:\ http://127.0.0.1:*/screen\?token=* ]] || fail "boot printed: $boot"
[[ $(stat -c %a "$HANDSET_DEVICE") == 700 ]] || fail "the device folder is not private"
[[ $(stat -c %a "$HANDSET_DEVICE/run") == 700 ]] || fail "the run folder is not private"
[[ $(stat -c %a "$HANDSET_DEVICE/run/shell.sock") == 600 ]] || fail "the shell's socket is not private"
# A second boot finds the running shell and starts nothing.
[[ $("$handset" boot) == "$boot" ]] || fail "second boot"

"$handset" run '\Program Files\ScreenTest\ScreenTest.exe' >/dev/null
expect "== 屏幕测试 == (tray 5000)" "病毒扫描 | 1" "来电防火墙 | 2" "-- [菜单] [确认] --"

# The tray icon's tap reaches its owner, which opens its menu at the input-panel button.
"$handset" tap tray:5000
expect "-- menu --" "1 实时扫描 (checked)" "2 插卡扫描"
"$handset" key 1
expect "实时扫描 关"
refuse "-- menu --"

# The soft key's popup; item 1 opens the modal dialog with the number field focused.
"$handset" key F1
expect "-- menu --" "1 设置" "2 关于" "3 通知" "4 退出"
"$handset" key 1
expect "== 设置 ==" "号码：" "-- [确定] [取消] --"
"$handset" key 4 2 x 2>/dev/null && fail "an unknown key name was taken"
"$handset" key 4 2 down right
expect "  [42] (123)" "> < 照常应答 >"
# Back erases in the field (the dialog took the Back key over) and leaves the dialog open.
"$handset" key up back 7
expect "[47]"
# Typed text goes to the focused field, which takes digits only.
"$handset" type "1x"
expect "[471]"
"$handset" key F1
expect "== 屏幕测试 ==" "号码 471"
# The list has the focus now: there is no field to type into, and the command says so.
"$handset" type "5" 2>/dev/null && fail "text was typed with no field focused"

# A question on the right soft key, answered by a tap on its button.
"$handset" key F2
expect "(question) 是否继续？" "-- [Yes] [No] --"
"$handset" tap Yes
expect "已确认" "-- [菜单] [确认] --"

# A tap on a row activates it; the action key closes the box it opens.
"$handset" tap 来电防火墙
expect "(information) 来电防火墙" "-- [OK] --"
"$handset" key action
expect "== 屏幕测试 ==" "> 来电防火墙 | 2"
"$handset" tap "no such text" 2>/dev/null && fail "a tap on nothing reported success"

# A notification bubble: its "cmd:10" button sends command 10 to the sink and closes it.
"$handset" key F1 3
expect "-- notification: 屏幕测试 --" "[确定]"
"$handset" tap 确定
expect "通知已确认"
refuse "-- notification"

# A file created in the store reaches the subscribed window as a file-change record.
printf 'x' > "$HANDSET_DEVICE/store/My Documents/new.txt"
expect "新文件 \\My Documents\\new.txt"

# Another program comes in front; a second start of the first finds its window through
# the shell, brings it back to the front and ends.
"$handset" run '\Program Files\ScreenTest\ScreenTest.exe' other >/dev/null
expect "== 另一个窗口 =="
"$handset" run --wait '\Program Files\ScreenTest\ScreenTest.exe' >/dev/null || fail "second start"
expect "== 屏幕测试 =="
count=$("$handset" ps | grep -c ScreenTest.exe || true)
[[ $count == 2 ]] || fail "$count copies run"
# Back sends the program's window behind the other one.
"$handset" key back
expect "== 另一个窗口 =="
"$handset" key F1 4
expect "== 屏幕测试 =="

# Menu item 4 ends the program; the screen is empty again.
"$handset" key F1 4
for _ in $(seq 1 100); do
  "$handset" ps | grep -q ScreenTest.exe || break
  sleep 0.1
done
"$handset" ps | grep -q ScreenTest.exe && fail "the program did not end"
refuse "屏幕测试"
"$handset" stop
[[ ! -e $HANDSET_DEVICE/run/shell.sock ]] || fail "the socket outlived the shell"
"$handset" screen 2>/dev/null && fail "screen answered without a shell"
echo "screen scenario passed"

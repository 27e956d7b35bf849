#!/usr/bin/env bash
# The scanner under a booted shell, as a person uses it through the keypad: two samples
# planted in the store, a scan chosen from the virus-scan screen, the detections newest
# first, the summary, the log viewer, deletion under "KillType" 1, the folder chooser
# limiting a scan, a second start, the update notice and the help page in the browser.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"
# The line number of the first screen line holding the text.
line_of() { "$handset" screen | grep -n -F -- "$1" | head -1 | cut -d: -f1; }

"$handset" create >/dev/null
# shellcheck source=scanner-install.sh
source "$(dirname "$0")/scanner-install.sh"
# No language file: every text is the built-in one.
plant() {
  "$handset" push "$work/eicar.com" '\My Documents\eicar.com'
  "$handset" push "$work/sample2.txt" '\Temp\sample2.txt'
}
plant
"$handset" reg set 'HKEY_CURRENT_USER\Software\Tarvel\KivCE' KillType --dword 1 >/dev/null

"$handset" boot >/dev/null
"$handset" run "${product}KivCE.exe" >/dev/null
expect "== Tarvel杀毒 ==" "1 病毒扫描" "6 关于" "-- [菜单] [帮助] --"

# Key 1 opens the virus-scan screen, its key 1 the scan window.
"$handset" key 1
expect "== 病毒扫描 ==" "1 扫描" "2 选择查杀对象" "3 设置" "-- [菜单] [返回] --"
"$handset" key 1
expect "本次共扫描文件" "发现病毒 2 个。" "-- [完成] --"
expect "Tarvel.Test.Sample | \\Temp\\sample2.txt | 删除成功" "EICAR.Test.File | \\My Documents\\eicar.com | 删除成功"
newer=$(line_of "Tarvel.Test.Sample")
older=$(line_of "EICAR.Test.File")
(( newer < older )) || fail "the newest detection is not first"
"$handset" ls '\My Documents' | grep -q eicar.com && fail "KillType 1 left the test file"
"$handset" ls '\Temp' | grep -q sample2.txt && fail "KillType 1 left the second sample"

# Done closes the finished scan; Back leaves the virus-scan screen; the menu opens the log.
"$handset" key F1
expect "== 病毒扫描 ==" "1 扫描"
"$handset" key F2
expect "== Tarvel杀毒 ==" "1 病毒扫描"
"$handset" key F1
expect "-- menu --" "查看日志"
"$handset" tap 查看日志
expect "== 日志 ==" "| 手动扫描" "| EICAR.Test.File,\\My Documents\\eicar.com,删除成功" \
  "| Tarvel.Test.Sample,\\Temp\\sample2.txt,删除成功" "| 本次共扫描文件" "-- [完成] [清除] --"
(( $(line_of "| 本次共扫描文件") < $(line_of "| 手动扫描") )) || fail "the log is not newest first"
"$handset" key down action
expect "日期：" "事件：" "本次共扫描文件" "-- [确定] --"
"$handset" key F1
expect "== 日志 ==" "-- [完成] [清除] --"
"$handset" key F1
expect "== Tarvel杀毒 =="

# The folder chooser: everything unchecked but one sample; the scan finds only that one.
plant
"$handset" key 1
expect "== 病毒扫描 =="
"$handset" key 2
expect "== 选择查杀对象 ==" "-- [选择] [完成] --"
"$handset" key F1  # the selected root: off with everything below it
"$handset" tap Temp
"$handset" key right down F1
"$handset" key F2
expect "== 病毒扫描 =="
"$handset" key 1
expect "本次共扫描文件" "发现病毒 1 个。" "Tarvel.Test.Sample | \\Temp\\sample2.txt | 删除成功"
refuse "EICAR.Test.File"
"$handset" ls '\My Documents' | grep -q eicar.com || fail "an unchecked folder was scanned"
"$handset" key F1 F2
expect "== Tarvel杀毒 =="

# A second start only brings the running scanner to the front.
"$handset" run --wait "${product}KivCE.exe" >/dev/null || fail "second start"
count=$("$handset" ps | grep -c 'KivCE.exe' || true)
[[ $count == 1 ]] || fail "$count scanners run"

# Help opens the help page in the handset's browser.
"$handset" key F2
expect "-- menu --" "帮助主题"
"$handset" tap 帮助主题
expect "== Tarvel杀毒 帮助 ==" "病毒扫描"
"$handset" key F1
expect "== Tarvel杀毒 =="

# Exit ends the program; started by the update applier it says so before anything else,
# and only for the exact "-UGOK".
"$handset" key F1
expect "-- menu --" "8 退出"
"$handset" key 8
for _ in $(seq 1 100); do
  "$handset" ps | grep -q KivCE.exe || break
  sleep 0.1
done
"$handset" ps | grep -q KivCE.exe && fail "the scanner did not end"
"$handset" run "${product}KivCE.exe" -ugok >/dev/null
expect "== Tarvel杀毒 ==" "1 病毒扫描"
refuse "成功更新"
"$handset" key F1
expect "-- menu --" "8 退出"
"$handset" tap 退出 || fail "a tap on Exit reported that nothing acted"
for _ in $(seq 1 100); do
  "$handset" ps | grep -q KivCE.exe || break
  sleep 0.1
done
"$handset" run "${product}KivCE.exe" -UGOK >/dev/null
expect "(information) 您安装的Tarvel杀毒软件已经成功更新!" "-- [OK] --"
refuse "1 病毒扫描"
"$handset" key F1
expect "== Tarvel杀毒 ==" "1 病毒扫描"

# Signature files that do not load: the scan window says so, and Done just closes it.
head -c 40 "$work/db/TarvelDb.dat" >"$work/damaged.dat"
"$handset" push "$work/damaged.dat" "${product}TarvelDb.dat"
plant
"$handset" key 1
expect "== 病毒扫描 ==" "1 扫描"
"$handset" key 1
expect "病毒库文件无法加载，未能扫描。" "扫描文件数：" "-- [完成] --"
refuse "本次共扫描文件"
"$handset" ls '\My Documents' | grep -q eicar.com || fail "a scan ran without its signatures"
"$handset" key F1
expect "== 病毒扫描 ==" "1 扫描"
refuse "停止病毒扫描？"
echo "scanner scenario passed"

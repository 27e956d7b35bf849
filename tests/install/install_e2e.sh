#!/usr/bin/env bash
# The suite's package installed as a person installs it, after an installation killed
# partway has been rolled back by a boot: on a fresh device "InstallDir" is
# recorded and after boot the service raises a bubble for an infected file and SmsTrap
# moves a listed sender's message into "Tarvel Spam"; installed again over the running
# suite, the old programs end first and the new ones start; removed, the service stops, the
# spam folder's messages are in "Deleted Items", the installation folder goes with a
# read-only file in it, and key.klt and the settings under "Software\Tarvel" stay.
set -euo pipefail
bin=$1
package=$2
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"
store=$HANDSET_DEVICE/store
product='\Program Files\Tarvel\Sentrix\'
name='Tarvel Sentrix'

"$handset" create >/dev/null
# An installation killed partway (as it is about to make its 40th change) leaves nothing
# of it: the next boot rolls it back before anything starts.
code=0
# (In a subshell, which says "Killed" into the void.)
(HANDSET_KILL_AT=installer-change:40 "$handset" install "$package" >/dev/null 2>&1; exit $?) 2>/dev/null || code=$?
(( code == 137 )) || fail "the install was not killed at its 40th change (exit $code)"
[[ -f "$store/Windows/AppMgr/$name.journal" ]] || fail "the killed install left no journal"
out=$("$handset" boot) || fail "boot after the killed install: $out"
[[ $out == *"rolled back: the interrupted installation of $name"* ]] || fail "boot rolled nothing back: $out"
"$handset" stop >/dev/null
left=$(find "$store" -name '.~*' -o -name '*.journal' -o -path '*Tarvel*')
[[ -z $left ]] || fail "the killed install left: $left"
"$handset" uninstall "$name" >/dev/null 2>&1 && fail "the killed install is recorded as installed"

out=$("$handset" install "$package") || fail "install: $out"
[[ $(tail -1 <<<"$out") == "installed: $name" ]] || fail "the install's last line: $(tail -1 <<<"$out")"
[[ $out == *"Install_Init: continue"* && $out == *"Install_Exit: failed folders 0, files 0, registry keys 0, registry values 0, shortcuts 0: done"* ]] ||
  fail "install steps: $out"
[[ $("$handset" reg get 'HKCU\Software\Tarvel' InstallDir) == *'\Program Files\Tarvel'* ]] || fail "no InstallDir"
for option in RealTimeMon RealTimeScanOption CardScanOption; do
  [[ $("$handset" reg get 'HKCU\Software\Tarvel' $option) == *1* ]] || fail "$option is not 1"
done
# The scanner's defaults, before the scanner has ever run.
scanner_setting() { "$handset" reg get 'HKCU\Software\Tarvel\KivCE' "$1" | awk '{ print $NF }'; }
for default in FileType=0 KillType=0 LogSize=50; do
  [[ $(scanner_setting "${default%=*}") == "${default#*=}" ]] || fail "${default%=*} is $(scanner_setting "${default%=*}"), not ${default#*=}"
done
[[ -f "$store/Windows/SmsTrap.dll" && -f "$store/Program Files/Tarvel/Sentrix/KivSVC.dll" ]] || fail "files missing"
for shortcut in 'Tarvel Antivirus' 'Call Firewall' 'SMS Firewall' 'Upgrade' 'Task Manager'; do
  [[ -f "$store/Windows/Start Menu/Programs/$shortcut.lnk" ]] || fail "no shortcut '$shortcut'"
done
# The version this package installs and the date it was made, for the about box.
product_value() { "$handset" reg get 'HKCU\Software\Tarvel' "$1" | awk '{ print $NF }'; }
[[ $(product_value Version) == 1.8 ]] || fail "Version is $(product_value Version), not 1.8"
made=$(python3 -c 'import json, sys
print(next(r["sz"] for r in json.load(open(sys.argv[1]))["registry"] if r["value"] == "UpdateTime"))' "$package/package.json")
[[ $made =~ ^20[0-9][0-9]-[0-9]{1,2}-[0-9]{1,2}$ && $(product_value UpdateTime) == "$made" ]] ||
  fail "UpdateTime is $(product_value UpdateTime), not the package's date $made"

# A listed sender for SmsTrap; the list lies outside the installation folder.
printf 'name,number\nSpammer,+8613900000001\n' >"$work/list.csv"
env -u HANDSET_DEVICE "$bin/kvlist" import "$work/list.csv" "$work/key.klt" >/dev/null
"$handset" push "$work/key.klt" '\Storage\windows\'
"$handset" reg set 'HKCU\Software\Tarvel\SmsWarden' Act --dword 0 >/dev/null

# The service waits for the task bar in steps of 5 s: the clock runs 20 times faster here.
HANDSET_CLOCK_SPEEDUP=20 "$handset" boot >/dev/null
[[ $("$handset" services) == "KivSVC KVS0: ${product}KivSVC.dll" ]] || fail "services: $("$handset" services)"
expect "(tray 5000)"
eicar='X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*'
printf '%s' "$eicar" >"$work/eicar.com"
"$handset" push "$work/eicar.com" '\My Documents\'
# The monitor acts on its find from the package's defaults: the file is cleaned.
expect "-- notification:" "File: \\My Documents\\eicar.com" "Virus: EICAR.Test.File" "Result: Cleaned"
"$handset" tap OK
[[ -e "$store/My Documents/eicar.com" ]] && fail "the infected file is still there"
# The package's hash signatures: a sample known only by its MD5 is found as well.
"$handset" push "$(dirname "$package")/samples/sample3.txt" '\My Documents\'
expect "-- notification:" "File: \\My Documents\\sample3.txt" "Virus: Tarvel.Test.Md5" "Result: Cleaned"
"$handset" tap OK
[[ -e "$store/My Documents/sample3.txt" ]] && fail "the file known by its hash is still there"
[[ $("$handset" sms -- 13900000001 hello) == "Tarvel Spam" ]] || fail "the listed sender's message is not in Tarvel Spam"
[[ $("$handset" sms -- 13800000000 hi) == "inbox" ]] || fail "an unlisted sender's message left the inbox"

# Again over the running suite: the scanner ends first, the new one starts; the user's
# scanner settings stay.
"$handset" reg set 'HKCU\Software\Tarvel\KivCE' KillType --dword 2 >/dev/null
# As an update to 1.9 leaves them: the installation writes its own version again.
"$handset" reg set 'HKCU\Software\Tarvel' Version --sz 1.9 >/dev/null
"$handset" reg set 'HKCU\Software\Tarvel' UpdateTime --sz 2026-12-31 >/dev/null
"$handset" run "${product}KivCE.exe" >/dev/null
expect "== Tarvel Antivirus ==" "Virus scan"
(( $(instances KivCE.exe) == 1 )) || fail "the scanner does not run"
# The help page is the installed language's, English first.
"$handset" key F2
expect "-- menu --" "Help topics"
"$handset" tap 'Help topics'
expect "== Tarvel Antivirus Help ==" "Main screen"
"$handset" key F1
expect "== Tarvel Antivirus =="
out=$("$handset" install "$package") || fail "install again: $out"
[[ $out == *"(over an earlier installation)"* && $(tail -1 <<<"$out") == "installed: $name" ]] || fail "install again: $out"
expect_ended KivCE.exe "the old scanner still runs" 30
"$handset" run "${product}KivCE.exe" >/dev/null
expect "== Tarvel Antivirus ==" "Virus scan"
[[ $("$handset" services) == *KivSVC* ]] || fail "the service went with the new installation"
[[ $(scanner_setting KillType) == 2 ]] || fail "the new installation set KillType to $(scanner_setting KillType)"
[[ $(product_value Version) == 1.8 && $(product_value UpdateTime) != 2026-12-31 ]] ||
  fail "the new installation left Version $(product_value Version), UpdateTime $(product_value UpdateTime)"

# Removal: a read-only file in the installation folder goes with it.
printf 'left by the user' >"$store/Program Files/Tarvel/Sentrix/notes.txt"
chmod a-w "$store/Program Files/Tarvel/Sentrix/notes.txt"
out=$("$handset" uninstall "$name") || fail "uninstall: $out"
[[ $(tail -1 <<<"$out") == "uninstalled: $name" ]] || fail "the removal's last line: $out"
[[ $("$handset" services) != *KivSVC* ]] || fail "the service still runs: $("$handset" services)"
(( $(instances KivCE.exe) == 0 )) || fail "the scanner still runs"
[[ -e "$store/Program Files/Tarvel" ]] && fail "the installation folder is still there: $(find "$store/Program Files/Tarvel")"
[[ -e "$store/Windows/SmsTrap.dll" || -e "$store/Windows/Start Menu/Programs/Tarvel Antivirus.lnk" ]] && fail "files left behind"
"$handset" messages 'Tarvel Spam' >/dev/null 2>&1 && fail "the spam folder is still there"
[[ $("$handset" messages 'Deleted Items') == *$'13900000001\thello'* ]] || fail "the spam is not in Deleted Items"
[[ -f "$store/Storage/windows/key.klt" ]] || fail "key.klt went"
[[ $("$handset" reg get 'HKCU\Software\Tarvel' RealTimeMon) == *1* ]] || fail "the settings went"
[[ $(scanner_setting KillType) == 2 && $(scanner_setting LogSize) == 50 ]] || fail "the scanner's settings went"
[[ $("$handset" reg get 'HKCU\Software\Tarvel' InstallDir) == *Tarvel* ]] || fail "InstallDir went"
"$handset" reg get 'HKLM\Services\KivSVC' Dll >/dev/null 2>&1 && fail "the service is still registered"
echo "install scenario passed"

#!/usr/bin/env bash
# Call blocking as a person sets it up through the screen: entries added in CallWarden
# (an exact number and a wildcard) and the editor's refusals, the calls that are dropped
# and the ones that ring, the settings dialog letting everyone through, an entry deleted
# and edited that is in force at the next call, a contact picked into the list, the history
# of blocked calls read from the event log (a caller unblocked from it, "Block calls without
# a number" switched on and off, the history cleared while the log keeps everything), and a
# second start.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"
reg() { "$handset" reg set "$@" >/dev/null; }
call() {
  local out
  out=$("$handset" call "$@") || fail "handset call $* failed"
  echo "${out%% *}"
}
dropped() { [[ $(call -- "$1") == dropped ]] || fail "$1 was not dropped"; }
rings() { [[ $(call --ring-seconds 1 -- "$1") == rang ]] || fail "$1 was dropped"; }
# Waits (up to 10 s) until the handset's event log holds N blocked calls: the service
# writes each one after its drop, which `handset call` reports at once.
await_blocked() {
  local n=0
  for _ in $(seq 1 100); do
    n=$(logged_events 2>/dev/null | grep -c '^Call blocked: ' || true)
    ((n >= $1)) && return 0
    sleep 0.1
  done
  fail "the event log holds $n blocked calls, not $1"
}
# Adds an entry through the New key and the entry dialog.
add_entry() {
  "$handset" key F1
  expect "== Add ==" "Name:" "Number:" "-- [OK] [Cancel] --"
  "$handset" type "$1"
  "$handset" key down
  "$handset" type "$2"
  "$handset" key F1
}

product='\Program Files\Tarvel\Sentrix\'
"$handset" create >/dev/null
for file in "$bin/KivSVC.dll" "$bin/KvLog.dll" "$bin/CallWarden.exe" "$bin/muilng.dat" "$bin/callwarden105.png" \
  "$bin/callwarden109.png" "$bin/callwarden110.png"; do
  "$handset" push "$file" "$product"
done
# shellcheck source=../service-register.sh
source "$(dirname "$0")/../service-register.sh"
reg 'HKCU\SOFTWARE\Tarvel' RealTimeMon --dword 0
# The installer's key, without "Settings" yet.
reg 'HKCU\SOFTWARE\Tarvel\CallWarden' iMaxCount --dword 6
"$handset" contacts add Lei Li --mobile 13900000009 --home 01066660000
"$handset" contacts add '' Wang --mobile 13900000009
"$handset" contacts add '' '' --mobile 13911111111
HANDSET_CLOCK_SPEEDUP=20 "$handset" boot >/dev/null
wait_for_service

# Without its language file the program says so and ends.
"$handset" push "$bin/CallWarden.exe" '\Temp\'
"$handset" run '\Temp\CallWarden.exe' >/dev/null
expect "== CallWarden ==" "LoadLanguageCgf fail!" "-- [OK] --"
"$handset" key F1
expect_ended CallWarden.exe "the program without its language file still runs"

"$handset" run "${product}CallWarden.exe" >/dev/null
expect "== Call Firewall ==" "Name | Number" "-- [New] [Menu] --"
# The empty list shows the background picture below its header.
"$handset" screen --json | grep -q '"picture":"callwarden1[01][09].png"' || fail "the empty list shows no background"
add_entry Zhang 13700000001
expect "== Call Firewall ==" "Zhang 13700000001"
add_entry Beijing '0108*'
expect "== Call Firewall ==" "Beijing 0108*"
# The editor's refusals leave the dialog open.
add_entry Short '1*'
expect "(information) A number range must end with the character '*', with 2 to 6 digits before the '*'." "-- [OK] --"
"$handset" key F1
expect "== Add ==" "[Short]" "[1*] (123)"
"$handset" key F2
add_entry Again 13700000001
expect "(information) This number is already in the list!"
"$handset" key F1
"$handset" key F2
expect "== Call Firewall =="
refuse "Short" "Again"

dropped +8613700000001
dropped 01081234567
rings 13800000000

# Settings: absent shows "Reject the call" and OK writes 0; "Answer as usual" lets everyone
# through; back to "Reject the call".
"$handset" key F2
expect "-- menu --" "Add" "Import" "Delete" "Edit" "Settings"
"$handset" tap Settings
expect "== Settings ==" "When a listed number calls:" "< Reject the call >" "-- [OK] [Cancel] --"
"$handset" key F1
expect "== Call Firewall =="
settings=$("$handset" reg get 'HKCU\SOFTWARE\Tarvel\CallWarden' Settings) || fail "OK wrote no Settings"
[[ $settings == *0* && $settings != *1* ]] || fail "Settings is $settings, not 0"
"$handset" key F2
"$handset" tap Settings
expect "== Settings ==" "< Reject the call >"
"$handset" key right
expect "< Answer as usual >"
"$handset" key F1
expect "== Call Firewall =="
[[ $("$handset" reg get 'HKCU\SOFTWARE\Tarvel\CallWarden' Settings) == *1* ]] || fail "Settings is not 1"
rings +8613700000001
rings 01081234567
"$handset" key F2
"$handset" tap Settings
expect "< Answer as usual >"
"$handset" key left F1
expect "== Call Firewall =="
dropped +8613700000001

# Deleting and editing are in force for the next call, with nothing restarted.
"$handset" tap Beijing
"$handset" key F2
"$handset" tap Delete
expect "== Call Firewall ==" "Zhang 13700000001"
refuse "Beijing"
rings 01081234567
"$handset" tap Zhang
"$handset" key F2
"$handset" tap Edit
expect "== Edit ==" "[Zhang]" "[13700000001] (123)"
"$handset" key down
for _ in $(seq 1 11); do "$handset" key back; done
"$handset" type 13800000000
"$handset" key F1
expect "== Call Firewall ==" "Zhang 13800000000"
dropped 13800000000
rings +8613700000001

# A contact's numbers picked into the list: mobile and home ticked, the second contact's
# equal number skipped.
"$handset" key F2
"$handset" tap Import
expect "== Choose phone types ==" "Phone" "[x] Mobile" "[ ] Home" "-- [Tools] [Next] --"
"$handset" tap Home
expect "[x] Home"
"$handset" key F2
expect "== Choose phone numbers ==" "[ ] Lei Li | 13900000009" "[ ] Lei Li | 01066660000" "[ ] Wang | 13900000009" \
  "[ ] unnamed | 13911111111"
"$handset" key F1
expect "-- menu --" "Select all" "Invert" "Back" "Cancel"
"$handset" tap "Select all"
expect "[x] Lei Li | 13900000009" "[x] Wang | 13900000009"
"$handset" key F2
expect "== Call Firewall ==" "Lei Li 13900000009" "Lei Li 01066660000" "unnamed 13911111111"
refuse "Wang"
dropped 13900000009
dropped +861066660000

# The history: every blocked call, newest first, with its number and the entry's name.
history() {
  "$handset" key F2
  "$handset" tap History
  expect "== History ==" "Time | Number | Name" "-- [Done] [Menu] --"
}
rows() { "$handset" screen | grep -F ' | ' | tail -n +2 | cut -d'|' -f2,3 | tr -d ' ' | tr '\n' ' '; }
await_blocked 6
history
[[ $(rows) == '+861066660000|LeiLi 13900000009|LeiLi 13800000000|Zhang +8613700000001|Zhang 01081234567|Beijing +8613700000001|Zhang ' ]] ||
  fail "the history's rows are $(rows)"
# Unblocked after a question: the entry that blocked the number leaves the list.
"$handset" key F2
expect "-- menu --" "Unblock" "Clear"
"$handset" tap Unblock
expect "(question) Remove Lei Li (01066660000) from the block list?" "-- [Yes] [No] --"
"$handset" tap Yes
expect "== History =="
"$handset" key F1
expect "== Call Firewall ==" "Lei Li 13900000009"
refuse "01066660000"
rings +861066660000
# A caller whose entry has gone meanwhile: the history says so and changes nothing.
history
"$handset" tap 01081234567
"$handset" key F2
"$handset" tap Unblock
expect "(information) This caller is no longer blocked." "-- [OK] --"
"$handset" key F1
"$handset" key F1
# Calls without a number: rung through until the settings' check box is ticked, then dropped
# and in the history as "(no number)"; unblocked from there, they ring again.
[[ $(call --ring-seconds 1 --hidden -- 13800000000) == rang ]] || fail "a hidden caller was dropped"
"$handset" key F2
"$handset" tap Settings
expect "== Settings ==" "[ ] Block calls without a number"
"$handset" key down action
expect "[x] Block calls without a number"
"$handset" key F1
expect "== Call Firewall =="
[[ $("$handset" reg get 'HKCU\SOFTWARE\Tarvel\CallWarden' BlockHidden) == *1* ]] || fail "BlockHidden is not 1"
[[ $(call --hidden -- 13800000000) == dropped ]] || fail "a hidden caller rang through"
await_blocked 7
history
[[ $(rows) == '(nonumber)|'* ]] || fail "the history's rows are $(rows)"
"$handset" key F2
"$handset" tap Unblock
expect "(question) Stop blocking calls without a number?"
"$handset" tap Yes
expect "== History =="
[[ $("$handset" reg get 'HKCU\SOFTWARE\Tarvel\CallWarden' BlockHidden) == *0* ]] || fail "BlockHidden is not 0"
[[ $(call --ring-seconds 1 --hidden -- 13800000000) == rang ]] || fail "an unblocked hidden caller was dropped"
# Clear empties the history, also when it opens again; the log keeps every call, and a call
# blocked afterwards shows.
"$handset" key F2
"$handset" tap Clear
refuse "Zhang" "Lei Li"
"$handset" key F1
dropped 13800000000
await_blocked 8
history
[[ $(rows) == '13800000000|Zhang ' ]] || fail "after Clear the history's rows are $(rows)"
"$handset" key F1
[[ $(logged_events | grep -c '^Call blocked: ') == 8 ]] || fail "the event log holds $(logged_events)"

# A second start brings the running window to the front.
"$handset" run --wait "${product}CallWarden.exe" >/dev/null || fail "the second start failed"
count=$("$handset" ps | grep -c 'CallWarden.exe' || true)
[[ $count == 1 ]] || fail "$count call firewalls run"
expect "== Call Firewall =="
# A read-only list loads its entries at the next start and in the service; a change is not
# saved over it, and each failed save is said: the file stays as it was.
pid=$(pid_of CallWarden.exe)
"$handset" kill "$pid" >/dev/null
expect_ended CallWarden.exe "the killed call firewall still runs"
list="$HANDSET_DEVICE/store/Storage/windows/Kvcfw.lst"
cp "$list" "$work/list.before"
chmod a-w "$list"
"$handset" run "${product}CallWarden.exe" >/dev/null
expect "== Call Firewall ==" "Zhang 13800000000" "unnamed 13911111111"
add_entry Wu 13600000006
expect "(information) The block list could not be saved!" "-- [OK] --"
"$handset" key F1
expect "== Call Firewall ==" "Wu 13600000006"
"$handset" tap unnamed
"$handset" key F2
"$handset" tap Edit
expect "== Edit ==" "[unnamed]"
"$handset" key down
"$handset" key back
"$handset" type 2
"$handset" key F1
expect "(information) The block list could not be saved!"
"$handset" key F1
expect "== Call Firewall ==" "unnamed 13911111111"
refuse "13911111112"
"$handset" tap Zhang
"$handset" key F2
"$handset" tap Delete
expect "(information) The block list could not be saved!"
"$handset" key F1
expect "== Call Firewall ==" "Zhang 13800000000"
cmp -s "$list" "$work/list.before" || fail "the read-only list was changed"
dropped 13800000000
rings 13600000006
chmod u+w "$list"

# A text that nothing shows is named in tap's error line without its control characters.
err=$("$handset" tap $'Nothing\e[2J\a' 2>&1) && fail "a tap on nothing succeeded"
[[ $err == *'Nothing\x1b[2J\x07'* && $err != *$'\e'* && $err != *$'\a'* ]] || fail "tap's error line: $err"

# The menu's last item is Exit, a text of its own (the entry editor's Cancel is another),
# and it ends the program.
"$handset" key F2
expect "-- menu --" "Settings" "Exit"
menu=$("$handset" screen)
[[ $menu != *Cancel* ]] || fail "the main menu reads Cancel: $menu"
"$handset" tap Exit
expect_ended CallWarden.exe "Exit did not end the call firewall"

echo "call firewall scenario passed"

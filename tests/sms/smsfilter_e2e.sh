#!/usr/bin/env bash
# SMS filtering as a person sets it up: SmsTrap registered, SmsWarden's first start making
# the spam folder and the settings, a sender added in SmsWarden, messages moved to the spam
# folder, deleted or delivered as the settings say, the list changed and in force for the
# next message, bad senders and a damaged list leaving the message in the inbox, a contact
# picked into the list, the history of filtered messages read from the event log (an entry
# unblocked from it, the history cleared while the log keeps everything), and a second start.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"
sms() {
  local out
  out=$("$handset" sms -- "$1" "$2") || fail "handset sms -- $1 $2 failed"
  echo "$out"
}
ends() { [[ $(sms "$1" "$2") == "$3" ]] || fail "a message from $1 did not end in $3"; }
settings() {
  "$handset" key F2
  expect "-- menu --" "New" "Import" "Delete" "Edit" "Settings"
  "$handset" tap Settings
  expect "== Settings ==" "When junk messages are found:"
}

product='\Program Files\Tarvel\Sentrix\'
"$handset" create >/dev/null
"$handset" push "$bin/SmsTrap.dll" '\Windows\'
for file in "$bin/SmsWarden.exe" "$bin/KvLog.dll" "$bin/muilng.dat" "$bin/smswarden104.png" \
  "$bin/smswarden112.png" "$bin/smswarden114.png"; do
  "$handset" push "$file" "$product"
done
"$handset" regsvr '\Windows\SmsTrap.dll' >/dev/null || fail "SmsTrap.dll did not register"
# The product folder, where the rule client finds the event log.
"$handset" reg set 'HKCU\SOFTWARE\Tarvel' InstallDir --sz '\Program Files\Tarvel' >/dev/null
[[ $("$handset" reg get 'HKLM\Software\Microsoft\Inbox\Svc\SMS\Rules' '{7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}') == *1* ]] ||
  fail "the rule is not registered"
"$handset" contacts add Lei Li --mobile 13500000005 --home 01066660000
"$handset" boot >/dev/null

# Before SmsWarden's first start there is no spam folder; an unlisted world reaches the inbox.
"$handset" messages 'Tarvel Spam' >/dev/null 2>&1 && fail "a spam folder before SmsWarden ran"
ends 13900000001 before inbox
"$handset" run "${product}SmsWarden.exe" >/dev/null
expect "== SMS Firewall ==" "Name | Phone number" "-- [New] [Menu] --"
"$handset" messages 'Inbox\Tarvel Spam' >/dev/null || fail "no spam folder after the first start"
[[ $("$handset" reg get 'HKCU\Software\Tarvel\SmsWarden' Act) == *0* ]] || fail "Act is not 0 after the first start"

# The entry dialog: a refusal, then the sender added.
"$handset" key F1
expect "== Add ==" "Name:" "Number:" "-- [OK] [Cancel] --"
"$handset" key down
"$handset" type +8613900000001
"$handset" key F1
expect "(information) Name and number must be entered!"
"$handset" key F1
"$handset" key up
"$handset" type Spammer
"$handset" key F1
expect "== SMS Firewall ==" "Spammer +8613900000001"
settings
expect "< Send to Spam folder >"
"$handset" key F1

ends 13900000001 hello 'Tarvel Spam'
ends 13800000000 hi inbox
[[ $("$handset" messages 'Tarvel Spam') == $'13900000001\thello' ]] || fail "the spam folder lacks the message"
[[ $("$handset" messages) == *$'13800000000\thi'* ]] || fail "the inbox lacks the message"
"$handset" messages 'No Such Folder' >/dev/null 2>&1 && fail "a missing folder was listed"
code=0
"$handset" messages 'No Such Folder' >/dev/null 2>&1 || code=$?
[[ $code == 1 ]] || fail "a missing folder gave exit code $code"

# Delete, then deliver normally.
settings
"$handset" key right
expect "< Delete >"
"$handset" key F1
expect "== SMS Firewall =="
[[ $("$handset" reg get 'HKCU\Software\Tarvel\SmsWarden' Act) == *1* ]] || fail "Act is not 1"
ends +8613900000001 gone deleted
settings
"$handset" key right
expect "< Deliver normally >"
"$handset" key F1
ends 13900000001 untouched inbox
settings
"$handset" key left left
expect "< Send to Spam folder >"
"$handset" key F1

# Bad input leaves the message in the inbox.
ends "+86$(printf '1%.0s' $(seq 1 297))" long inbox
ends '' empty inbox
cp "$HANDSET_DEVICE/store/Storage/windows/key.klt" "$work/key.klt"
printf '\x07\x00' > "$HANDSET_DEVICE/store/Storage/windows/key.klt"
ends 13900000001 damaged inbox
cp "$work/key.klt" "$HANDSET_DEVICE/store/Storage/windows/key.klt"
ends 13900000001 restored 'Tarvel Spam'

# An edit and a delete are in force for the next message.
"$handset" tap Spammer
"$handset" key F2
"$handset" tap Edit
expect "== Edit ==" "[Spammer]" "[+8613900000001] (123)"
"$handset" key down
for _ in $(seq 1 14); do "$handset" key back; done
"$handset" type 13700000007
"$handset" key F1
expect "== SMS Firewall ==" "Spammer 13700000007"
ends 13900000001 edited inbox
ends 13700000007 edited 'Tarvel Spam'
"$handset" key F2
"$handset" tap Delete
refuse "Spammer"
ends 13700000007 deleted-entry inbox

# A contact's mobile number picked into the list.
"$handset" key F2
"$handset" tap Import
expect "== Choose phone types ==" "[x] Mobile" "-- [Tools] [Next] --"
# Nothing ticked: a warning, and step 1 stays.
"$handset" tap Mobile
expect "[ ] Mobile"
"$handset" key F2
expect "(warning) Please choose a phone type" "-- [OK] --"
"$handset" key F1
expect "== Choose phone types ==" "[ ] Mobile"
"$handset" tap Mobile
"$handset" key F2
expect "== Choose phone numbers ==" "[ ] Lei Li | 13500000005"
# Back to step 1 keeps its ticks; on again to step 2.
"$handset" key F1
expect "-- menu --" "Select all" "Invert" "Back" "Cancel"
"$handset" tap Back
expect "== Choose phone types ==" "[x] Mobile"
"$handset" key F2
expect "== Choose phone numbers ==" "[ ] Lei Li | 13500000005"
"$handset" tap "Lei Li"
expect "[x] Lei Li | 13500000005"
"$handset" key F2
expect "== SMS Firewall ==" "Lei Li 13500000005"
ends +8613500000005 picked 'Tarvel Spam'

# A read-only list still filters; an edit and a delete are not saved over it, and each
# failed save is said: the file stays as it was.
klt="$HANDSET_DEVICE/store/Storage/windows/key.klt"
cp "$klt" "$work/key.before"
chmod a-w "$klt"
"$handset" tap "Lei Li"
"$handset" key F2
"$handset" tap Edit
expect "== Edit ==" "[Lei Li]"
"$handset" key down
"$handset" key back
"$handset" type 9
"$handset" key F1
expect "(information) The filter list could not be saved!"
"$handset" key F1
expect "== SMS Firewall ==" "Lei Li 13500000005"
"$handset" tap "Lei Li"
"$handset" key F2
"$handset" tap Delete
expect "(information) The filter list could not be saved!"
"$handset" key F1
expect "== SMS Firewall ==" "Lei Li 13500000005"
cmp -s "$klt" "$work/key.before" || fail "the read-only list was changed"
ends +8613500000005 read-only 'Tarvel Spam'
chmod u+w "$klt"

# The history: every filtered message, newest first, with its sender and the entry's name.
history() {
  "$handset" key F2
  "$handset" tap History
  expect "== History ==" "Time | Sender | Name" "-- [Done] [Menu] --"
}
history
expect "+8613500000005 | Lei Li" "13700000007 | Spammer" "13900000001 | Spammer"
rows=$("$handset" screen | grep -F ' | ' | tail -n +2 | cut -d'|' -f2,3 | tr -d ' ' | tr '\n' ' ')
[[ $rows == '+8613500000005|LeiLi +8613500000005|LeiLi 13700000007|Spammer 13900000001|Spammer '* ]] ||
  fail "the history's rows are $rows"
# Unblocked from the history after a question: the entry leaves the list, and the sender's
# next message reaches the inbox.
"$handset" key F2
expect "-- menu --" "Unblock" "Clear"
"$handset" tap Unblock
expect "(question) Remove Lei Li (13500000005) from the filter list?" "-- [Yes] [No] --"
"$handset" tap Yes
expect "== History =="
"$handset" key F1
expect "== SMS Firewall =="
refuse "Lei Li"
ends +8613500000005 unblocked inbox
# A sender whose entry has gone meanwhile: the history says so and changes nothing.
history
"$handset" tap 13700000007
"$handset" key F2
"$handset" tap Unblock
expect "(information) This sender is no longer filtered." "-- [OK] --"
"$handset" key F1
# Clear empties the history, also when it opens again; the log keeps every entry, and what
# is filtered afterwards shows.
"$handset" key F2
"$handset" tap Clear
refuse "Spammer"
"$handset" key F1
add() {
  "$handset" key F1
  expect "== Add =="
  "$handset" type "$1"
  "$handset" key down
  "$handset" type "$2"
  "$handset" key F1
  expect "== SMS Firewall ==" "$1 $2"
}
add Later 13600000006
ends 13600000006 later 'Tarvel Spam'
history
expect "13600000006 | Later"
refuse "Spammer" "Lei Li"
"$handset" key F1
logged_events >"$work/events" || fail "the event log could not be pulled or read"
expected=$'Message moved to spam: 13900000001,Spammer\nMessage deleted: +8613900000001,Spammer'
[[ $(head -2 "$work/events") == "$expected" ]] || fail "the event log begins $(head -2 "$work/events")"
[[ $(wc -l <"$work/events") == 7 && $(tail -1 "$work/events") == 'Message moved to spam: 13600000006,Later' ]] ||
  fail "the event log holds $(cat "$work/events")"

# A second start brings the running window to the front.
"$handset" run --wait "${product}SmsWarden.exe" >/dev/null || fail "the second start failed"
count=$("$handset" ps | grep -c 'SmsWarden.exe' || true)
[[ $count == 1 ]] || fail "$count SMS firewalls run"
expect "== SMS Firewall =="
# Sent behind (minimised), the program ends.
"$handset" key back
expect_ended SmsWarden.exe "SmsWarden still runs after it was minimised" 30
echo "sms filter scenario passed"

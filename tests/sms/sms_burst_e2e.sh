#!/usr/bin/env bash
# A burst of 1,000 text messages from 100 senders, half of them listed, delivered by ten
# handset sms at once: every message ends once, the listed ones in the spam folder and
# the others in the inbox.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"

"$handset" create >/dev/null
"$handset" push "$bin/SmsTrap.dll" '\Windows\'
"$handset" regsvr '\Windows\SmsTrap.dll' >/dev/null || fail "SmsTrap.dll did not register"
{
  echo "name,number"
  for s in $(seq 10 2 108); do echo "listed$s,+86139000001$s"; done
} > "$work/list.csv"
env -u HANDSET_DEVICE "$bin/kvlist" import "$work/list.csv" "$work/key.klt" >/dev/null
"$handset" push "$work/key.klt" '\Storage\windows\'
"$handset" reg set 'HKCU\Software\Tarvel\SmsWarden' Act --dword 0 >/dev/null
"$handset" boot >/dev/null

for worker in $(seq 0 9); do
  (
    for i in $(seq 0 99); do
      s=$((10 + (worker * 100 + i) % 100))
      where=$("$handset" sms -- "139000001$s" "m$worker-$i") || where=failed
      echo "$s $where"
    done > "$work/out.$worker"
  ) &
done
wait
cat "$work"/out.* > "$work/all"
[[ $(wc -l < "$work/all") == 1000 ]] || fail "not every sender got an answer"
misplaced=$(awk '{ listed = ($1 % 2 == 0); if ((listed && $2" "$3 != "Tarvel Spam") || (!listed && $2 != "inbox")) print }' "$work/all" | head -5)
[[ -z $misplaced ]] || fail "misplaced: $misplaced"
spam=$("$handset" messages 'Tarvel Spam' | wc -l)
inbox=$("$handset" messages | wc -l)
[[ $spam == 500 && $inbox == 500 ]] || fail "the folders hold $spam and $inbox messages"
# Each text once: none lost, none twice.
[[ $( ("$handset" messages 'Tarvel Spam'; "$handset" messages) | cut -f2 | sort -u | wc -l) == 1000 ]] ||
  fail "a message was lost or stored twice"
echo "sms burst passed"

#!/usr/bin/env bash
# The home screen of a handset with the suite's package installed: the five programs under
# their names, sorted, each with its own picture as the page serves it; a tap, the arrow
# keys with OK and the number keys start them, and when the program ends the home screen
# is back; a shortcut put in the folder shows at once, one to a missing program is greyed
# and does nothing, a subfolder opens its own list; after the removal the rows are gone.
set -euo pipefail
bin=$1
package=$2
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"
menu='\Windows\Start Menu\Programs'
store=$HANDSET_DEVICE/store
product="$store/Program Files/Tarvel/Sentrix"

"$handset" create >/dev/null
out=$("$handset" install "$package") || fail "install: $out"
url=$("$handset" boot | sed -n 's/^screen: //p')
[[ -n $url ]] || fail "boot printed no screen address"
expect "== Home ==" "-- [Open] --"
# The rows, one a line, in their order, the first selected.
rows=$("$handset" screen | grep -E '^(> |  )[0-9] ')
[[ $rows == "> 1 Call Firewall
  2 SMS Firewall
  3 Tarvel Antivirus
  4 Task Manager
  5 Upgrade" ]] || fail "the home screen's rows: $rows"

# Each row's picture is the icon its program declares, served by the page as it lies
# beside the program.
"$handset" screen --json >"$work/home.json"
python3 - "$work/home.json" <<'PY' >"$work/pictures.txt" || fail "the home window: $(cat "$work/home.json")"
import json, sys
state = json.load(open(sys.argv[1]))
w = state["window"]
assert w["class"] == "DesktopExplorerWindow" and w["kind"] == "home" and state["program"] == "shell32.exe", w
icons = {r["name"]: r["icon"] for r in w["rows"]}
assert icons == {"Call Firewall": "callwarden105.png", "SMS Firewall": "smswarden112.png",
                 "Tarvel Antivirus": "pictures\\175.svg", "Task Manager": "tskvw104.svg",
                 "Upgrade": "upgrade105.svg"}, icons
for r in w["rows"]:
    print(r["program"] + "\t" + r["icon"])
PY
picture() { curl -s -f -G "${url/\/screen?/\/picture?}" --data-urlencode "program=$1" -o "$2" -w '%{content_type}'; }
while IFS=$'\t' read -r program icon; do
  type=$(picture "$program" "$work/served") || fail "the page serves no picture for $program"
  [[ $type == image/* ]] || fail "the picture of $program is served as $type"
  cmp -s "$work/served" "$product/${icon//\\//}" || fail "the page serves another picture for $program than $icon"
done <"$work/pictures.txt"
picture '\Windows\services.exe' "$work/served" >/dev/null && fail "a program that no row starts has its picture served"

# A tap on a row starts its program; when it ends, the home screen is back.
"$handset" tap "Call Firewall" || fail "the tap on Call Firewall matched nothing"
expect "== Call Firewall =="
(( $(instances CallWarden.exe) == 1 )) || fail "CallWarden does not run once"
"$handset" key F2 7  # Menu, then its seventh item: the exit
expect "== Home ==" "> 1 Call Firewall"
(( $(instances CallWarden.exe) == 0 )) || fail "CallWarden still runs"
# The arrow keys and OK, and the number keys.
"$handset" key down down
expect "> 3 Tarvel Antivirus"
"$handset" key action
expect "== Tarvel Antivirus =="
"$handset" kill "$(pid_of KivCE.exe)" >/dev/null
expect "== Home ==" "> 3 Tarvel Antivirus"
"$handset" key 4
expect "== Task Manager =="
"$handset" kill "$(pid_of tskvw.exe)" >/dev/null
expect "== Home ==" "> 4 Task Manager"

# A shortcut put in the folder shows at once; one to a missing program is greyed and
# does nothing; a program without an icon of its own gets the plain picture.
printf '%s' '20#"\Windows\tmail.exe"' >"$work/Inbox.lnk"
printf '%s' '25#"\Program Files\Gone.exe"' >"$work/Gone.lnk"
tasks='"\Program Files\Tarvel\Sentrix\tskvw.exe"'
printf '%s' "${#tasks}#$tasks" >"$work/Task Manager.lnk"
"$handset" push "$work/Inbox.lnk" "$menu\\"
"$handset" push "$work/Gone.lnk" "$menu\\Tools\\"
"$handset" push "$work/Task Manager.lnk" "$menu\\Tools\\"
expect "  2 Inbox" "6 Tools >>" "> 5 Task Manager"
type=$(picture '\Windows\tmail.exe' "$work/served") || fail "no plain picture for a program without an icon"
[[ $type == image/svg+xml ]] || fail "the plain picture is served as $type"
"$handset" tap Tools
expect "== Tools ==" "> 1 Gone (grayed)" "  2 Task Manager" "-- [Open] [Back] --"
programs() { "$handset" ps | awk 'NR > 1 { $2 = $3 = ""; print }' | sort; }
programs >"$work/before"
"$handset" key action
"$handset" tap Gone || fail "the tap on a greyed row matched nothing"
# The shell takes its keys and taps in turn, and a program it starts is in the process list
# before it takes the next one. So once the task manager that a later tap starts shows,
# the greyed row's OK and tap have been handled: they started nothing and tried nothing.
"$handset" tap "Task Manager" || fail "the tap on the task manager's row matched nothing"
expect "== Task Manager =="
started=$(programs | comm -13 "$work/before" - | awk '{ $1 = ""; print }')
[[ $started == *'\tskvw.exe' && $started != *$'\n'* ]] || fail "besides the task manager, a greyed row started: $started"
grep -a 'shell: cannot start' "$HANDSET_DEVICE"/run/*.log && fail "a greyed row was started"
"$handset" kill "$(pid_of tskvw.exe)" >/dev/null
expect "== Tools ==" "  1 Gone (grayed)" "> 2 Task Manager"
"$handset" key back
expect "== Home ==" "> 6 Tools >>"

# Removed, the package's rows are gone and the home screen stays.
out=$("$handset" uninstall "Tarvel Sentrix") || fail "uninstall: $out"
expect "== Home ==" "  1 Inbox" "2 Tools >>"
refuse "Call Firewall" "SMS Firewall" "Tarvel Antivirus" "Task Manager" "Upgrade"
echo "home screen: ok"

#!/usr/bin/env bash
# The task manager under a booted shell with the scanner running, as a person uses it:
# the device's programs and no host process in the list, the details of a process and of
# a thread, ending the scanner, the system-task question before ending the shell, the
# failure when no row is selected, and a second start.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"

product='\Program Files\Tarvel\Sentrix\'
"$handset" create >/dev/null
for file in "$bin/KivCE.exe" "$bin/KvLog.dll" "$bin/tskvw.exe" "$bin/tskvw112.png" "$bin/tskvw113.png" \
  "$bin/muilng.dat"; do
  "$handset" push "$file" "$product"
done
# The process id of a device program, as `handset ps` lists it.
hex() { printf '0x%08x' "$1"; }
running() { "$handset" ps | grep -q -F -- "$1"; }

"$handset" boot >/dev/null
"$handset" run "${product}KivCE.exe" >/dev/null
expect "== Tarvel Antivirus =="
"$handset" run "${product}tskvw.exe" >/dev/null
expect "== Task Manager ==" "Process name | Process ID" "-- [Operation] [Menu] --"
shell=$(pid_of 'shell32.exe')
scanner=$(pid_of 'KivCE.exe')
taskman=$(pid_of 'tskvw.exe')
[[ -n $shell && -n $scanner && -n $taskman ]] || fail "a program is missing from handset ps"
# Every device program, sorted by name, each with its identifier; nothing of the host.
expect "KivCE.exe $(hex "$scanner")" "shell32.exe $(hex "$shell")" "tskvw.exe $(hex "$taskman")"
refuse "handset" "bash" "ctest"
rows=$("$handset" screen | grep -E '^ +(> )? *[^ ]+\.exe 0x[0-9a-f]{8}$' | awk '{print $NF}' | sort)
listed=$("$handset" ps | awk 'NR > 1 { printf "0x%08x\n", $1 }' | sort)
[[ $rows == "$listed" ]] || fail "the list is not the device's processes: $rows / $listed"
first=$("$handset" screen | grep -n -F "KivCE.exe $(hex "$scanner")" | cut -d: -f1)
second=$("$handset" screen | grep -n -F "shell32.exe $(hex "$shell")" | cut -d: -f1)
(( first < second )) || fail "the rows are not sorted"

# The details of the shell: its full device path and its thread count.
threads=$(ls "/proc/$shell/task" | wc -l)
"$handset" tap shell32.exe
expect "== Process information ==" "Process name:" "shell32.exe" "$(printf '0x%08X' "$shell")" \
  "Threads:" "32-Bit" "\\Windows\\shell32.exe" "-- [Back] --"
"$handset" screen | grep -q -x -E " +$threads" || fail "the thread count is not $threads"
"$handset" key F1
expect "== Task Manager ==" "Process name | Process ID"

# Ending the shell asks first; No leaves it running.
"$handset" key F1
expect "-- menu --" "End" "Details"
"$handset" tap End
expect "This is a system task. Ending a system task may cause loss of data and system instability. Continue?" \
  "-- [Yes] [No] --"
"$handset" key F2
expect "== Task Manager ==" "shell32.exe $(hex "$shell")"
running '\Windows\shell32.exe' || fail "No ended the shell"

# The task manager's own threads: identifiers and base priority, and a thread's details.
"$handset" tap tskvw.exe
expect "== Process information ==" "tskvw.exe"
"$handset" key F1
"$handset" key F2
expect "-- menu --" "Processes" "Threads" "Refresh" "Exit"
"$handset" tap Threads
expect "Thread ID | Priority" "$(hex "$taskman") 0x000000fb"
for tid in $(ls "/proc/$taskman/task"); do
  expect "$(hex "$tid") 0x000000fb"
done
"$handset" tap "$(hex "$taskman")"
expect "== Thread information ==" "Thread ID:" "$(printf '0x%08X' "$taskman")" "Owner process ID:" "251"
"$handset" key F1
expect "== Task Manager ==" "Thread ID | Priority"
"$handset" key F2
"$handset" tap Processes
expect "Process name | Process ID"

# Ending the scanner asks nothing: its row goes at once, the process ends, and a refresh
# does not bring it back.
"$handset" tap KivCE.exe
expect "== Process information ==" "KivCE.exe"
"$handset" key F1
"$handset" key F1
"$handset" tap End
expect_ended KivCE.exe "the scanner still runs"
refuse "KivCE.exe" "This is a system task"
# No row is selected now: ending fails, and the thread list is empty.
"$handset" key F1
"$handset" tap End
expect "Failed to end process!" "-- [OK] --"
"$handset" key F1
expect "== Task Manager =="
"$handset" key F2
"$handset" tap Threads
expect "Thread ID | Priority"
refuse "0x000000fb"
# The empty list shows the background picture below its header.
"$handset" screen --json | python3 -c '
import json, sys
def lists(c):
    if c.get("kind") == "listview" and c.get("visible"):
        yield c
    for child in c.get("children", []):
        yield from lists(child)
shown = [l for c in json.load(sys.stdin)["window"]["controls"] for l in lists(c)]
assert len(shown) == 1 and shown[0]["rowCount"] == 0, shown
assert any(op.get("picture") in ("tskvw112.png", "tskvw113.png") for op in shown[0].get("drawing", [])), shown
' || fail "the empty thread list shows no background"
"$handset" key F2
"$handset" tap Refresh
expect "Process name | Process ID" "shell32.exe $(hex "$shell")" "tskvw.exe $(hex "$taskman")"
refuse "KivCE.exe"

# A second start brings the running task manager to the front and ends.
"$handset" run "${product}KivCE.exe" >/dev/null
expect "== Tarvel Antivirus =="
"$handset" run --wait "${product}tskvw.exe" >/dev/null || fail "the second start failed"
expect "== Task Manager ==" "tskvw.exe $(hex "$taskman")"
count=$("$handset" ps | grep -c 'tskvw.exe' || true)
[[ $count == 1 ]] || fail "$count task managers run"

# Exit ends it.
"$handset" key F2
"$handset" tap Exit
expect_ended tskvw.exe "the task manager did not end"
echo "task manager scenario passed"

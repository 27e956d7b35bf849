# Helpers of the scenarios that drive a booted handset through `handset screen|key|tap`.
# The sourcing script sets $bin; sourcing gives it a fresh device in a temporary folder
# ($work, $HANDSET_DEVICE) that is stopped and removed when the script ends.

handset=$bin/handset
work=$(mktemp -d)
export HANDSET_DEVICE=$work/device
cleanup() {
  "$handset" stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Ends the scenario with what the screen and the programs' output show.
fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  "$handset" screen >&2 || true
  echo "--- console ---" >&2
  tail -20 "$HANDSET_DEVICE"/run/*.log >&2 2>/dev/null || true
  exit 1
}

# Waits (up to 15 s) until the screen shows every given text.
expect() {
  local screen=""
  for _ in $(seq 1 150); do
    screen=$("$handset" screen 2>/dev/null || true)
    local all=1
    for text in "$@"; do
      [[ $screen == *"$text"* ]] || all=0
    done
    [[ $all == 1 ]] && return 0
    sleep 0.1
  done
  fail "screen lacks: $*"
}

# Fails when the screen shows any of the given texts.
refuse() {
  local screen
  screen=$("$handset" screen)
  for text in "$@"; do
    [[ $screen != *"$text"* ]] || fail "screen still shows: $text"
  done
}

# How many lines of the process list name the text (a program's file name).
instances() { "$handset" ps | grep -c -F -- "$1" || true; }

# The process ID of the first process of the list whose line names the text (a program's
# file name or device path); nothing when none does.
pid_of() { "$handset" ps | text=$1 awk 'index($0, ENVIRON["text"]) { print $1; exit }'; }

# Waits (up to $3 seconds, 10 when not given) until no process of the list names the
# program $1; fails with the message $2.
expect_ended() {
  for _ in $(seq 1 $((${3:-10} * 10))); do
    (( $(instances "$1") == 0 )) && return 0
    sleep 0.1
  done
  fail "$2"
}

# The event texts of the suite's event log on the handset, oldest first, one a line; fails
# when the log cannot be pulled or read.
logged_events() {
  "$handset" pull '\Program Files\Tarvel\Sentrix\KVS.Log' "$work/KVS.Log" >/dev/null && "$bin/kvlog" "$work/KVS.Log" | cut -f3
}

# The picture of the service's tray icon (5000), from the screen's state.
tray_icon() {
  "$handset" screen --json | python3 -c '
import json, sys
state = json.load(sys.stdin)
icons = [t for t in state.get("tray", []) if t.get("id") == 5000]
print(icons[0]["icon"]["id"] if icons and icons[0].get("icon") else "none")'
}

# Waits (up to 10 s) until the service's tray icon shows the picture.
expect_tray_icon() {
  for _ in $(seq 1 100); do
    [[ $(tray_icon) == "$1" ]] && return 0
    sleep 0.1
  done
  fail "the tray icon is $(tray_icon), not $1"
}

# Waits (up to 30 s) until the file is gone from the host folder.
expect_gone() {
  for _ in $(seq 1 300); do
    [[ -e $1 ]] || return 0
    sleep 0.1
  done
  fail "still there: $1"
}

# Waits (up to 30 s) until a line of the file matches the pattern.
expect_line() {
  for _ in $(seq 1 300); do
    grep -q -- "$1" "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line matching $1 in $2"
}

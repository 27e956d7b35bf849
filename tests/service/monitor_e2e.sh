#!/usr/bin/env bash
# The real-time monitor under a booted handset, where files are written in ways that a
# first look would miss: made empty and filled afterwards, rewritten in place.
set -euo pipefail
bin=$1
# shellcheck source=../screen-helpers.sh
source "$(dirname "$0")/../screen-helpers.sh"

product='\Program Files\Tarvel\Sentrix\'
store=$HANDSET_DEVICE/store
docs=$store/My\ Documents
trace="$store/Program Files/Tarvel/Sentrix/KivSvc.log"
"$handset" create >/dev/null
eicar='X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*'
printf '%s' "$eicar" >"$work/eicar.com"
"$bin/kvsig" build --out "$work/db" EICAR.Test.File="$work/eicar.com" >/dev/null
for file in "$bin/KivSVC.dll" "$bin/KvLog.dll" "$work/db/TarvelDb.dat" "$work/db/TarvelDbInfo.dat"; do
  "$handset" push "$file" "$product"
done
# shellcheck source=../service-register.sh
source "$(dirname "$0")/../service-register.sh"
for option in RealTimeMon RealTimeScanOption CardScanOption; do
  "$handset" reg set 'HKCU\SOFTWARE\Tarvel' $option --dword 1 >/dev/null
done
# "KillType" 1: an infected file that is scanned is deleted, so its absence shows the scan.
"$handset" reg set 'HKCU\Software\Tarvel\KivCE' KillType --dword 1 >/dev/null
HANDSET_CLOCK_SPEEDUP=20 "$handset" boot >/dev/null
expect_line '^hwnd=' "$trace"

# The monitor handles the store's changes in their order: once an infected file made after
# the others is gone, the changes before it were handled.
n=0
settle() {
  n=$((n + 1))
  cp "$work/eicar.com" "$docs/marker$n.com"
  expect_gone "$docs/marker$n.com"
}

# Made empty, filled afterwards by a writer that keeps it open over several writes.
: >"$docs/late.com"
settle
[[ -e $docs/late.com ]] || fail "an empty file was deleted"
exec 3>>"$docs/late.com"
printf '%s' "${eicar:0:20}" >&3
printf '%s' "${eicar:20}" >&3
exec 3>&-
expect_gone "$docs/late.com"
# A clean file rewritten in place with infected content.
printf 'clean' >"$docs/kept.com"
settle
[[ -e $docs/kept.com ]] || fail "a clean file was deleted"
cat "$work/eicar.com" >"$docs/kept.com"
expect_gone "$docs/kept.com"

# A burst of changes while the shell reads none overflows the host's queue of changes
# (it holds max_queued_events; a file made and closed is two): the infected files whose
# changes were lost are found all the same, and so is one in a folder whose making was lost.
queue=$(cat /proc/sys/fs/inotify/max_queued_events)
if (( queue > 200000 )); then
  echo "the host's change queue holds $queue changes: no overflow part"
else
  files=$((queue / 2 + 2000))
  # The folder is watched before the burst, so that its files' changes are queued.
  mkdir "$docs/burst"
  cp "$work/eicar.com" "$docs/burst/marker.com"
  expect_gone "$docs/burst/marker.com"
  shell=$(pid_of '\Windows\shell32.exe')
  [[ -n $shell ]] || fail "no shell in the process list"
  kill -STOP "$shell"
  python3 - "$docs/burst" "$files" "$eicar" <<'PY'
import os, sys
folder, count, eicar = sys.argv[1], int(sys.argv[2]), sys.argv[3]
infected = {count * k // 10 + count // 20 for k in range(10)}
for i in range(count):
    with open(os.path.join(folder, "f%d.com" % i), "w") as f:
        f.write(eicar if i in infected else "clean %d" % i)
os.mkdir(os.path.join(folder, "late"))
with open(os.path.join(folder, "late", "last.com"), "w") as f:
    f.write(eicar)
PY
  kill -CONT "$shell"
  for i in $(python3 -c "n = $files; print(' '.join(str(n * k // 10 + n // 20) for k in range(10)))"); do
    expect_gone "$docs/burst/f$i.com"
  done
  expect_gone "$docs/burst/late/last.com"
  grep -q "FsChange changes lost" "$trace" || fail "no overflow was reported"
  [[ -e $docs/burst/f1.com ]] || fail "a clean file went"
  # The folder made while changes were lost is watched.
  cp "$work/eicar.com" "$docs/burst/late/next.com"
  expect_gone "$docs/burst/late/next.com"
fi

# The service held while a burst of changes comes: the shell ends its subscription once it
# has left a small limit of changes unread (set for this boot). The service subscribes
# again, finds what it missed, and its tray icon shows protection on.
"$handset" stop
: >"$trace"
HANDSET_UNREAD_CHANGES=65536 HANDSET_CLOCK_SPEEDUP=20 "$handset" boot >/dev/null
expect_line '^hwnd=' "$trace"
expect_tray_icon 103
mkdir "$docs/storm"
cp "$work/eicar.com" "$docs/storm/marker.com"
expect_gone "$docs/storm/marker.com"
host=$(pid_of '\Windows\services.exe')
[[ -n $host ]] || fail "no service host in the process list"
kill -STOP "$host"
count=6000
python3 - "$docs/storm" "$count" "$eicar" <<'PY'
import os, sys
folder, count, eicar = sys.argv[1], int(sys.argv[2]), sys.argv[3]
infected = {count * k // 10 + count // 20 for k in range(10)}
for i in range(count):
    name = "a file of the storm with a long name %05d.com" % i
    with open(os.path.join(folder, name), "w") as f:
        f.write(eicar if i in infected else "clean %d" % i)
PY
# The shell answers once it has read every change made before the question.
"$handset" screen >/dev/null
kill -CONT "$host"
for i in $(python3 -c "n = $count; print(' '.join('%05d' % (n * k // 10 + n // 20) for k in range(10)))"); do
  expect_gone "$docs/storm/a file of the storm with a long name $i.com"
done
expect_line "FsChange subscription ended" "$trace"
expect_line "FsChange Register again Succeed" "$trace"
expect_tray_icon 103
[[ -e "$docs/storm/a file of the storm with a long name 00001.com" ]] || fail "a clean file went"

# A killed service host is started again by the shell, which says so in its log, and the
# monitor is back; a stop stops it for good.
console=$HANDSET_DEVICE/run/console.log
host=$(pid_of '\Windows\services.exe')
: >"$trace"
kill -KILL "$host"
expect_line "shell: the service host ended without a stop" "$console"
expect_line "shell: started the service host again" "$console"
again=$(pid_of '\Windows\services.exe')
[[ -n $again && $again != "$host" ]] || fail "no new service host: '$again'"
expect_line '^hwnd=' "$trace"
cp "$work/eicar.com" "$docs/after the kill.com"
expect_gone "$docs/after the kill.com"
"$handset" stop
[[ $(grep -c "started the service host again" "$console") == 1 ]] || fail "the stopped host was started again"
"$handset" ps 2>/dev/null | grep -q services.exe && fail "a service host runs after the stop"

echo "monitor scenario passed"

#!/usr/bin/env bash
# The online upgrade under a booted shell, against a real HTTP server on loopback and a real
# proxy: every set that must be refused changes nothing and says why; then a signed 2.0 set
# replaces a 1.0 install, the running scanner's file included, and the scanner comes back
# with the success notice and the new version in its about box.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../screen-helpers.sh
source "$here/../screen-helpers.sh"

product='\Program Files\Tarvel\Sentrix\'
store="$HANDSET_DEVICE/store/Program Files/Tarvel/Sentrix"
kvpack=$bin/kvpack
served=$work/served
mkdir -p "$served" "$work/new"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The update server and the proxy, ended with the device.
python3 "$here/update_server.py" "$served" "$work/port" "$work/rules" 2>"$work/server.log" &
server_pid=$!
proxy_port=$(free_port)
cat >"$work/proxy.conf" <<EOF
Port $proxy_port
Listen 127.0.0.1
Timeout 60
Allow 127.0.0.1
MaxClients 20
EOF
tinyproxy -d -c "$work/proxy.conf" >"$work/proxy.log" 2>&1 &
proxy_pid=$!
stop_servers() {
  kill "$server_pid" "$proxy_pid" 2>/dev/null || true
  wait "$server_pid" "$proxy_pid" 2>/dev/null || true
  cleanup
}
trap stop_servers EXIT
for _ in $(seq 1 100); do
  [[ -s $work/port ]] && (echo >"/dev/tcp/127.0.0.1/$proxy_port") 2>/dev/null && break
  sleep 0.1
done
base="http://127.0.0.1:$(cat "$work/port")/set"

# The signing keys, the installed 1.0 configuration and the 2.0 set's files: a scanner
# that differs from the installed one and new signatures.
"$kvpack" keygen "$work/keys" >/dev/null
"$kvpack" keygen "$work/other" >/dev/null
"$kvpack" build --key "$work/keys/update.key" --version 1.0 --base "$base" --out "$work/v1" >/dev/null
cp "$bin/KivCE.exe" "$work/new/KivCE.exe"
printf '\nscanner of set 2.0\n' >>"$work/new/KivCE.exe"
printf 'signatures of set 2.0' >"$work/new/TarvelDb.dat"
printf 'signatures of set 1.0' >"$work/TarvelDb.dat"
# A file whose name needs escaping in its address: a space, "#", "%" and letters beyond ASCII.
odd='签名 #1%.dat'
printf 'a file of set 2.0 with an odd name' >"$work/new/$odd"
build_set() {  # VERSION: a fresh signed set on the server
  rm -rf "$served/set" "$work/rules"
  "$kvpack" build --key "$work/keys/update.key" --version "$1" --base "$base" --out "$served/set" \
    "$work/new/$odd" "$work/new/TarvelDb.dat" "$work/new/KivCE.exe" >/dev/null
}

"$handset" create >/dev/null
for file in "$bin/KivCE.exe" "$bin/KvLog.dll" "$bin/Upgrade.exe" "$bin/Swapit.exe" "$bin/Update.dll" \
  "$work/v1/kvcon.inf" "$work/TarvelDb.dat"; do
  "$handset" push "$file" "$product"
done
"$handset" reg set 'HKEY_LOCAL_MACHINE\SOFTWARE\Tarvel' UpdateKey --sz "$(cat "$work/keys/update.pub")" >/dev/null
"$handset" reg set 'HKEY_CURRENT_USER\SOFTWARE\Tarvel' Version --sz 1.0 >/dev/null
"$handset" reg set 'HKEY_CURRENT_USER\SOFTWARE\Tarvel' UpdateTime --sz 2006-12-13 >/dev/null
"$handset" reg set 'HKEY_CURRENT_USER\Software\Tarvel\Upgrade' Timeout --dword 2000 >/dev/null
# Less than 1 KiB in a second of waiting fails a fetch.
"$handset" reg set 'HKEY_CURRENT_USER\Software\Tarvel\Upgrade' FloorPeriod --dword 1000 >/dev/null
"$handset" boot >/dev/null
"$handset" run "${product}KivCE.exe" >/dev/null
expect "== Tarvel杀毒 ==" "1 病毒扫描"
scanner_pid=$(pid_of KivCE.exe)

# Nothing of the install changed, and the scanner still runs.
unchanged() {
  cmp -s "$store/KivCE.exe" "$bin/KivCE.exe" || fail "$1: the scanner's file changed"
  cmp -s "$store/TarvelDb.dat" "$work/TarvelDb.dat" || fail "$1: the signatures changed"
  cmp -s "$store/kvcon.inf" "$work/v1/kvcon.inf" || fail "$1: kvcon.inf changed"
  "$handset" reg get 'HKEY_CURRENT_USER\SOFTWARE\Tarvel' Version | grep -q '1\.0$' || fail "$1: Version changed"
  "$handset" ps | grep -q "^ *$scanner_pid .*KivCE.exe" || fail "$1: the scanner was ended"
}

# Leaves the upgrade window after a failure: the box's OK, then Exit and its question. The
# bar is empty again, as nothing was updated.
leave_upgrade() {
  "$handset" key F1
  expect "== Tarvel update program ==" "-- [Exit] [Menu] --" "] 0%"
  "$handset" key F1
  expect "(information) Exit? The update is incomplete."
  "$handset" key F1
  for _ in $(seq 1 100); do
    "$handset" ps | grep -q Upgrade.exe || return 0
    sleep 0.1
  done
  fail "the upgrade program did not end"
}

# The refusals. The connection manager names the proxy: every fetch goes through it.
"$handset" settings "proxy=127.0.0.1:$proxy_port" >/dev/null
tamper_file() { printf 'changed' >>"$served/set/TarvelDb.dat"; }
tamper_conf() { printf 'X' | dd of="$served/set/kvcon.inf" bs=1 seek=0 conv=notrunc status=none; }
drop_list() { rm "$served/set/kvcon.mft"; }
other_key() { "$kvpack" sign --key "$work/other/update.key" "$served/set"; }
climbing_name() {
  python3 - "$served/set/kvcon.inf" <<'EOF'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
name = b"..\\KivCE.exe\0"
data[340:340 + len(name)] = name
open(path, "wb").write(data)
EOF
  cp "$served/set/KivCE.exe" "$served/set/..\\KivCE.exe"
  "$kvpack" sign --key "$work/keys/update.key" "$served/set"
}
# The set's TarvelDb.dat under a name the handset uses itself.
named_as() {
  python3 - "$served/set/kvcon.inf" "$1" <<'EOF'
import sys
path, name = sys.argv[1], sys.argv[2].encode() + b"\0"
data = bytearray(open(path, "rb").read())
at = data.index(b"TarvelDb.dat\0", 340)
data[at:at + 64] = name.ljust(64, b"\0")
open(path, "wb").write(data)
EOF
  mv "$served/set/TarvelDb.dat" "$served/set/$1"
  "$kvpack" sign --key "$work/keys/update.key" "$served/set"
}
rule() { echo "$*" >"$work/rules"; }
no_change() { :; }
cases=(
  "2.0|tamper_file|The update file (TarvelDb.dat) does not match its signature. Nothing was changed."
  "2.0|tamper_conf|The update configuration does not match its signature. Nothing was changed."
  "2.0|drop_list|The update files are not signed. Nothing was changed."
  "2.0|other_key|The signature of the update files is not valid. Nothing was changed."
  "2.0|climbing_name|The update names a file outside the program folder (..\\KivCE.exe). Nothing was changed."
  "2.0|named_as Update|The update names a file that the handset uses itself (Update). Nothing was changed."
  "2.0|named_as replaced|The update names a file that the handset uses itself (replaced). Nothing was changed."
  "1.0|no_change|Latest version already installed"
  "0.9|no_change|Latest version already installed"
  "2.0|rule /set/kvcon.inf status 404|Failed to obtain update files. Ensure that your mobile is connected to a GPRS network."
  "2.0|rule /set/TarvelDb.dat status 500|Failed to obtain update file (TarvelDb.dat). Nothing was changed."
  "2.0|rule /set/KivCE.exe short|Failed to obtain update file (KivCE.exe). Nothing was changed."
  "2.0|rule /set/TarvelDb.dat trickle|Failed to obtain update file (TarvelDb.dat). Nothing was changed."
  "2.0|rule /set/TarvelDb.dat huge|The update file (TarvelDb.dat) does not match its signature. Nothing was changed."
  "2.0|rule /set/kvcon.inf silent|Failed to obtain update files. Ensure that your mobile is connected to a GPRS network."
)
# A file an earlier run left while it fetched: the next run does not keep it.
mkdir -p "$store/Update"
printf "half a file" >"$store/Update/Old set file.dat"
for entry in "${cases[@]}"; do
  IFS='|' read -r version change reason <<<"$entry"
  build_set "$version"
  $change >/dev/null
  "$handset" run "${product}Upgrade.exe" >/dev/null
  expect "(information) $reason" "-- [OK] --"
  unchanged "$change"
  # Nothing fetched for a set that is not used stays behind.
  left=$(ls -A "$store/Update")
  [[ -z $left ]] || fail "$change: left in the update folder: $left"
  if [[ $reason == "Latest version already installed" ]]; then
    # Nothing more is needed from the program: Exit asks nothing.
    "$handset" key F1
    expect "[####################] 100%" "Latest version already installed"
    "$handset" key F1
    expect_ended Upgrade.exe "$change: Exit after the latest version asked or failed"
  else
    leave_upgrade
  fi
done
grep -q "GET $base/kvcon.inf" "$work/proxy.log" || fail "the fetches did not go through the proxy"

# The update server's address. A failure names the address it tried; the menu shows the
# installed configuration's address and takes another one, the "Server" setting, which
# stands in for it: the failed update runs again at once from there.
build_set 1.0
dead="http://127.0.0.1:$(free_port)/nowhere"
"$kvpack" build --key "$work/keys/update.key" --version 1.0 --base "$dead" --out "$work/vdead" >/dev/null
cp "$work/vdead/kvcon.inf" "$store/kvcon.inf"
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "(information) Failed to obtain update files. Ensure that your mobile is connected to a GPRS network. Address tried: $dead/kvcon.inf"
"$handset" key F1
expect "Update server: $dead" "] 0%"
"$handset" key F2
expect "-- menu --" "Update server"
"$handset" tap "Update server"
expect "== Update server ==" "Address of the update server:" "installed configuration is used: $dead" "-- [OK] [Cancel] --"
# What is no address is refused, and the dialog stays.
"$handset" type "no address"
"$handset" key F1
expect "(information) This is not an http or https address that the handset can use."
"$handset" key F1
expect "== Update server ==" "no address"
"$handset" reg get 'HKEY_CURRENT_USER\Software\Tarvel\Upgrade' Server >/dev/null 2>&1 && fail "a refused address was stored"
# Back erases in the field.
mapfile -t erase < <(yes back | head -10)
"$handset" key "${erase[@]}"
"$handset" type "$base/"
"$handset" key F1
expect "(information) Latest version already installed"
[[ $("$handset" reg get 'HKEY_CURRENT_USER\Software\Tarvel\Upgrade' Server) == "$base" ]] ||
  fail "the server's address was not stored without its final slash"
"$handset" key F1
expect "Update server: $base" "[####################] 100%"
"$handset" key F1
expect_ended Upgrade.exe "Exit after the latest version from the server setting asked or failed"
# A server that is set is used every time; no setting leaves the configuration's address.
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "(information) Latest version already installed"
"$handset" key F1 F1
"$handset" reg del 'HKEY_CURRENT_USER\Software\Tarvel\Upgrade' Server >/dev/null
cp "$work/v1/kvcon.inf" "$store/kvcon.inf"

# Links: a handset whose GPRS does not come up, and a proxy on a Palm-size PC.
build_set 2.0
"$handset" settings gprs=down >/dev/null
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "(information) Failed to initialize GPRS network. Try again in a few moments."
unchanged "no GPRS"
leave_upgrade
"$handset" settings gprs=up "platform=Palm PC2" >/dev/null
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "(information) Failed to obtain update files. Ensure that your mobile is connected to a GPRS network."
unchanged "a proxy on a Palm-size PC"
leave_upgrade

# A handset in its cradle fetches directly, whatever proxy the connection manager would
# name (here one that does not exist); a second start only brings the window to the front.
build_set 1.0
"$handset" settings platform=SmartPhone desktop_link=yes proxy=127.0.0.1:1 >/dev/null
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "(information) Latest version already installed"
"$handset" run --wait "${product}Upgrade.exe" >/dev/null || fail "second start"
[[ $("$handset" ps | grep -c Upgrade.exe) == 1 ]] || fail "two upgrade programs run"
refuse "Network initialization complete"
"$handset" key F1 F1
"$handset" settings desktop_link=no "proxy=127.0.0.1:$proxy_port" >/dev/null

# No installed configuration, and no applier to start.
build_set 2.0
mv "$store/kvcon.inf" "$work/kvcon.inf.kept"
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "(information) Failed to load update configuration file. The configuration file may be damaged."
leave_upgrade
mv "$work/kvcon.inf.kept" "$store/kvcon.inf"
mv "$store/Swapit.exe" "$work/Swapit.exe.kept"
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "(information) Failed to launch update program. Please try again."
unchanged "no applier"
leave_upgrade
mv "$work/Swapit.exe.kept" "$store/Swapit.exe"

# Leaving while a file comes in asks first; the program ends with its worker and nothing
# is changed.
build_set 2.0
rule "/set/KivCE.exe slow"
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "Downloading file (KivCE.exe)"
"$handset" key F1
expect "(information) Exit? The update is incomplete."
"$handset" key F1
expect_ended Upgrade.exe "the upgrade program did not end during the download"
unchanged "leaving during the download"

# The update, the file with the odd name too: an open GPRS dial-up connection is hung up
# first; the connection's proxy names no server, so the upgrade program's fallback proxy
# carries the fetches. The server sends the scanner slowly enough for the progress bar to
# be seen rising.
build_set 2.0
rule "/set/KivCE.exe slow"
"$handset" settings platform=SmartPhone 'proxy=*' 'dialup=移动梦网(GPRS)' >/dev/null
"$handset" reg set 'HKEY_CURRENT_USER\Software\Tarvel\Upgrade' FallbackProxy --sz "127.0.0.1:$proxy_port" >/dev/null
proxied=$(grep -c "GET $base/KivCE.exe" "$work/proxy.log" || true)
# The update is dated the day it is applied, which is the day before or after it when it
# runs over midnight.
day_before=$(date +%Y-%-m-%-d)
"$handset" run "${product}Upgrade.exe" >/dev/null
# The screen is read as often as it can be while the set comes in.
seen=()
deadline=$((SECONDS + 30))
while (( SECONDS < deadline )); do
  screen=$("$handset" screen 2>/dev/null || true)
  if [[ $screen =~ \]\ ([0-9]+)% ]]; then
    [[ ${#seen[@]} -gt 0 && ${seen[-1]} == "${BASH_REMATCH[1]}" ]] || seen+=("${BASH_REMATCH[1]}")
  fi
  [[ $screen == *"成功更新"* ]] && break
done
expect "(information) 您安装的Tarvel杀毒软件已经成功更新!" "-- [OK] --"
echo "progress seen: ${seen[*]}"
previous=0
rising=0
for p in "${seen[@]}"; do
  (( p >= previous )) || fail "the progress bar went back from $previous to $p"
  (( p > 9 && p < 100 )) && rising=1
  previous=$p
done
(( rising == 1 )) || fail "the progress bar was never seen between 9 and 100"
# The bar's 100 after the last piece shows only until the applier ends the program, which
# the screen may not catch; the last piece's exact position is a unit test's.
(( previous >= 95 )) || fail "the progress bar ended at $previous, not near 100"
(( $(grep -c "GET $base/KivCE.exe" "$work/proxy.log" || true) > proxied )) || fail "the fallback proxy was not used"
"$handset" settings | grep -q '^dialup=$' || fail "the GPRS dial-up connection was not hung up"

cmp -s "$store/KivCE.exe" "$work/new/KivCE.exe" || fail "the scanner's file was not replaced"
cmp -s "$store/TarvelDb.dat" "$work/new/TarvelDb.dat" || fail "the signatures were not replaced"
cmp -s "$store/kvcon.inf" "$served/set/kvcon.inf" || fail "kvcon.inf was not replaced"
cmp -s "$store/$odd" "$work/new/$odd" || fail "the file named $odd was not installed"
"$handset" reg get 'HKEY_CURRENT_USER\SOFTWARE\Tarvel' Version | grep -q '2\.0$' || fail "Version is not 2.0"
day_after=$(date +%Y-%-m-%-d)
updated=$("$handset" reg get 'HKEY_CURRENT_USER\SOFTWARE\Tarvel' UpdateTime)
[[ $updated == "$day_before" || $updated == "$day_after" ]] || fail "UpdateTime is $updated, not $day_before or $day_after"
"$handset" ps | grep -q "^ *$scanner_pid .*KivCE.exe" && fail "the old scanner still runs"
"$handset" ps | grep -q 'Upgrade.exe' && fail "the upgrade program still runs"

# The about box shows the new version.
"$handset" key F1
expect "== Tarvel杀毒 ==" "1 病毒扫描"
"$handset" key F2
expect "-- menu --" "关于"
"$handset" tap 关于
expect "当前版本：" "2.0" "$updated"

# A set that lists no files is applied as well: its version and configuration, every file
# as it was.
rm -rf "$served/set" "$work/rules"
"$kvpack" build --key "$work/keys/update.key" --version 3.0 --base "$base" --out "$served/set" >/dev/null
scanner_pid=$(pid_of KivCE.exe)
"$handset" run "${product}Upgrade.exe" >/dev/null
expect "(information) 您安装的Tarvel杀毒软件已经成功更新!" "-- [OK] --"
"$handset" reg get 'HKEY_CURRENT_USER\SOFTWARE\Tarvel' Version | grep -q '3\.0$' || fail "Version is not 3.0"
cmp -s "$store/kvcon.inf" "$served/set/kvcon.inf" || fail "the empty set's kvcon.inf was not installed"
cmp -s "$store/KivCE.exe" "$work/new/KivCE.exe" || fail "the empty set changed the scanner's file"
cmp -s "$store/TarvelDb.dat" "$work/new/TarvelDb.dat" || fail "the empty set changed the signatures"
cmp -s "$store/$odd" "$work/new/$odd" || fail "the empty set changed the file named $odd"
for _ in $(seq 1 100); do "$handset" ps | grep -q "^ *$scanner_pid .*KivCE.exe" || break; sleep 0.1; done
"$handset" ps | grep -q "^ *$scanner_pid .*KivCE.exe" && fail "the scanner was not restarted after the empty set"
expect "== Tarvel杀毒 =="
echo "upgrade scenario passed"

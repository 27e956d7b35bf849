#!/usr/bin/env bash
# The main job: builds, creates the default device when it has none, installs the suite
# into its product folder with signature files built from harmless test samples, boots
# the handset, starts the scanner and prints the address of the handset's screen.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
bin=build/bin
handset=$bin/handset
"$handset" create >/dev/null  # an existing device is kept as it is

install_dir='\Program Files\Tarvel'
product="$install_dir\\Sentrix\\"

# Two harmless samples, kept in build/samples for planting: the industry's standard
# antivirus test file and a text of ours.
samples=build/samples
mkdir -p "$samples"
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$samples/eicar.com"
printf '%s' 'Tarvel Sentrix harmless test sample number two.' >"$samples/sample2.txt"
# The test signature files stay beside kvscan, which finds them there without --db.
"$bin/kvsig" build --out "$bin" \
  EICAR.Test.File="$samples/eicar.com" Tarvel.Test.Sample="$samples/sample2.txt" >/dev/null
"$bin/kvsig" verify "$bin" >/dev/null

# A plain copy of the suite's files into the product folder (until the installer does it).
push() { "$handset" push "$1" "$2"; }
push "$bin/TarvelDb.dat" "$product"
push "$bin/TarvelDbInfo.dat" "$product"
for file in KivCE.exe KvLog.dll muilng.dat KivCE.htm \
            CallWarden.exe callwarden105.png callwarden109.png callwarden110.png SmsWarden.exe tskvw.exe tskvw112.png tskvw113.png Upgrade.exe Swapit.exe \
            KivSVC.dll SmsTrap.dll Update.dll kvsUi.dll; do
  if [ -f "$bin/$file" ]; then push "$bin/$file" "$product"; fi
done
if [ -d "$bin/pictures" ]; then push "$bin/pictures" "${product}pictures"; fi
"$handset" reg set 'HKEY_CURRENT_USER\SOFTWARE\Tarvel' InstallDir --sz "$install_dir"

echo "== installed into $product"
"$handset" ls "$product"

if ! "$handset" --help 2>&1 | grep -q '^  boot'; then
  echo "This build of the handset cannot boot a device yet." >&2
  exit 1
fi
"$handset" boot
"$handset" run "${product}KivCE.exe" >/dev/null
echo "== the scanner runs; the screen's address is printed above (also: $handset screen)"
echo "   to plant a test sample: $handset push $samples/eicar.com '\\My Documents\\'"

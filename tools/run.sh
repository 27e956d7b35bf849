#!/usr/bin/env bash
# The main job: builds everything (the suite's package included), creates the default
# device when it has none, installs the package with the handset's installer (which
# records the installation folder and starts the protection service), boots the handset,
# starts the scanner and prints the address of the handset's screen.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
bin=build/bin
handset=$bin/handset
package=build/package
"$handset" create >/dev/null  # an existing device is kept as it is

product='\Program Files\Tarvel\Sentrix\'
if [ -s "$package/MISSING.txt" ]; then
  echo "== not built yet, left out of the package: $(tr '\n' ' ' <"$package/MISSING.txt")"
fi
"$handset" install "$package"
"$handset" ls "$product"

if ! "$handset" --help 2>&1 | grep -q '^  boot'; then
  echo "This build of the handset cannot boot a device yet." >&2
  exit 1
fi
"$handset" boot
"$handset" run "${product}KivCE.exe" >/dev/null
echo "== the scanner runs; the screen's address is printed above (also: $handset screen)"
echo "   to plant a test sample: $handset push build/samples/eicar.com '\\My Documents\\'"
echo "   to remove the suite: $handset uninstall 'Tarvel Sentrix'"

#!/usr/bin/env bash
# Boots a device of the given kind (SmartPhone or PocketPC) with the suite's package
# installed and drives it through the screen page in headless Chromium by tapping points:
# what the screen shows (selected rows, pictures, boxes, columns, bubbles, menus) and what
# each tap then makes the programs show.
set -euo pipefail
bin=$1
package=$2
work=$3
kind=$4
src=$(cd "$(dirname "$0")" && pwd)
handset=$bin/handset
# shellcheck source=playwright-setup.sh
source "$src/playwright-setup.sh"
start_browser_device "$src/suite.test.mjs" "suite-$kind"
"$handset" settings "platform=$kind" >/dev/null
"$handset" install "$package" >/dev/null
product='\Program Files\Tarvel\Sentrix\'
if [[ $kind == PocketPC ]]; then
  # On this kind the tray icon's picture is missing: the title bar shows nothing for it.
  rm "$HANDSET_DEVICE/store/Program Files/Tarvel/Sentrix/pictures/svc103.svg"
fi
url=$("$handset" boot | sed -n 's/^screen: //p')
"$handset" run "${product}KivCE.exe" >/dev/null
samples=$work/suite-$kind-samples
mkdir -p "$samples"
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$samples/eicar.com"
printf '%s' 'A note that no scan finds anything in.' >"$samples/notes.txt"
"$handset" push "$samples/notes.txt" '\My Documents\notes.txt' >/dev/null
node "$work/node/suite.test.mjs" "$url" "$kind" "$handset" "$samples" "$work/suite-$kind"
echo "screenshots: $work/suite-$kind-*.png"

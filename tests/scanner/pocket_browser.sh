#!/usr/bin/env bash
# Boots a Pocket PC device with the scanner and checks its main window's painting and the
# folder chooser's taps through the screen page in headless Chromium.
set -euo pipefail
bin=$1
work=$2
src=$(cd "$(dirname "$0")" && pwd)
browser_src=$src/../browser
handset=$bin/handset
# shellcheck source=../browser/playwright-setup.sh
source "$browser_src/playwright-setup.sh"
start_browser_device "$src/pocket.test.mjs" pocket-device
"$handset" settings platform=PocketPC screen=240x320 >/dev/null
product='\Program Files\Tarvel\Sentrix\'
for file in "$bin/KivCE.exe" "$bin/KvLog.dll"; do
  "$handset" push "$file" "$product"
done
"$handset" push "$bin/pictures" "${product}pictures"
url=$("$handset" boot | sed -n 's/^screen: //p')
"$handset" run "${product}KivCE.exe" >/dev/null
node "$work/node/pocket.test.mjs" "$url" "$work/pocket.png"
echo "screenshot: $work/pocket.png"

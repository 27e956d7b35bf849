#!/usr/bin/env bash
# Boots a device with the scanner and two planted samples and runs the scan through the
# screen page in headless Chromium (Playwright as tests/browser installs it).
set -euo pipefail
bin=$1
work=$2
src=$(cd "$(dirname "$0")" && pwd)
browser_src=$src/../browser
handset=$bin/handset
# shellcheck source=../browser/playwright-setup.sh
source "$browser_src/playwright-setup.sh"
start_browser_device "$src/scanner.test.mjs" device
# shellcheck source=scanner-install.sh
source "$(dirname "$0")/scanner-install.sh"
"$handset" push "$bin/pictures" "${product}pictures"
"$handset" push "$work/eicar.com" '\My Documents\eicar.com'
"$handset" push "$work/sample2.txt" '\Temp\sample2.txt'
url=$("$handset" boot | sed -n 's/^screen: //p')
"$handset" run "${product}KivCE.exe" >/dev/null
node "$work/node/scanner.test.mjs" "$url" "$work/scan.png"
echo "screenshot: $work/scan.png"

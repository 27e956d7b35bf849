#!/usr/bin/env bash
# Boots a device with the screen test program and runs the page's test in headless
# Chromium through Playwright (installed from the lock file into the build folder).
set -euo pipefail
bin=$1
work=$2
src=$(cd "$(dirname "$0")" && pwd)
handset=$bin/handset
# shellcheck source=playwright-setup.sh
source "$src/playwright-setup.sh"
start_browser_device "$src/screen.test.mjs" device
"$handset" push "$bin/scenario/ScreenTest.exe" '\Program Files\ScreenTest\ScreenTest.exe'
# The tray icon's picture, shipped beside the program.
echo 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==' |
  base64 -d >"$HANDSET_DEVICE/store/Program Files/ScreenTest/tray.png"
url=$("$handset" boot | sed -n 's/^screen: //p')
"$handset" run '\Program Files\ScreenTest\ScreenTest.exe' >/dev/null
node "$work/node/screen.test.mjs" "$url" "$work/screen.png"

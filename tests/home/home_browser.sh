#!/usr/bin/env bash
# Boots a Smartphone and a Pocket PC with the suite's package installed and checks their
# home screens through the screen page in headless Chromium, with a screenshot of each.
set -euo pipefail
bin=$1
package=$2
work=$3
src=$(cd "$(dirname "$0")" && pwd)
handset=$bin/handset
# shellcheck source=../browser/playwright-setup.sh
source "$src/../browser/playwright-setup.sh"
call_picture=$(base64 -w0 "$package/callwarden105.png")
for kind in SmartPhone PocketPC; do
  start_browser_device "$src/home.test.mjs" "home-$kind"
  [[ $kind == PocketPC ]] && "$handset" settings platform=PocketPC screen=240x320 >/dev/null
  "$handset" install "$package" >/dev/null
  # The service waits for the task bar in steps of 5 s before it shows its tray icon: the
  # clock runs 20 times faster here.
  url=$(HANDSET_CLOCK_SPEEDUP=20 "$handset" boot | sed -n 's/^screen: //p')
  node "$work/node/home.test.mjs" "$url" "$kind" "$work/home-$kind.png" "$call_picture"
  echo "screenshot: $work/home-$kind.png"
  "$handset" stop >/dev/null
done

# Installs Playwright from the lock file into "$work/node" (again only when the lock file
# changed) and checks that node and chromium are there. The sourcing script sets $work.
browser_src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v node >/dev/null || { echo "node is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
[[ -x ${CHROMIUM:-/usr/bin/chromium} ]] || { echo "chromium is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
mkdir -p "$work/node"
if ! cmp -s "$browser_src/package-lock.json" "$work/node/package-lock.json" || [[ ! -d $work/node/node_modules ]]; then
  cp "$browser_src/package.json" "$browser_src/package-lock.json" "$work/node/"
  (cd "$work/node" && npm ci --no-audit --no-fund --loglevel=error)
fi

# Copies the page's test $1, and the module the tests share, beside Playwright and makes a
# new device in $work/$2 for the handset command ($handset, set by the sourcing script); the
# device stops when the script ends.
start_browser_device() {
  cp "$1" "$browser_src/headless.mjs" "$work/node/"
  export HANDSET_DEVICE=$work/$2
  rm -rf "$HANDSET_DEVICE"
  trap '"$handset" stop >/dev/null 2>&1 || true' EXIT
  "$handset" create >/dev/null
}

#!/usr/bin/env bash
# The main job: builds, creates the default device when it has none, and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
handset=build/bin/handset
"$handset" create
echo "== file store"
"$handset" ls -r '\'
echo "== registry"
"$handset" reg list -r HKEY_LOCAL_MACHINE
"$handset" reg list -r HKEY_CURRENT_USER

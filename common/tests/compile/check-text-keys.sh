#!/bin/sh
# Compiles TextKeyUse.cpp with keys and identifiers its table has (it must build) and with
# ones it lacks (it must not, and the compiler must say why).
# Usage: check-text-keys.sh COMPILER COMMON_DIR
set -u
cxx=$1
common=$2
source=$(dirname "$0")/TextKeyUse.cpp
log=$(mktemp)
trap 'rm -f "$log"' EXIT
compile() { "$cxx" -std=c++20 -fsyntax-only -I"$common" "-DTEXT_KEY=$1" "-DLABEL_ID=$2" "$source" >"$log" 2>&1; }

if ! compile 'u"IDS_KNOWN"' 1013; then
  echo "a known key and label do not compile:"; cat "$log"; exit 1
fi
for case in 'u"IDS_UNKNOWN" 1013' 'u"IDS_KNOW" 1013' 'u"IDS_KNOWN" 1014' 'u"IDS_KNOWN" 1004'; do
  set -- $case
  if compile "$1" "$2"; then
    echo "key $1 with label $2 compiles, though the table lacks one of them"; exit 1
  fi
  if ! grep -q KeyIsNotInTheTextTable "$log"; then
    echo "key $1 with label $2 fails for another reason:"; cat "$log"; exit 1
  fi
done
echo "keys and labels outside the table do not compile"

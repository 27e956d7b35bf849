#!/usr/bin/env bash
# Scan benchmark: kvscan with one thread and with all cores against the floor (a walker
# that only opens each file and reads its four samples), clamscan when installed, and the
# cost per file with 10, 10,000 and 100,000 signatures. Not part of the tests.
#
#   bench/scan-bench.sh            (BENCH_DIR=/tmp/scan-bench, BENCH_FILES=20000,
#                                   BENCH_SIGNATURES=10000, BENCH_RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${BENCH_DIR:-/tmp/scan-bench}
files=${BENCH_FILES:-20000}
signatures=${BENCH_SIGNATURES:-10000}
runs=${BENCH_RUNS:-3}
planted=5
cores=$(nproc)

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j8 --target kvscan kvsig scan_floor >/dev/null
bin=build/bin

if [ ! -f "$work/.complete-$files-$signatures" ]; then
  echo "generating $files files and $signatures samples in $work ..."
  rm -rf "$work"
  mkdir -p "$work"
  python3 bench/make_corpus.py "$work" "$files" "$signatures" "$planted"
  head -n 10 "$work/samples.lst" >"$work/samples10.lst"
  "$bin/kvsig" build --out "$work/db10" --list "$work/samples10.lst" >/dev/null
  "$bin/kvsig" build --out "$work/db10k" --list "$work/samples.lst" >/dev/null
  "$bin/kvsig" build --out "$work/db100k" --list "$work/samples.lst" \
    --filler $((100000 - signatures)) --seed 7 >/dev/null
  touch "$work/.complete-$files-$signatures"
fi
tree=$work/tree

# Best wall time of $runs runs of a command, in seconds.
best() {
  local best_time=""
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >"$work/last.out" 2>"$work/last.err" || [ $? -eq 1 ]
    t1=$(date +%s.%N)
    best_time=$(python3 -c "import sys; a=float(sys.argv[1]); b='$best_time'; print(a if not b else min(a, float(b)))" "$(echo "$t1 - $t0" | bc)")
  done
  echo "$best_time"
}

detections() { grep ' FOUND$' "$1" | sort; }

"$bin/scan_floor" "$tree" >/dev/null  # warm the page cache
count=$(find "$tree" -type f | wc -l)

floor=$(best "$bin/scan_floor" "$tree")
j1=$(best "$bin/kvscan" --db "$work/db10k" --jobs 1 "$tree"); detections "$work/last.out" >"$work/found-j1"
jn=$(best "$bin/kvscan" --db "$work/db10k" --jobs "$cores" "$tree"); detections "$work/last.out" >"$work/found-jn"
s10=$(best "$bin/kvscan" --db "$work/db10" --jobs 1 "$tree"); detections "$work/last.out" >"$work/found-10"
s100k=$(best "$bin/kvscan" --db "$work/db100k" --jobs 1 "$tree"); detections "$work/last.out" >"$work/found-100k"

clam=""
if command -v clamscan >/dev/null 2>&1; then
  # A hash database of the same samples: md5:size:name per line.
  if [ ! -f "$work/samples.hdb" ]; then
    while IFS== read -r name file; do
      echo "$(md5sum "$file" | cut -d' ' -f1):$(stat -c %s "$file"):$name"
    done <"$work/samples.lst" >"$work/samples.hdb"
  fi
  clam=$(best clamscan -r --no-summary -i -d "$work/samples.hdb" "$tree")
fi

: >"$work/empty"
load100k=$("$bin/kvscan" --db "$work/db100k" --json "$work/empty" | python3 -c "import json,sys; print(json.loads(sys.stdin.readlines()[-1])['summary']['load_seconds'])")
load10=$("$bin/kvscan" --db "$work/db10" --json "$work/empty" | python3 -c "import json,sys; print(json.loads(sys.stdin.readlines()[-1])['summary']['load_seconds'])")
readcrc=$("$bin/scan_floor" --read-crc "$work/db100k/TarvelDb.dat" | awk '{print $2}')

python3 - "$count" "$cores" "$floor" "$j1" "$jn" "$s10" "$s100k" "${clam:-}" "$load100k" "$load10" "$readcrc" <<'PY'
import sys
count, cores = int(sys.argv[1]), int(sys.argv[2])
floor, j1, jn, s10, s100k = map(float, sys.argv[3:8])
clam = float(sys.argv[8]) if sys.argv[8] else None
load100k, load10, readcrc = map(float, sys.argv[9:12])
rows = [("floor (open, 4 samples, close)", floor),
        ("kvscan --jobs 1, 10,000 signatures", j1),
        ("kvscan --jobs %d, 10,000 signatures" % cores, jn),
        ("kvscan --jobs 1, 10 signatures", s10),
        ("kvscan --jobs 1, 100,000 signatures", s100k)]
if clam is not None:
    rows.append(("clamscan -r, 10,000 hashes", clam))
print("%d files" % count)
print("%-40s %10s %12s %10s" % ("run", "seconds", "files/s", "vs floor"))
for name, t in rows:
    print("%-40s %10.3f %12.0f %9.2fx" % (name, t, count / t, t / floor))
if clam is None:
    print("clamscan: not installed, skipped")
print()
print("kvscan --jobs 1 / floor:            %.2fx (target within 1.5x)" % (j1 / floor))
print("jobs 1 / jobs %-3d:                  %.2fx" % (cores, j1 / jn))
print("100,000 / 10 signatures, whole run: %.2fx (target within 1.3x)" % (s100k / s10))
print("  per file, database load excluded:  %.2fx" % ((s100k - load100k) / (s10 - load10)))
print("10,000 / 10 signatures, whole run:  %.2fx" % (j1 / s10))
print("load of 100,000 signatures:         %.4f s (10 signatures: %.4f s)" % (load100k, load10))
print("one read + CRC of that file:        %.4f s  -> load / (read + CRC) = %.2fx" % (readcrc, (load100k - load10) / readcrc))
PY

# Every run must report the planted files and nothing else.
for f in found-j1 found-jn found-10 found-100k; do
  n=$(wc -l <"$work/$f")
  if [ "$n" -ne "$planted" ] || grep -vq '/planted[0-9]*\.exe: ' "$work/$f"; then
    echo "bench: $f reports $n detections, expected exactly the $planted planted files" >&2
    exit 1
  fi
done
cmp -s "$work/found-j1" "$work/found-jn" || { echo "bench: --jobs changes the detections" >&2; exit 1; }
echo "detections: the $planted planted files in every run, identical across runs"

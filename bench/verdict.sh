# The closing line of the latency benchmarks, sourced by them: verdict RUN FLOOR TARGET_MS
# prints the p50 ratio of the run to the floor measured beside it, and the run's p99 against
# the target. RUN and FLOOR are the lines the benchmarks print, with "p50 N" (and, in RUN,
# "p99 N") in milliseconds.
verdict() {
  local p50_run p99_run p50_floor
  p50_run=$(sed -E 's/.*p50 ([0-9.]+).*/\1/' <<<"$1")
  p99_run=$(sed -E 's/.*p99 ([0-9.]+).*/\1/' <<<"$1")
  p50_floor=$(sed -E 's/.*p50 ([0-9.]+).*/\1/' <<<"$2")
  awk -v r="$p50_run" -v f="$p50_floor" -v p="$p99_run" -v t="$3" \
    'BEGIN { printf "p50 ratio to the floor: %.1fx; p99 %s ms against the target of %s ms: %s\n", r / f, p, t, (p <= t ? "met" : "missed") }'
}

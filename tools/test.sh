#!/usr/bin/env bash
# Builds everything and runs every test: unit and scenario tests under CTest; a Release
# build, only built; the unit tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer, each in a build folder of its own;
# then each fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
jobs=$(nproc)
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The Release build (-O3) as a packager makes it: the compiler's optimiser warns of what no
# other build shows (GCC's -Wrestrict and -Wstringop-overflow), and warnings are errors.
# Only built; its code is the same as the tested build's.
[ -f build-release/build.ninja ] || cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "${launcher[@]}" >/dev/null
cmake --build build-release -j"$jobs"

# A sanitizer reports its first finding and ends the program, so a finding fails its test.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
for sanitizer in address thread; do
  dir=build-$sanitizer
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHANDSET_SANITIZE="$sanitizer" "${launcher[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  # Instrumented programs are slower; half as many tests at once keeps their waits in time.
  ctest --test-dir "$dir" -L unit -j"$(( (jobs + 1) / 2 ))" --output-on-failure --timeout 600
done

tools/fuzz.sh

# Sourced by the benchmarks from the repository's top: bench_build TARGET... configures the
# optimised build in build/ when there is none yet and builds the targets the benchmark runs.
bench_build() {
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j6 --target "$@" >/dev/null
}

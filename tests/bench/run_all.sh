#!/usr/bin/env bash
# Every speed benchmark of the project in one go, printed as one table (figure, Talvoy, anchor,
# ratio, goal); see docs/benchmarks.md. Builds what it runs first (not counted).
# Usage: tests/bench/run_all.sh [build-dir] [--markdown FILE]   (default: build/release)
# TALVOY_BENCH_JOBS sets the build's parallel jobs (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/release"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build=$1; shift; fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target talvoy talvoy-call talvoy-fakes bare_webview clipwright base_bench build_upload_bench project_bench \
  -- -j"${TALVOY_BENCH_JOBS:-$(nproc)}" >/dev/null
exec /usr/bin/python3 "$root/tests/bench/run_all.py" "$build" "$@"

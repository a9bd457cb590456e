#!/usr/bin/env bash
# Start-up time and memory of talvoy beside a bare WebKitGTK window, under Xvfb on a private
# session bus; writes the results into docs/startup-benchmark.md. A benchmark, not a test: run it
# by hand on a quiet machine.
# Usage: tests/bench/startup_benchmark.sh [build-dir] [runs]   (default: build/release, 5)
# With TALVOY_BENCH_JSON=<file> the medians go to that file and the report is left as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build/release"}
runs=${2:-5}
for program in native/app/talvoy tests/bench/bare_webview; do
  [ -x "$build/$program" ] || { echo "build it first: cmake --build $build --target talvoy bare_webview" >&2; exit 1; }
done
output=(--report "$root/docs/startup-benchmark.md")
[ -n "${TALVOY_BENCH_JSON:-}" ] && output=(--json "$TALVOY_BENCH_JSON")
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24" \
  python3 "$root/tests/bench/startup_benchmark.py" "$build/native/app/talvoy" "$build/tests/bench/bare_webview" \
  --runs "$runs" "${output[@]}"

#!/usr/bin/env bash
# Memory and speed of talvoy over a long session (3D Studio visits or section cycles), under Xvfb
# on a private session bus; prints one JSON object. A benchmark, not a test.
# Usage: tests/bench/soak_benchmark.sh [build-dir] visits|cycles [--count N]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/release"
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$1; shift; fi
for program in native/app/talvoy tests/tools/talvoy-fakes; do
  [ -x "$build/$program" ] || { echo "build it first: cmake --build $build --target talvoy talvoy-fakes" >&2; exit 1; }
done
exec /usr/bin/python3 "$root/tests/e2e/on_xvfb.py" --screen 1920x1200x24 --dbus-daemon dbus-daemon -- \
  /usr/bin/python3 "$root/tests/bench/soak_benchmark.py" "$build/native/app/talvoy" "$build/tests/tools/talvoy-fakes" "$@"

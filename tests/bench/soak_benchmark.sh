#!/usr/bin/env bash
# Memory and speed of talvoy over a long session (3D Studio visits or section cycles), under Xvfb
# on a private session bus; prints one JSON object. A benchmark, not a test.
# Usage: tests/bench/soak_benchmark.sh [build-dir] visits|cycles [--count N]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/release"
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$1; shift; fi
[ -x "$build/native/app/talvoy" ] || { echo "build it first: cmake --build $build --target talvoy" >&2; exit 1; }
exec dbus-run-session -- /usr/bin/python3 "$root/tests/e2e/on_xvfb.py" --screen 1920x1200x24 -- \
  /usr/bin/python3 "$root/tests/bench/soak_benchmark.py" "$build/native/app/talvoy" "$@"

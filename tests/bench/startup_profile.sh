#!/usr/bin/env bash
# Where the CPU time before the first paint goes, for talvoy beside the bare WebKitGTK window
# (perf samples by process, thread and library; with --timeline also the page's own timeline
# from WebKit's inspector), under Xvfb on a private session bus. A benchmark tool, not a test.
# Usage: tests/bench/startup_profile.sh [build-dir] [runs] [startup_profile.py options...]
#        (default: build/release, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build/release"}
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
for program in native/app/talvoy tests/bench/bare_webview; do
  [ -x "$build/$program" ] || { echo "build it first: cmake --build $build --target talvoy bare_webview" >&2; exit 1; }
done
command -v perf >/dev/null || { echo "perf is missing: apt-get install linux-perf" >&2; exit 1; }
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24" \
  python3 "$root/tests/bench/startup_profile.py" "$build/native/app/talvoy" "$build/tests/bench/bare_webview" \
  --runs "$runs" "$@"

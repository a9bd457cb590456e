#!/usr/bin/env bash
# Runs the Secret Service integration test binary ($1) on a private session bus with a GNOME
# Keyring unlocked for the test, in a throw-away home folder so no real keyring is touched.
# Where the programs are missing the binary still runs and skips its tests with the reason; in CI
# (CI=true) and under scripts/test (TALVOY_REQUIRE_TEST_TOOLS=1) that is a failure naming them.
set -euo pipefail
binary="$1"

missing=()
for program in dbus-run-session gnome-keyring-daemon; do
  command -v "$program" >/dev/null || missing+=("$program")
done
if ((${#missing[@]})); then
  if [ "${CI:-}" = true ] || [ "${TALVOY_REQUIRE_TEST_TOOLS:-}" = 1 ]; then
    echo "Secret Service tests need these tools, which are not installed: ${missing[*]}" >&2
    exit 1
  fi
  TALVOY_SECRET_SERVICE_SKIP="not installed: ${missing[*]}" exec "$binary"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/share" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run" \
  TALVOY_SECRET_SERVICE_PRIVATE=1
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL

dbus-run-session -- bash -c '
  set -e
  printf %s talvoy-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$1"
' run "$binary"

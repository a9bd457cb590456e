#!/usr/bin/env bash
# Frames per second of a composed 1080x1920, 30-second film, beside the frames per second
# of Debian's ffmpeg encoding the same number of frames with the same encoder settings from
# raw input (the encoder's own ceiling). Writes the report to docs/renderer-benchmark.md.
# Usage: renderer/bench/compose_benchmark.sh [build-dir]   (default: build/release)
# With TALVOY_BENCH_NO_REPORT=1 it only prints the two rates.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build/release"}
clipwright="$build/renderer/clipwright"
[ -x "$clipwright" ] || { echo "build clipwright first: cmake --build $build --target clipwright" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -nostdin -y -loglevel error "$@"; }
ff -f lavfi -i "testsrc2=size=1600x1200" -frames:v 1 "$work/photo.png"
ff -f lavfi -i "mandelbrot=size=1080x1920" -frames:v 1 "$work/background.png"
ff -f lavfi -i "color=c=black@0.0:s=1080x1920,format=rgba,drawbox=x=80:y=1500:w=920:h=220:color=yellow@0.9:t=fill" \
   -frames:v 1 "$work/overlay.png"
ff -f lavfi -i "testsrc=size=1080x1920:rate=30:duration=8" -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$work/clip.mp4"

python3 - "$work" <<'PY'
import json, sys
w = sys.argv[1]
kinds = [("image", "zoom", "cut"), ("video", "pan", "fade"), ("card", "none", "slide"),
         ("image", "pan", "fade"), ("video", "none", "slide")]
scenes = []
for i in range(10):
    kind, motion, transition = kinds[i % len(kinds)]
    s = {"path": f"{w}/clip.mp4" if kind == "video" else f"{w}/photo.png", "kind": kind, "duration": 3.0,
         "trimStart": 0.5 if kind == "video" else 0, "motion": motion, "transition": transition, "volume": 0.5,
         "background": f"{w}/background.png", "overlay": f"{w}/overlay.png",
         "style": {"fit": "cover" if i % 2 else "contain", "x": 0, "y": 0, "scale": 1, "textAnimation": "rise"}}
    if i % 3 == 0:
        s["box"] = {"x": 60, "y": 200, "width": 960, "height": 1400, "radius": 48}
    scenes.append(s)
film = {"width": 1080, "height": 1920, "fps": 30, "scenes": scenes,
        "output": f"{w}/film.mp4", "cancel": f"{w}/cancel"}
json.dump(film, open(f"{w}/film.json", "w"))
PY

frames=900
start=$(date +%s.%N)
"$clipwright" "$work/film.json" >/dev/null
end=$(date +%s.%N)
render_fps=$(python3 -c "print(f'{$frames / ($end - $start):.1f}')")

# The encoder alone: the same pictures as raw RGBA frames (decoded from the rendered film and
# piped in), encoded with the same settings (libx264, High, 10,368,000 bit/s, yuv420p, BT.709).
start=$(date +%s.%N)
ffmpeg -nostdin -loglevel error -i "$work/film.mp4" -f rawvideo -pix_fmt rgba - |
  ff -f rawvideo -pix_fmt rgba -s 1080x1920 -r 30 -i - -frames:v $frames -c:v libx264 -profile:v high \
     -b:v 10368000 -pix_fmt yuv420p -colorspace bt709 "$work/raw.mp4"
end=$(date +%s.%N)
encoder_fps=$(python3 -c "print(f'{$frames / ($end - $start):.1f}')")

cores=$(nproc)
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
echo "composed render: $render_fps frames/s; ffmpeg encoder ceiling: $encoder_fps frames/s"
[ "${TALVOY_BENCH_NO_REPORT:-}" = 1 ] && exit 0
cat >"$root/docs/renderer-benchmark.md" <<MD
# Renderer benchmark

Measured with \`renderer/bench/compose_benchmark.sh\` on $(date -u +%Y-%m-%d), $cores cores ($cpu).

A composed 1080 × 1920 film of 30 seconds (900 frames): ten scenes of 3 s mixing image, video
and card scenes with zoom and pan, fades and slides, a canvas-sized background and a rising
overlay in every scene, rounded boxes in some. The whole render is timed: opening sources,
composing, encoding, the sound mix (scene sound) and the export to the finished MP4.

| what | frames per second |
|---|---|
| \`clipwright\`, composed film, whole render | $render_fps |
| \`ffmpeg\`, the same 900 frames from raw RGBA input, libx264 High at 10,368,000 bit/s | $encoder_fps |

The second line is the encoder's own ceiling on this machine: the same 900 pictures, decoded
from the rendered film and piped in as raw frames, only converted and encoded (the decoding
on the other side of the pipe runs in parallel and is much faster than the encoder).
MD

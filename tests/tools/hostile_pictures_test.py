#!/usr/bin/env python3
"""Picture bombs where the project icon and splash logo lookups look: a 30,000 × 30,000 PNG of
876 KB (900 million pixels) as a linked project's AppIcon.appiconset icon and its assets/logo.png,
and a 20,000 × 20,000 JPEG of 1.5 MB as another's splash logo, named first among the preferred
paths too, beside a small logo of lower rank. find_project_icon and find_splash_logo answer within
a second (stretched by the load setting): nothing for the first project, the small logo for the
second; the process's peak memory (VmHWM, read from /proc while it still runs) stays under 64 MB.

    hostile_pictures_test.py <talvoy-call> [--sanitized]
"""
import base64
import json
import os
import shutil
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))
from checks import check, summary  # noqa: E402
from make_corpus import flat_jpeg, flat_png  # noqa: E402
from tools_test import Caller, peak_kb, private_env  # noqa: E402
from webdriver import scaled  # noqa: E402

PEAK_LIMIT_KB = 64 * 1024


def put(root, relative, data):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def png_size(url):
    """Width and height of a "data:image/png;base64," answer, from its header."""
    prefix = "data:image/png;base64,"
    if not isinstance(url, str) or not url.startswith(prefix):
        return None
    return struct.unpack(">II", base64.b64decode(url[len(prefix):])[16:24])


def main():
    call = sys.argv[1]
    home = tempfile.mkdtemp(prefix="talvoy-hostile-pictures-")
    try:
        icons, logos = os.path.join(home, "icons"), os.path.join(home, "logos")
        png_bomb, jpeg_bomb = flat_png(30_000, 30_000), flat_jpeg(20_000, 20_000)
        check("the bombs are small files", len(png_bomb) < 1_000_000 and len(jpeg_bomb) < 1_600_000,
              [len(png_bomb), len(jpeg_bomb)])
        put(icons, "ios/Runner/Assets.xcassets/AppIcon.appiconset/Icon-1024.png", png_bomb)
        put(icons, "ios/Runner/Assets.xcassets/AppIcon.appiconset/Icon-20.png", flat_png(20, 20))
        put(icons, "assets/logo.png", png_bomb)
        put(logos, "assets/splash-logo.jpg", jpeg_bomb)
        put(logos, "assets/brand-logo.png", flat_png(200, 200))

        env = private_env(home)
        script = os.path.join(home, "dialogs.json")
        with open(script, "w") as f:
            json.dump({"pick": [[icons], [logos]]}, f)
        env["TALVOY_TEST_DIALOGS"] = script
        caller = Caller(call, env)
        linked = [caller.send({"command": "pick_project_folder", "args": {}}) for _ in range(2)]
        check("both projects are linked", linked == [{"ok": icons}, {"ok": logos}], linked)

        calls = {"the icon of a bomb": ({"command": "find_project_icon", "args": {"root": icons}}, None),
                 "the logo of a bomb, then the icon's": (
                     {"command": "find_splash_logo", "args": {"root": icons, "preferred": []}}, None),
                 "the logo passed over for a smaller one": (
                     {"command": "find_splash_logo", "args": {"root": logos, "preferred": []}}, (200, 200)),
                 "the preferred logo passed over": (
                     {"command": "find_splash_logo", "args": {"root": logos, "preferred": ["assets/splash-logo.jpg"]}},
                     (200, 200))}
        for name, (line, size) in calls.items():
            start = time.monotonic()
            answer = caller.send(line)
            seconds = time.monotonic() - start
            found = answer.get("ok") if size is None else png_size(answer.get("ok"))
            check(name + ": answered within a second", "ok" in answer and found == size and seconds < scaled(1),
                  [answer if len(str(answer)) < 300 else str(answer)[:300], round(seconds, 3)])
        peak = peak_kb(caller.process.pid)
        status, _, err = caller.close()
        print("     peak %d kB" % peak)
        # The sanitizer build's shadow memory and quarantine say nothing of the program's own peak.
        if "--sanitized" not in sys.argv[2:]:
            check("the process stays under 64 MB at its peak", 0 < peak < PEAK_LIMIT_KB, "%d kB" % peak)
        check("the process ends normally", status == 0, [status, err[-2000:]])
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

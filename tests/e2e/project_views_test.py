"""The project views through the real window, with the in-memory hosted backend: General's
"Choose" links a folder picked in the (scripted) folder dialog and shows the folder's app icon,
and Splash "Install" writes the plan into a Flutter app and runs the generator through the login
shell, where a stand-in `dart` fails, so the closing note asks the user to run it.

    project_views_test.py <path of talvoy>
"""
import json
import os
import stat
import struct
import sys
import zlib

from webdriver import Session, cleanup, click_text, private_home, script_dialogs, sign_in_automation_user, wait_until
from checks import check, summary

PROJECT = {"_id": "p1", "name": "Garden", "updatedAt": 1, "status": "draft", "locales": ["en-US"],
           "primaryLocale": "en-US", "targets": ["iphone-69-portrait", "play-phone"]}

OLD_YAML = """flutter_native_splash:
  color: "#2E7D32"
  image: assets/brand/old-splash.png
  fullscreen: true
  info_plist_files:
    - 'ios/Runner/Info-Debug.plist'
    - 'ios/Runner/Info-Release.plist'
  web: false
  android_gravity: center
"""

EXPECTED_YAML = """flutter_native_splash:
  color: "#2e7d32"
  image: "assets/splash/logo.png"
  fullscreen: true
  info_plist_files:
    - 'ios/Runner/Info-Debug.plist'
    - 'ios/Runner/Info-Release.plist'
  web: false
  android_12:
    image: "assets/splash/logo-android12.png"
    color: "#2e7d32"
"""

def png(path, width, height, rgba):
    """Writes a PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


def make_app(home):
    """A Flutter app with an icon, a logo and a splash configuration; a `dart` that records its
    arguments and fails, reached through the login shell's PATH."""
    app = os.path.join(home, "projects", "garden")
    os.makedirs(os.path.join(app, "assets", "brand"))
    with open(os.path.join(app, "pubspec.yaml"), "w") as f:
        f.write("name: garden\nflutter:\n  uses-material-design: true\ndev_dependencies:\n  flutter_native_splash: ^2.4.0\n")
    with open(os.path.join(app, "flutter_native_splash.yaml"), "w") as f:
        f.write(OLD_YAML)
    png(os.path.join(app, "assets", "brand", "icon.png"), 512, 512, (14, 165, 233, 255))
    png(os.path.join(app, "assets", "brand", "old-splash.png"), 400, 400, (250, 250, 250, 255))
    bin_dir = os.path.join(home, "bin")
    os.makedirs(bin_dir)
    dart = os.path.join(bin_dir, "dart")
    with open(dart, "w") as f:
        f.write('#!/bin/sh\necho "$PWD $*" > "$HOME/dart-called"\nexit 1\n')
    os.chmod(dart, os.stat(dart).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    with open(os.path.join(home, ".profile"), "w") as f:
        f.write('PATH="$HOME/bin:$PATH"\nexport PATH\n')
    return app


def files_under(folder):
    out = set()
    for root, _dirs, names in os.walk(folder):
        for name in names:
            out.add(os.path.relpath(os.path.join(root, name), folder))
    return out


def main():
    binary = sys.argv[1]
    home, env = private_home()
    app = make_app(home)
    before = files_under(app)
    script_dialogs(home, env, [[app]])
    session = Session(binary, env)
    try:
        check("the test user is signed in", sign_in_automation_user(session, {"projects": [PROJECT]}))

        def click(selector, text):

            return click_text(session, selector, text)
        check("the project opens", wait_until(lambda: click('nav[aria-label="Projects"] .fr-project-entry', "Garden")))
        check("General opens", wait_until(lambda: click('nav[aria-label="Project sections"] button', "General")))
        check("General's Choose is offered", wait_until(lambda: click("button", "Choose")))

        listed = os.path.join(home, "data", "com.brenvaltiko.talvoy", "linked-folders.json")
        saved = wait_until(lambda: os.path.exists(listed) and open(listed, "rb").read())
        check("the chosen folder is saved in linked-folders.json", saved == json.dumps([app]).encode(), saved)
        icon = session.wait_for("""
            const img = document.querySelector('img[alt="Garden logo"]');
            return img && img.src.startsWith("data:image/png;base64,") && img.complete && img.naturalWidth > 0 ? img.naturalWidth : null;
        """)
        check("the folder's app icon shows", icon is not None and icon > 0, icon)
        shown = session.run("return [...document.querySelectorAll('code')].map(c => c.textContent);")
        check("the linked path shows", app in (shown or []), shown)

        check("Splash opens", wait_until(lambda: click('nav[aria-label="Project sections"] button', "Splash")))
        setup = session.wait_for("return document.querySelector('.pj-setup-label')?.textContent;")
        check("the folder is detected as a Flutter app", setup == "Flutter", setup)
        check("Install asks for confirmation", wait_until(lambda: click("button", "Install")))
        dialog = session.wait_for("return document.querySelector('[role=dialog]')?.innerText;")
        check("the confirmation lists the changes", dialog and "flutter_native_splash.yaml" in dialog and "assets/splash" in dialog, dialog)
        check("Install in the dialog", wait_until(lambda: click("[role=dialog] button", "Install")))
        note = session.wait_for("""
            const d = document.querySelector('[role=dialog]');
            return d && d.innerText.includes("Installed") ? d.innerText : null;
        """)
        check("the closing note asks to run the generator",
              note is not None and "Files are ready. Run: dart run flutter_native_splash:create" in note, note)

        called = open(os.path.join(home, "dart-called")).read().strip() if os.path.exists(os.path.join(home, "dart-called")) else None
        check("dart ran in the app folder through the login shell", called == f"{app} run flutter_native_splash:create", called)
        yaml = open(os.path.join(app, "flutter_native_splash.yaml")).read()
        check("the configuration is the plan's, carried keys included", yaml == EXPECTED_YAML, yaml)
        written = files_under(app) - before
        check("exactly the plan's pictures are added",
              written == {"assets/splash/logo.png", "assets/splash/logo-android12.png"}, sorted(written))
        sizes = {name: png_size(os.path.join(app, name)) for name in written}
        check("the pictures have the plan's sizes",
              sizes == {"assets/splash/logo.png": (480, 480), "assets/splash/logo-android12.png": (1152, 1152)}, sizes)
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

"""An animated App Store search design exported from the designer in the real window: the
in-memory hosted backend holds the design, the Screenshots section opens on the search video,
"Export video (en-US)" renders the film through the frame stream into the scripted folder, and
ffprobe reads 1920 x 1280 at 30/1 with one frame per 1/30 s of the design's motion. Then the
search picture's design of two artboards is downloaded as PNG files: one file per artboard, the
last one included.

    designer_export_test.py <path of talvoy> <path of clipwright>
"""
import json
import os
import shutil
import subprocess
import sys

from webdriver import (Session, cleanup, click_text, private_home, reload_page, script_dialogs, sign_in_automation_user,
                       wait_until)
from checks import check, summary
from creative_export_test import program_beside_renderer

SECONDS = 5
PROJECT = {"_id": "p1", "name": "Garden", "updatedAt": 1, "status": "draft", "locales": ["en-US"],
           "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]}
DESIGN = {
    "projectId": "p1",
    "name": "Garden · Search video",
    "document": {
        "schemaVersion": 1, "id": "doc1", "projectId": "p1", "locale": "en-US", "target": "apple-search-video",
        "theme": {"colors": ["#0f172a"], "headlineFont": "Inter", "bodyFont": "Inter", "cornerRadius": 40},
        "shelf": {"elements": [], "revision": 0},
        "artboards": [{
            "id": "banner", "name": "Banner", "width": 3840, "height": 2560, "revision": 0,
            "background": {"kind": "linear-gradient", "angle": 90,
                           "stops": [{"color": "#0f172a", "offset": 0}, {"color": "#2563eb", "offset": 1}]},
            "elements": [], "motion": {"duration": SECONDS},
        }],
    },
}

# The search picture's design: two artboards, each a file of its own when downloaded.
STILLS = {
    "projectId": "p1",
    "name": "Garden · Search picture",
    "document": {
        "schemaVersion": 1, "id": "doc2", "projectId": "p1", "locale": "en-US", "target": "apple-search",
        "theme": {"colors": ["#0f172a"], "headlineFont": "Inter", "bodyFont": "Inter", "cornerRadius": 40},
        "shelf": {"elements": [], "revision": 0},
        "artboards": [
            {"id": f"still{n}", "name": name, "width": 3840, "height": 2560, "revision": 0,
             "background": {"kind": "solid", "color": colour}, "elements": []}
            for n, (name, colour) in enumerate([("Meadow", "#166534"), ("Orchard", "#9a3412")], start=1)
        ],
    },
}


def main():
    binary, renderer = sys.argv[1], sys.argv[2]
    home, env = private_home()
    folder, program = program_beside_renderer(binary, renderer)
    films = os.path.join(home, "films")
    stills = os.path.join(home, "stills")
    os.makedirs(films)
    os.makedirs(stills)
    script_dialogs(home, env, [[films], [stills]])
    session = Session(program, env)
    try:
        check("the test user is signed in", sign_in_automation_user(session, {"projects": [PROJECT], "designs": [DESIGN, STILLS]}, {"talvoy:screenshots-mode:p1": "search", "talvoy:art-format:p1:search": "video"}))

        def click(selector, text):

            return click_text(session, selector, text)
        check("the project opens", wait_until(lambda: click('nav[aria-label="Projects"] .fr-project-entry', "Garden")))
        check("the Store Media section opens",
              wait_until(lambda: click('nav[aria-label="Project sections"] button', "Store Media")))
        check("the search video design loads with its export button", wait_until(lambda: click("button", "Export video")))
        check("Export video (en-US) starts the export",
              wait_until(lambda: click('[role=menuitem]', "Export video (en-US)")))

        film = os.path.join(films, "Garden-Banner-en-US.mp4")
        done = session.wait_for("""
            const toasts = [...document.querySelectorAll('.tv-toast-stack, [role=alert]')].map(e => e.textContent);
            return toasts.find(t => t.includes("Video exported.") || !t.includes("Rendering")) ?? null;
        """, seconds=240)
        check("the export reports it is finished", done is not None and "Video exported." in done, done)
        check("the film is saved under <project>-<artboard>-<language>.mp4", os.path.exists(film), os.listdir(films))
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
             "-show_entries", "stream=nb_read_frames,r_frame_rate,width,height", "-of", "json", film],
            capture_output=True, text=True)
        streams = json.loads(probe.stdout or "{}").get("streams", [{}])
        stream = streams[0] if streams else {}
        check(f"ffprobe reads 1920 x 1280 at 30/1 with {SECONDS * 30} frames",
              stream.get("nb_read_frames") == str(SECONDS * 30) and stream.get("r_frame_rate") == "30/1" and
              (stream.get("width"), stream.get("height")) == (1920, 1280), (stream, probe.stderr))

        # The search placement's picture: its design's artboards, each downloaded as a file.
        session.run("localStorage.setItem('talvoy:art-format:p1:search', 'image');")
        check("the window reloads with the search picture", reload_page(session))
        check("the project opens again", wait_until(lambda: click('nav[aria-label="Projects"] .fr-project-entry', "Garden")))
        check("the Store Media section opens again",
              wait_until(lambda: click('nav[aria-label="Project sections"] button', "Store Media")))
        check("the search picture's design loads with its Export menu", wait_until(lambda: click("button", "Export")))
        check("Download files (PNG) starts the download",
              wait_until(lambda: click('[role=menuitem]', "Download files (PNG)")))
        expected = ["Garden-1-Meadow.png", "Garden-2-Orchard.png"]
        written = wait_until(lambda: sorted(os.listdir(stills)) == expected, seconds=120)
        check("one PNG file per artboard is written, the last artboard's included", written, os.listdir(stills))
    finally:
        session.close()
        cleanup(home)
        shutil.rmtree(folder, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

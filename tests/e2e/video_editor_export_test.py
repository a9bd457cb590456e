"""A Google Play video built in the real window's video editor (an image scene and a title card,
3 s each, "slide"), with the in-memory hosted backend, at "HD (1280 × 720)", autosaved and exported
for "en-US" through the bridge, the native export and clipwright into a folder chosen in the
(scripted) folder dialog: ffprobe reads one H.264 stream of 1280 × 720 at 30/1 with exactly 180
frames and one AAC stream, and no finished result is left for recovery.

    video_editor_export_test.py <path of talvoy> <path of clipwright> [<path of talvoy-call>]

With talvoy-call it also prints the export's frames per second beside the same frames pushed
through talvoy-call into the same native stream.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from webdriver import Session, WebDriverError, cleanup, sign_in_automation_user, wait_until
from checks import check, summary
from creative_export_test import export_window

PROJECT = {"_id": "p1", "name": "Garden", "updatedAt": 1, "status": "draft", "locales": ["en-US"],
           "primaryLocale": "en-US", "targets": ["play-phone"]}

# Page helpers: buttons and menu items by their accessible name, drop-downs of the kit, and
# fields set as a user's typing sets them.
HELPERS = """
const name = (e) => (e.getAttribute("aria-label") ?? (e.querySelector(".fr-ellipsis") ?? e).textContent).trim();
const visible = (e) => e.offsetParent !== null;
window.videoTest = {
  click(selector, label) {
    const found = [...document.querySelectorAll(selector)].find((e) => name(e) === label && !e.disabled && visible(e));
    if (!found) return false;
    found.click();
    return true;
  },
  type(selector, value, enter) {
    const field = document.querySelector(selector);
    if (!field) return false;
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set;
    setter.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    if (enter) field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    return true;
  },
};
"""


def compare_speed(call, film, seconds_in_window, home, env):
    """Frames per second of the window's export (drawing, streaming, saving) beside the film's own
    frames pushed from disk through talvoy-call into the same native stream and renderer."""
    stills = os.path.join(home, "stills")
    os.makedirs(stills)
    subprocess.run(["ffmpeg", "-v", "error", "-i", film, "-q:v", "2", os.path.join(stills, "%03d.jpg")], check=True)
    frames = []
    for name in sorted(os.listdir(stills)):
        with open(os.path.join(stills, name), "rb") as f:
            frames.append(base64.b64encode(f.read()).decode())
    card = {"kind": "card", "url": None, "duration": 3, "trimStart": 0, "volume": 0, "motion": "none", "transition": "cut"}
    stream = {"width": 1280, "height": 720, "fps": 30, "store": "play", "scenes": [card, card], "music": None}
    data = tempfile.mkdtemp(prefix="talvoy-call-data-", dir=home)
    job = "6f1c2a7e-3d4b-4c5a-9e8f-0a1b2c3d4e5f"
    process = subprocess.Popen([call], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                               env={**env, "XDG_DATA_HOME": data})

    def send(line):
        process.stdin.write(json.dumps(line) + "\n")
        process.stdin.flush()

    def answer():
        while True:
            line = json.loads(process.stdout.readline())
            if "event" not in line:
                return line
    began = time.monotonic()
    send({"command": "prepare_creative_video", "args": {"id": job}})
    send({"command": "start_creative_stream", "args": {"id": job, "input": stream}})
    for frame in frames:
        send({"command": "push_creative_frame", "raw_base64": frame, "headers": {"x-video-id": job}})
    send({"command": "finish_creative_stream", "args": {"id": job}})
    answers = [answer() for _ in range(len(frames) + 3)]
    seconds = time.monotonic() - began
    process.stdin.close()
    process.wait(timeout=60)
    check("talvoy-call renders the film's frames", len(frames) == 180 and all("ok" in a for a in answers),
          [a for a in answers if "ok" not in a][:3])
    window_fps = 180 / seconds_in_window
    call_fps = len(frames) / seconds
    print(f"speed: window export {window_fps:.1f} frames/s, talvoy-call from disk {call_fps:.1f} frames/s, "
          f"ratio {window_fps / call_fps:.2f}")


class StopRun(Exception):
    pass


def main():
    home, env, folder, program, films = export_window(sys.argv[1], sys.argv[2])
    # The window's content policy lets pictures be fetched only from its own origin and the
    # service hosts: the scene shows a device picture shipped with the interface.
    url = "/mockups/mockup-android.png"
    seed = {"projects": [PROJECT],
            "images": [{"_id": "shot", "projectId": "p1", "kind": "screenshot", "fileName": "phone.png", "url": url}]}
    session = Session(program, env)
    try:
        check("the test user is signed in", sign_in_automation_user(session, seed, {"talvoy:screenshots-mode:p1": "play-videos"}))

        def page(script, *args):
            try:
                return session.run(HELPERS + script, *args)
            except WebDriverError:
                return False

        def click(selector, label):
            return wait_until(lambda: page("return window.videoTest.click(arguments[0], arguments[1]);", selector, label))

        def choose(combobox, option):
            return click('[role=combobox]', combobox) and click('[role=option]', option)

        def step(name, ok, detail=""):
            """A check the following steps depend on: a failure ends the run."""
            check(name, ok, detail)
            if not ok:
                raise StopRun()

        step("the project opens", click('nav[aria-label="Projects"] .fr-project-entry', "Garden"),
             page("return document.body.innerText.slice(0, 300);"))
        step("Store Media opens", click('nav[aria-label="Project sections"] button', "Store Media"))
        step("the video editor shows", session.wait_for("return document.body.innerText.includes('Make your first video');") is True)

        step("Add scene opens the picker", click("button", "Add scene to start the video"))
        step("the project's picture is chosen", click("[role=dialog] button", "phone.png"))
        step("the scene is 3 s long", wait_until(lambda: page(
            "return window.videoTest.type('section[aria-label^=\"Scene 1\"] input[type=number]', '3', true);"))
              and session.wait_for("return document.body.innerText.includes('Scene 1 · 3s');") is True)
        step("its transition is Slide", choose("Transition", "Slide"))
        step("a title card is added", click("button", "More") and click("[role=menuitem]", "Add title card"))
        step("the card slides in too", choose("Transition", "Slide"))
        step("the card has its text", wait_until(lambda: page(
            "return window.videoTest.type('section[aria-label^=\"Scene 2\"] textarea', 'Plan your week');")))
        step("Video settings open", click("button", "Video settings"))
        step("HD is chosen", choose("Resolution", "HD (1280 × 720)") and click("[role=dialog] button", "Done"))
        shown = session.wait_for("return document.body.innerText.includes('Google Play · Promo video · 1280 × 720');")
        step("the video is 1280 × 720", shown is True)
        step("the video is autosaved", session.wait_for(
            "return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Saved');") is True)

        step("the export dialog opens", click('[role=toolbar] button', "Export video"))
        exporting = time.monotonic()
        step("the export starts", click("[role=dialog] button", "Export video"))
        notice = session.wait_for(
            "return document.body.innerText.includes('Video exported. Upload it to YouTube') ? true : "
            "[...document.querySelectorAll('[role=alert]')].map((e) => e.textContent).join(' ') || null;", seconds=240)
        step("the export finishes with the Google Play notice", notice is True, notice)
        exported = time.monotonic() - exporting

        film = os.path.join(films, "Video 1-en-US.mp4")
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-count_frames", "-show_entries",
             "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "json", film],
            capture_output=True, text=True)
        streams = json.loads(probe.stdout or "{}").get("streams", [])
        video = [s for s in streams if s.get("codec_type") == "video"]
        audio = [s for s in streams if s.get("codec_type") == "audio"]
        check("one H.264 stream of 1280 × 720 at 30/1 with 180 frames",
              len(video) == 1 and video[0].get("codec_name") == "h264" and
              (video[0].get("width"), video[0].get("height")) == (1280, 720) and
              video[0].get("r_frame_rate") == "30/1" and video[0].get("nb_read_frames") == "180",
              (os.listdir(films), streams, probe.stderr))
        check("one AAC stream", len(audio) == 1 and audio[0].get("codec_name") == "aac", streams)
        results = os.path.join(home, "data", "com.brenvaltiko.talvoy", "asc-recovery", "video-results")
        left = os.listdir(results) if os.path.isdir(results) else []
        check("no finished result is left for recovery", left == [], left)
        if len(sys.argv) > 3 and video:
            compare_speed(sys.argv[3], film, exported, home, env)
    except StopRun:
        pass
    finally:
        session.close()
        cleanup(home)
        shutil.rmtree(folder, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

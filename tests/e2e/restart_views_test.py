"""End to end through the real program: views that tell the truth after a failed read and a kill.

- The designer's own design read failing ("designs:getBase", failed by the test backend's seed)
  stands in place of the design with its reason and Try again, the toolbar kept.
- The video editor reopens the video it was on after the program is killed and started again
  over the same profile (the test backend keeps its writes there), instead of "Make your first
  video".

    restart_views_test.py <path of talvoy>
"""
import json
import sys

from checks import check, summary
from webdriver import Session, cleanup, open_project, private_home, sign_in_automation_user, stop_program

PROJECT = {"_id": "p1", "name": "Orbit", "updatedAt": 1, "status": "draft", "locales": ["en-US"],
           "primaryLocale": "en-US", "targets": ["iphone-69-portrait", "play-phone"]}


def click(session, text, scope="button"):
    return session.wait_for(f"""
        const b = [...document.querySelectorAll({json.dumps(scope)})].find(
            b => b.textContent.trim() === {json.dumps(text)} && !b.disabled);
        if (b) b.click();
        return Boolean(b);
    """)


def choose_media(session, label):
    """Picks `label` in the screenshots section's "Media type" drop-down."""
    return session.wait_for(f"""
        const box = document.querySelector('[role="combobox"][aria-label="Media type"]');
        if (!box) return false;
        if (box.textContent.includes({json.dumps(label)})) return true;
        const option = [...document.querySelectorAll('[role="option"]')].find(o => o.textContent.trim() === {json.dumps(label)});
        if (option) option.click(); else box.click();
        return false;
    """)


def shown_video(session, seconds=30):
    """The bound video's name once its scenes show; "empty" when the editor stays on its empty
    state (it shows it for a moment while it opens a video)."""
    shown = session.wait_for("""
        if (document.body.innerText.includes("Make your first video")) return null;
        return [...document.querySelectorAll("strong")].map(s => s.textContent).find(t => /^Video \\d+$/.test(t)) ?? null;
    """, seconds)
    return shown or "empty"


def designer_read_failed(binary):
    home, env = private_home()
    session = Session(binary, env)
    try:
        check("failed read: the window comes up with the automation user",
              sign_in_automation_user(session, {"projects": [PROJECT], "failReads": ["designs:getBase"]}))
        check("failed read: the project opens", open_project(session, "Orbit"))
        check("failed read: Store Media opens", click(session, "Store Media"))
        shown = session.wait_for("""
            const alert = [...document.querySelectorAll('[role="alert"]')].find(a => a.textContent.includes("The design could not load"));
            if (!alert) return null;
            return { text: alert.textContent, retry: Boolean([...alert.querySelectorAll("button")].find(b => b.textContent.trim() === "Try again")),
                     toolbar: Boolean(document.querySelector('[role="combobox"][aria-label="Media type"]')) };
        """)
        check("failed read: the design's place says it could not load, why, and offers Try again, the toolbar kept",
              bool(shown) and "The backend could not be reached." in shown["text"] and shown["retry"] and shown["toolbar"], shown)
    finally:
        session.close()
        cleanup(home)


def video_after_kill(binary):
    home, env = private_home()
    seed = {"projects": [PROJECT]}
    session = Session(binary, env)
    try:
        check("video: the window comes up with the automation user", sign_in_automation_user(session, seed))
        check("video: the project opens", open_project(session, "Orbit"))
        check("video: Store Media opens", click(session, "Store Media"))
        check("video: the Google Play video editor opens", choose_media(session, "Google Play video"))
        for n in (1, 2):
            added = session.wait_for(f"""
                if (document.querySelector('[aria-label^="Scene {n}: "]')) return true;
                const item = [...document.querySelectorAll('[role="menuitem"]')].find(i => i.textContent.trim() === "Add title card");
                if (item) item.click(); else document.querySelector('button[aria-label="More"]')?.click();
                return false;
            """, 30)
            check(f"video: title card {n} is added", added)
        check("video: it is saved", click(session, "Save"))
        check("video: the editor is on Video 1", shown_video(session) == "Video 1")
        # Let the page's storage reach the disk before the kill, as a user's pause would.
        session.wait_for("""return await new Promise(r => setTimeout(() => r(true), 1500));""")
        stop_program(binary, home)
        session.close()

        session = Session(binary, env)
        check("video: the window comes up again after the kill", sign_in_automation_user(session, seed))
        check("video: the project opens again", open_project(session, "Orbit"))
        click(session, "Store Media")
        check("video: the Google Play video editor opens again", choose_media(session, "Google Play video"))
        shown = shown_video(session)
        state = session.run("""return { picker: document.querySelector('[role="combobox"][aria-label="Videos"]')?.textContent,
            keys: Object.keys(localStorage).filter(k => /video|creative|test-backend-state/.test(k)).map(k => k + "=" + localStorage.getItem(k).slice(0, 120)) };""")
        check("video: after the kill the editor reopens Video 1, not an empty video", shown == "Video 1", {"shown": shown, **state})
    finally:
        session.close()
        cleanup(home)


def main():
    binary = sys.argv[1]
    designer_read_failed(binary)
    video_after_kill(binary)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

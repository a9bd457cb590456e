"""A publish killed in the middle and resumed at start-up, through the real window: the App Store
Connect key is saved, the app connected and a text edited; the publish's first text update is
held at talvoy-fakes and the program killed there. At the next start the program resumes the job
by itself; the Stores section, never refreshed, shows it finished: no running job left, the
History's publish "completed", its run closed in the test backend.

    journey_resumed_publish_test.py <talvoy> <talvoy-fakes> <build folder's test-results>
"""
import sys

from checks import check, summary
from journey_app_store_test import KEY_ID, PROJECT, connect_app, fakes_state, save_key_in_settings
from journey_uploads_test import job_of, kept_state_on_disk
from journeys import Journey, key_texts, wait_dialog_text
from stores_window_test import click, type_into_field
from webdriver import open_project, wait_until

ASC_API = "api.appstoreconnect.apple.com"


def start_held_publish(journey):
    """Edits the promotional text and publishes; the job's first text update is held at the fake."""
    session = journey.session
    check("resumed: the promotional text is typed", type_into_field(session, "Promotional text", "Now with orbit reminders."))
    session.run("document.querySelector('[data-e2e-field]')?.removeAttribute('data-e2e-field');")
    check("resumed: the edit is saved", session.wait_for("""
        const languages = [...document.querySelectorAll("nav[aria-label=Languages] button.st-language")];
        return languages.length > 0 && languages.every(b => b.innerText.includes("Saved")) || null;"""))
    check("resumed: the fake holds the first text update", journey.control(
        {"hold_nth": 1, "host": ASC_API, "match": "PATCH:/v1/appStoreVersionLocalizations/*"}) == {"ok": True})
    check("resumed: Publish opens the dialog", click(session, "Publish"))
    check("resumed: Check changes makes a plan", click(session, "Check changes", "[role=dialog] button"))
    check("resumed: the plan is confirmed", session.wait_for("""
        const box = [...document.querySelectorAll("[role=dialog] label")].find(l => l.textContent.trim() === "I checked these changes");
        if (box) box.click();
        return Boolean(box);""", 120))
    check("resumed: Publish starts the job", click(session, "Publish", "[role=dialog] button"))
    check("resumed: the dialog follows the job", wait_dialog_text(session, "Publishing to Apple"))
    held = journey.wait_for_request(lambda r: r.get("held"))
    check("resumed: the text update reached the fake and is held", held, journey.requests()[-5:])


SEED = {"projects": [PROJECT]}


def held_publish_journey(name, binary, fakes_program, results):
    """A journey with the key in a keyring (it outlives the kill, so the resumed job can read it)."""
    _, p8 = key_texts(KEY_ID)
    return Journey(name, binary, fakes_program, results, fakes_state(p8), secret_service=True), p8


def publish_killed_while_held(journey, p8):
    """Saves the key, connects the app, starts the held publish and kills the program once the run
    naming its job is on disk."""
    journey.start(SEED)
    save_key_in_settings(journey, p8)
    connect_app(journey)
    start_held_publish(journey)
    job = job_of(journey, "asc_publish") or {}
    kept = wait_until(lambda: job.get("id") and job["id"] in kept_state_on_disk(journey.home), 30, interval=0.2)
    check("resumed: the run naming the publish's job is on disk before the kill", kept, job)
    journey.kill()


def journey_resumed_publish(binary, fakes_program, results):
    journey, p8 = held_publish_journey("resumed-publish", binary, fakes_program, results)
    try:
        publish_killed_while_held(journey, p8)

        session = journey.start(SEED)
        check("resumed: the project opens after the restart", open_project(session, PROJECT["name"]))
        check("resumed: the Stores section opens after the restart", click(session, "Stores"))
        finished = session.wait_for("""
            const running = [...document.querySelectorAll("section[aria-label=Jobs]")].some(r => r.innerText.includes("Publish to App Store"));
            const row = [...document.querySelectorAll("section[aria-label=History] li")].find(li => li.innerText.includes("publish"));
            return (!running && row && /publish\\s*·\\s*App Store[\\s\\S]*completed/.test(row.innerText)) ? row.innerText : null;""", 150)
        journey.screenshot("stores-after-resumed-publish")
        check("resumed: without a Refresh the Stores section shows the resumed publish completed", finished,
              session.run("return document.querySelector('main')?.innerText.slice(0, 1500) ?? '';"))
        pulled = session.wait_for("""
            const text = document.querySelector("main")?.innerText ?? "";
            return text.includes("Published to App Store Connect.") && !text.includes("Link this project") || null;""", 60)
        check("resumed: the listing is pulled again once the key is known, and says it was published", pulled,
              session.run("return document.querySelector('main')?.innerText.slice(0, 600) ?? '';"))
        done = job_of(journey, "asc_publish") or {}
        check("resumed: the job itself completed", done.get("status") == "completed", done)
    finally:
        journey.close()


def main():
    binary, fakes_program, results = sys.argv[1:4]
    journey_resumed_publish(binary, fakes_program, results)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

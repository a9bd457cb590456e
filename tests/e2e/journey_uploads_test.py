"""A user's journey through the real window: an .ipa and an .aab from Downloads are uploaded from
the Builds section; the program is killed (SIGKILL) while talvoy-fakes holds the .aab's second
chunk and started again. The upload handed back at the start fails once at Google Play (the fake
answers its first chunk with 503), Builds shows it with that text and Retry, and Retry takes it to
its end: Google Play gets exactly one commit and one track write, App Store Connect one build,
nothing twice.

    journey_uploads_test.py <talvoy> <talvoy-fakes> <build folder's test-results>
"""
import json
import os
import sqlite3
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from build_upload_crash_test import write_aab, write_ipa  # noqa: E402
from checks import check, summary  # noqa: E402
from journeys import Journey, choose_menu_item, dialog_text, key_texts, wait_dialog_text  # noqa: E402
from stores_window_test import click  # noqa: E402
from webdriver import open_project, wait_until  # noqa: E402

KEY_ID = "2X9R4HXF34"
ISSUER_ID = "57246542-96fe-1a63-e053-0824d011072a"
BUNDLE = "com.example.tide"
APP = {"id": "6446000001", "name": "Tide", "bundle_id": BUNDLE, "sku": "TIDE1"}
PROJECT = {"_id": "p-tide", "name": "Tide", "updatedAt": 1766000000000, "status": "draft",
           "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-6.9", "play-phone"],
           "ascAppId": APP["id"], "ascBundleId": BUNDLE, "playPackageName": BUNDLE, "playAppName": "Tide"}
PLAY_API = "androidpublisher.googleapis.com"
BUNDLES = f"/upload/androidpublisher/v3/applications/{BUNDLE}/edits/*/bundles"


def fakes_state(p8, rsa):
    return {
        "app_store_connect": {"keys": [{"key_id": KEY_ID, "pem": p8}], "apps": [APP], "versions": [
            {"id": "v-1", "app_id": APP["id"], "version_string": "1.0", "platform": "IOS",
             "app_store_state": "PREPARE_FOR_SUBMISSION", "app_version_state": "PREPARE_FOR_SUBMISSION"}]},
        "google_play": {"keys": [rsa], "apps": {BUNDLE: {
            "details": {"defaultLanguage": "en-US"},
            "tracks": [{"track": "internal", "releases": [{"versionCodes": ["1"], "status": "completed"}]}],
            "bundles": [{"versionCode": 1}]}}},
    }


def connect_keys(journey, p8, rsa):
    saved = journey.invoke("save_asc_credential", {"input": {
        "label": "Team", "keyType": "team", "keyId": KEY_ID, "issuerId": ISSUER_ID, "privateKeyPem": p8}})
    asc = saved.get("ok", {}).get("id", "")
    key_file = json.dumps({"type": "service_account", "client_email": "ci@example.iam.gserviceaccount.com",
                           "private_key": rsa, "token_uri": "https://oauth2.googleapis.com/token"})
    play = journey.invoke("save_google_play_credential", {"input": {"label": "Play", "serviceAccountJson": key_file}})
    play_id = play.get("ok", {}).get("id", "")
    bound = [journey.invoke("bind_asc_project", {"input": {"projectId": PROJECT["_id"], "credentialId": asc}}),
             journey.invoke("bind_play_project", {"input": {"projectId": PROJECT["_id"], "credentialId": play_id}})]
    check("uploads: both keys are saved and the project bound to them",
          asc.startswith("asc:") and play_id.startswith("google_play:") and all("ok" in b for b in bound), [saved, play, bound])


def upload_from_downloads(journey, menu_item, file_name):
    """More → the upload item → Look in Downloads → the file → Upload."""
    session = journey.session
    check(f"uploads: {menu_item} opens the upload dialog",
          choose_menu_item(session, menu_item) and wait_dialog_text(session, "Look in Downloads"), dialog_text(session))
    check(f"uploads: Downloads offers {file_name}",
          click(session, "Look in Downloads", "[role=dialog] button") and wait_dialog_text(session, file_name),
          dialog_text(session))
    check(f"uploads: the upload of {file_name} starts", click(session, "Upload", "[role=dialog] button"))


def job_of(journey, job_type):
    jobs = journey.invoke("list_jobs", {}).get("ok", [])
    return next((j for j in jobs if j.get("type") == job_type), None)


# Google Play's answer to the resumed upload's first chunk, once.
UNAVAILABLE = "The service is currently unavailable."
FAILURE_TEXT = f"Google Play 503: {UNAVAILABLE}"


def kept_state_on_disk(home):
    """The test backend's kept writes as WebKit has written them to the profile's local storage
    (a kill loses what is only in memory)."""
    path = os.path.join(home, "data", "com.brenvaltiko.talvoy", "webview", "localstorage",
                        "talvoy-app_localhost_0.localstorage")
    try:
        with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5) as db:
            row = db.execute("SELECT value FROM ItemTable WHERE key = 'talvoy:test-backend-state'").fetchone()
    except sqlite3.Error:
        return ""
    return row[0].decode("utf-16-le", errors="replace") if row else ""


def jobs_region_text(session, seconds=60):
    """The shown "Jobs" region of the Builds view once it lists a failed job: its text as the user reads it."""
    return session.wait_for("""
        const region = [...document.querySelectorAll("section[aria-label=Jobs]")].find(r => r.offsetParent !== null);
        return region?.querySelector("[role=alert]") ? region.innerText : null;""", seconds)


def choose_play_panel(session):
    """The Builds view's Store choice set to Google Play."""
    return session.wait_for("""
        const option = [...document.querySelectorAll("[aria-label=Store] input[type=radio]")]
            .find(o => o.offsetParent !== null || o.closest("label")?.offsetParent)
            ?.closest("[role=radiogroup]")?.querySelectorAll("input[type=radio]")[1];
        if (option) option.click();
        return Boolean(option);""")


def journey_uploads(binary, fakes_program, results):
    rsa, p8 = key_texts(KEY_ID)
    journey = Journey("uploads", binary, fakes_program, results, fakes_state(p8, rsa), secret_service=True)
    try:
        downloads = os.path.join(journey.home, "Downloads")
        os.makedirs(downloads)
        write_ipa(os.path.join(downloads, "Tide.ipa"))
        write_aab(os.path.join(downloads, "Tide.aab"))
        seed = {"projects": [PROJECT]}
        session = journey.start(seed)
        connect_keys(journey, p8, rsa)
        check("uploads: the project opens", open_project(session, "Tide"))
        check("uploads: the Builds section opens", click(session, "Builds"))

        # The .ipa to App Store Connect, to its end.
        upload_from_downloads(journey, "Upload build…", "Tide.ipa")
        check("uploads: the .ipa is uploaded", wait_dialog_text(session, "Uploaded", 120), dialog_text(session))
        journey.screenshot("ipa-uploaded")
        click(session, "Done", "[role=dialog] button")

        # The .aab to Google Play; its second chunk is held at the fake and the program killed there.
        check("uploads: the Google Play panel opens", choose_play_panel(session))
        check("uploads: the fake holds the second chunk",
              journey.control({"hold_nth": 2, "host": PLAY_API, "match": f"PUT:{BUNDLES}"}) == {"ok": True})
        upload_from_downloads(journey, "Upload bundle…", "Tide.aab")
        held = journey.wait_for_request(lambda r: r.get("held"))
        check("uploads: the .aab's second chunk reached the fake and is held", held, journey.requests()[-5:])
        journey.screenshot("aab-second-chunk-held")
        # Builds finds the job after the restart through the sync run naming it: the kill waits until
        # WebKit has written that run to the profile.
        job = job_of(journey, "play_bundle_upload") or {}
        kept = wait_until(lambda: job.get("id") and job["id"] in kept_state_on_disk(journey.home), 30, interval=0.2)
        check("uploads: the run naming the upload's job is on disk before the kill", kept, job)
        journey.kill()

        check("uploads: the fake will refuse the resumed upload's first chunk once", journey.control({
            "answer_next": {"status": 503, "body": {"error": {"code": 503, "message": UNAVAILABLE, "status": "UNAVAILABLE"}}},
            "host": PLAY_API, "match": f"PUT:{BUNDLES}"}) == {"ok": True})
        session = journey.start(seed)
        check("uploads: the project opens after the restart", open_project(session, "Tide"))
        check("uploads: the Builds section opens after the restart", click(session, "Builds"))
        check("uploads: the Google Play panel opens after the restart", choose_play_panel(session))
        shown = jobs_region_text(session, 150)
        journey.screenshot("aab-failed-after-restart")
        check("uploads: Builds shows the interrupted upload as failed, with Google Play's answer and Retry",
              shown is not None and "Uploading Tide.aab" in shown and "Failed" in shown and FAILURE_TEXT in shown
              and "Retry" in shown, [shown, session.run("return document.querySelector('.rl-page')?.innerText ?? '';")])
        check("uploads: Retry sends the upload again", click(session, "Retry", "section[aria-label=Jobs] button"))

        # Until the retry is under way the job still reads failed: wait for its end, not for any end.
        completed = wait_until(lambda: (job_of(journey, "play_bundle_upload") or {}).get("status") == "completed", 150, interval=1)
        check("uploads: the retried upload completes", completed, job_of(journey, "play_bundle_upload"))
        cleared = session.wait_for("""
            const regions = [...document.querySelectorAll("section[aria-label=Jobs]")].filter(r => r.offsetParent !== null);
            const page = document.querySelector(".rl-page")?.innerText ?? "";
            return (!regions.some(r => r.innerText.includes("Uploading Tide.aab")) && page.includes("Version code 2")) || null;""")
        journey.screenshot("aab-retried")
        check("uploads: once it is done Builds lists the upload no more and offers its bundle, version code 2", cleared,
              session.run("return document.querySelector('.rl-page')?.innerText ?? '';"))

        requests = journey.requests()
        # Every request counts, whatever the fake answered: a second commit is a fault even if refused.
        commits = [r for r in requests if r["host"] == PLAY_API and r["path"].endswith(":commit")]
        check("uploads: Google Play got exactly one commit", len(commits) == 1,
              [(r["method"], r["path"], r.get("status")) for r in requests if r["host"] == PLAY_API])
        drafts = [r for r in requests if r["method"] == "PUT" and r["path"].endswith("/tracks/internal")]
        check("uploads: the bundle went onto the track once", len(drafts) == 1, drafts)
        created = [r for r in requests if r["method"] == "POST" and r["path"] == "/v1/buildUploads"]
        check("uploads: App Store Connect got one build, not two", len(created) == 1,
              [(r["method"], r["path"], r.get("status")) for r in requests if r["host"] == "api.appstoreconnect.apple.com"])
        # The App Store pane's reads (release status, builds, review submissions) are answered as
        # the API answers them: the pane is seen working, not "could not load".
        unanswered = [(r["method"], r["path"], r.get("status")) for r in requests
                      if r["host"] == "api.appstoreconnect.apple.com" and r["method"] == "GET" and r.get("status", 200) >= 400]
        check("uploads: App Store Connect answered every read of the App Store pane", not unanswered, unanswered)
    finally:
        journey.close()


def main():
    binary, fakes_program, results = sys.argv[1:4]
    journey_uploads(binary, fakes_program, results)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

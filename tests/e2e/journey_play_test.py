"""A user's journey through the real window with Google Play: the key file is chosen in the
settings, the listing of two languages pulled, the title of each changed and published, then a
bundle sent to production at 10 %; Google Play (talvoy-fakes) ends with both new titles and a
production release in progress for a tenth of the users.

    journey_play_test.py <talvoy> <talvoy-fakes> <build folder's test-results>
"""
import json
import os
import sys

from checks import check, summary
from journeys import (Journey, choose_option, key_texts, confirm, open_section, publish_in_dialog, type_into,
                      wait_dialog_text)
from stores_window_test import click, text_shown
from webdriver import open_project

PACKAGE = "com.example.comet"
API = "androidpublisher.googleapis.com"
EDITS = f"/androidpublisher/v3/applications/{PACKAGE}/edits"
PROJECT = {"_id": "p-comet", "name": "Comet Log", "updatedAt": 1766000000000, "status": "draft",
           "locales": ["en-US", "de-DE"], "primaryLocale": "en-US", "targets": ["play-phone"],
           "playPackageName": PACKAGE, "playAppName": "Comet Log"}
TITLE = "Comet Log for skywatchers"
NEW_TITLE = "Comet Log: a sky diary"
GERMAN_TITLE = "Comet Log für Sternfreunde"
NEW_GERMAN_TITLE = "Comet Log: ein Himmelstagebuch"


def fakes_state(pem):
    return {"google_play": {"keys": [pem], "apps": {PACKAGE: {
        "details": {"defaultLanguage": "en-US"},
        "listings": [{"language": "en-US", "title": TITLE, "shortDescription": "Track every comet you see.",
                      "fullDescription": "A night-sky journal for the comets you have seen.", "video": ""},
                     {"language": "de-DE", "title": GERMAN_TITLE, "shortDescription": "Jeder Komet, den du siehst.",
                      "fullDescription": "Ein Tagebuch des Nachthimmels für deine Kometen.", "video": ""}],
        "tracks": [{"track": "production", "releases": [{"name": "2.1.0", "versionCodes": ["21"], "status": "completed"}]},
                   {"track": "internal", "releases": [{"name": "2.2.0", "versionCodes": ["22"], "status": "completed"}]}],
        "bundles": [{"versionCode": 21}, {"versionCode": 22}]}}}}


def save_key_in_settings(journey, pem):
    """Settings → Google Play → the key's .json file chosen → Save."""
    session = journey.session
    key_file = os.path.join(journey.home, "comet-publisher.json")
    with open(key_file, "w") as f:
        json.dump({"type": "service_account", "client_email": "publisher@example.iam.gserviceaccount.com",
                   "private_key": pem, "token_uri": "https://oauth2.googleapis.com/token"}, f)
    check("play: the settings open", click(session, "Settings", ".fr-layout button"))
    check("play: the Google Play section opens", open_section(session, "Google Play"))
    picker = '[data-testid="google-play-key-file"] input[type="file"]'
    check("play: the key form is shown", session.wait_for(f"return document.querySelector('{picker}') !== null;"))
    session.type(session.find(picker), key_file)
    check("play: the chosen key file is read", session.wait_for(
        "return document.querySelector('[data-testid=\"google-play-key-file\"]')?.textContent.includes('comet-publisher.json') || null;"))
    check("play: Save stores the key", click(session, "Save"))
    check("play: the key is listed as saved", session.wait_for(
        "const l = await window.__TALVOY_BRIDGE__.invoke('list_credentials', {});"
        "return l.some(c => c.kind === 'google_play') || null;"))
    journey.screenshot("key-saved")
    listed = journey.invoke("list_credentials", {}).get("ok", [])
    credential = next((c["id"] for c in listed if c.get("kind") == "google_play"), "")
    bound = journey.invoke("bind_play_project", {"input": {"projectId": PROJECT["_id"], "credentialId": credential}})
    check("play: the project is linked to the saved key", "ok" in bound, bound)


def choose_language(session, name):
    """Clicks the language `name` in the listing's language list."""
    return session.wait_for(f"""
        const b = [...document.querySelectorAll("nav[aria-label=Languages] button")].find(
            b => b.querySelector("span")?.textContent.trim() === {json.dumps(name)});
        if (b) b.click();
        return b?.getAttribute("aria-current") === "true";""")


def pull_edit_publish(journey):
    session = journey.session
    check("play: the project opens", open_project(session, "Comet Log"))
    check("play: the Stores section opens", click(session, "Stores"))
    check("play: Refresh pulls the listing", click(session, "Refresh"))
    check("play: the pull reports two languages", text_shown(session, "Pulled 2 languages and 0 images from Google Play."))
    field = "section[aria-label=play-listing-fields] input"
    for language, title, new_title in (("English (U.S.)", TITLE, NEW_TITLE), ("German", GERMAN_TITLE, NEW_GERMAN_TITLE)):
        check(f"play: the {language} listing is chosen", choose_language(session, language))
        check(f"play: the pulled {language} title is in the form", session.wait_for(
            f"return document.querySelector('{field}')?.value === {json.dumps(title)} || null;"))
        type_into(session, field, new_title)
        check(f"play: the new {language} title is kept in the form", session.wait_for(
            f"return document.querySelector('{field}')?.value === {json.dumps(new_title)} || null;"))
    journey.screenshot("titles-edited")
    check("play: Publish opens the dialog once the edit is saved", click(session, "Publish"))
    check("play: the dialog is the Google Play publish", wait_dialog_text(session, "Publish to Google Play"))
    publish_in_dialog(journey, "Google Play")
    journey.screenshot("published")
    check("play: the publish dialog closes", click(session, "Close", "[role=dialog] button"))


def send_to_production(journey):
    session = journey.session
    check("play: the Builds section opens", click(session, "Builds"))
    check("play: the new bundle is chosen", choose_option(session, "Bundle", "2.2.0 (22)"))
    check("play: production is chosen", choose_option(session, "Track", "Production"))
    check("play: 10 % is chosen", choose_option(session, "Rollout", "10%"))
    journey.screenshot("release-chosen")
    check("play: Send to Production asks first", click(session, "Send to Production"))
    check("play: the question names the staged rollout", wait_dialog_text(session, "10% of users get it"))
    check("play: Send is confirmed", confirm(session, "Send"))
    check("play: the view reports the release", text_shown(session, "sent to Production"))
    journey.screenshot("sent-to-production")


def production_track(journey):
    """The production track as the last committed edit wrote it to Google Play (the fake's log);
    {} when no committed edit wrote one."""
    requests = journey.requests()
    committed = {r["path"][:-len(":commit")] for r in requests
                 if r["method"] == "POST" and r["path"].endswith(":commit") and r.get("status") == 200}
    writes = [r for r in requests if r["method"] in ("PUT", "PATCH") and r.get("status") == 200
              and r["path"].endswith("/tracks/production") and r["path"][:-len("/tracks/production")] in committed]
    return json.loads(writes[-1]["body"]) if writes else {}


def journey_play(binary, fakes_program, results):
    pem, _ = key_texts()
    journey = Journey("google-play", binary, fakes_program, results, fakes_state(pem))
    try:
        journey.start({"projects": [PROJECT]})
        save_key_in_settings(journey, pem)
        pull_edit_publish(journey)
        for language, title in (("en-US", NEW_TITLE), ("de-DE", NEW_GERMAN_TITLE)):
            listings = [r for r in journey.requests() if r["method"] in ("PUT", "PATCH")
                        and r["path"].endswith(f"/listings/{language}") and title in r.get("body", "")]
            check(f"play: the new {language} title went to Google Play", len(listings) >= 1,
                  [(r["method"], r["path"]) for r in journey.requests() if "/listings" in r["path"]])
        send_to_production(journey)
        # Every commit request counts, whatever the fake answered.
        commits = [r for r in journey.requests() if r["method"] == "POST" and r["path"].startswith(EDITS)
                   and r["path"].endswith(":commit")]
        check("play: the publish and the release each committed one edit", len(commits) == 2,
              [(r["method"], r["path"]) for r in journey.requests() if r["host"] == API])
        track = production_track(journey)
        staged = [r for r in track.get("releases", []) if [str(c) for c in r.get("versionCodes", [])] == ["22"]]
        check("play: the production track Google Play committed holds the bundle in progress for a tenth of the users",
              len(staged) == 1 and staged[0].get("status") == "inProgress" and staged[0].get("userFraction") == 0.1,
              track or [(r["method"], r["path"], r.get("status")) for r in journey.requests() if r["host"] == API])
    finally:
        journey.close()


def main():
    binary, fakes_program, results = sys.argv[1:4]
    journey_play(binary, fakes_program, results)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

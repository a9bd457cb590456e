"""End to end through the real program: a project with a Google Play package name refreshes its
listing in the Stores section and shows its tracks in the Builds section. Every command crosses
the bridge to the native side, which reaches the Google Play fake of talvoy-fakes; what the page
shows is what the fake holds, and the fake's request log shows the calls.

    play_window_test.py <path of talvoy> <path of talvoy-fakes>
"""
import json
import os
import subprocess
import sys

from focus_sampler import focus_button, on_body, press_enter_sampling_focus, while_held
from stores_window_test import click, control, requests_of, start_fakes, text_shown
from webdriver import Session, cleanup, invoke_script, private_home, reload_page
from checks import check, summary

PACKAGE = "com.example.comet"
API = "androidpublisher.googleapis.com"
TOKEN_URI = "https://oauth2.googleapis.com/token"
PROJECT = {"_id": "p-comet", "name": "Comet Log", "updatedAt": 1766000000000, "status": "draft",
           "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["play-phone"],
           "playPackageName": PACKAGE, "playAppName": "Comet Log"}
TITLE = "Comet Log for skywatchers"


def rsa_key(home):
    path = os.path.join(home, "play-key.pem")
    subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path],
                   check=True, capture_output=True)
    with open(path) as f:
        return f.read()


def fakes_state(pem):
    return {"google_play": {"keys": [pem], "apps": {PACKAGE: {
        "details": {"defaultLanguage": "en-US"},
        "listings": [{"language": "en-US", "title": TITLE, "shortDescription": "Track every comet you see.",
                      "fullDescription": "A night-sky journal for the comets you have seen.", "video": ""}],
        "tracks": [{"track": "production", "releases": [{"name": "2.1.0", "versionCodes": ["21"], "status": "completed"}]}],
        "bundles": [{"versionCode": 21}]}}}}


def refreshes_and_shows_tracks(binary, fakes_program):
    home, env = private_home()
    pem = rsa_key(home)
    fakes, ready, log = start_fakes(fakes_program, home, fakes_state(pem))
    env["TALVOY_TEST_CONNECT_TO"] = ",".join(ready["connect_to"])
    env["TALVOY_TEST_CA_FILE"] = ready["ca_file"]
    session = Session(binary, env)
    try:
        seed = json.dumps({"projects": [PROJECT]})
        session.run(f"""
            localStorage.setItem('talvoy:automation-user', 'true');
            localStorage.setItem('talvoy:test-backend', {json.dumps(seed)});""")
        check("the page reloads with the automation user and the seed", reload_page(session))
        key_file = json.dumps({"type": "service_account", "client_email": "publisher@example.iam.gserviceaccount.com",
                               "private_key": pem, "token_uri": TOKEN_URI})
        saved = session.run(invoke_script("save_google_play_credential", json.dumps({"input": {
            "label": "Play", "serviceAccountJson": key_file}})))
        check("a Google Play key is saved through the bridge",
              str(saved.get("ok", {}).get("id", "")).startswith("google_play:"), saved)

        check("the seeded project opens", session.wait_for("""
            const card = [...document.querySelectorAll(".fr-card-main")].find(c => c.textContent.includes("Comet Log"));
            if (card) card.click();
            return Boolean(card);"""))
        check("the Stores section opens", click(session, "Stores"))
        check("the Google Play editor shows the connected app", text_shown(session, "Refresh"))
        check("Refresh takes the focus", focus_button(session, "Refresh"))
        listings = f"GET:/androidpublisher/v3/applications/{PACKAGE}/edits/*/listings"
        check("the fake holds the next listings read for a while",
              control(fakes, {"hold_nth": 1, "host": API, "apply": True, "match": listings}) == {"ok": True})
        pulled, samples = press_enter_sampling_focus(session, while_held(
            session, lambda line: control(fakes, line), lambda: any(r.get("held") for r in requests_of(log)),
            lambda: text_shown(session, "Pulled 1 language and 0 images from Google Play.")))
        check("the pull reports one language", pulled, samples)
        check("the focus never falls to the page body while it refreshes", not on_body(samples), samples)
        title = session.wait_for(f"""
            const input = document.querySelector("section[aria-label=play-listing-fields] input");
            return input && input.value === {json.dumps(TITLE)} ? input.value : null;""")
        check("the title Google Play holds is in the form", title == TITLE, title)

        check("the Builds section opens", click(session, "Builds"))
        check("the production track shows the fake's release",
              text_shown(session, "2.1.0 (21)"))

        # The listings read held for a while was answered on release, as it would have been at once.
        requests = [(r["method"], r["host"], r["path"], 200 if r.get("held") else r.get("status")) for r in requests_of(log)]
        check("the key was exchanged for a token",
              any(r[0] == "POST" and r[1] == "oauth2.googleapis.com" and r[2] == "/token" and r[3] == 200 for r in requests),
              requests)
        edits = f"/androidpublisher/v3/applications/{PACKAGE}/edits"
        check("edits were opened on the package",
              any(r[0] == "POST" and r[1] == API and r[2] == edits and r[3] == 200 for r in requests), requests)
        listings = [r for r in requests if r[0] == "GET" and r[1] == API and r[2].startswith(edits) and r[2].endswith("/listings")]
        check("the listings were read for the refresh", len(listings) >= 1 and all(r[3] == 200 for r in listings), requests)
        tracks = [r for r in requests if r[0] == "GET" and r[1] == API and r[2].startswith(edits) and r[2].endswith("/tracks")]
        check("the tracks were read for the Builds section", len(tracks) >= 1 and all(r[3] == 200 for r in tracks), requests)
    finally:
        session.close()
        fakes.stdin.close()
        fakes.wait(timeout=30)
        cleanup(home)


def main():
    binary, fakes_program = sys.argv[1], sys.argv[2]
    refreshes_and_shows_tracks(binary, fakes_program)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

"""End to end through the real program: the automation user's project connects to an App Store
app in the Stores section, refreshes its listing, edits a text and publishes it. Every command
crosses the bridge to the native side, which reaches the App Store Connect fake of talvoy-fakes;
the screenshot the page copies is the one the fake serves, byte for byte, and the published text
is read back from the fake.

    stores_window_test.py <path of talvoy> <path of talvoy-fakes>
"""
import base64
import json
import os
import struct
import subprocess
import sys
import zlib

from asc_keys import new_p8_key
from focus_sampler import focus_button, on_body, press_enter_sampling_focus, while_held
from webdriver import Session, cleanup, invoke_script, private_home, sign_in_automation_user
from checks import check, summary

KEY_ID = "2X9R4HXF34"
ISSUER_ID = "57246542-96fe-1a63-e053-0824d011072a"
APP_ID = "6446000001"
VERSION_ID = "v-100"
PROJECT = {"_id": "p-orbit", "name": "Orbit Notes", "updatedAt": 1766000000000, "status": "draft",
           "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]}
IMAGE_PATH = "/shot-1/1290x2796bb.png"


def png(width, height, rgb):
    """A small opaque PNG written here, so the bytes that must arrive are known exactly."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def fakes_state(pem, image):
    listing = {
        "reference_data": {"placementProfileGroups": [
            {"placementProfileGroupId": "G67", "displayClassId": "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY"}]},
        "app_infos": [{"id": "ai-1", "app_id": APP_ID}],
        "app_info_localizations": [{"id": "ail-en", "app_info_id": "ai-1",
                                    "attributes": {"locale": "en-US", "name": "Orbit Notes", "subtitle": "Notes in orbit"}}],
        "version_localizations": [{"id": "vl-en", "version_id": VERSION_ID, "attributes": {
            "locale": "en-US", "description": "Notes that follow you everywhere you go.", "keywords": "notes,orbit",
            "promotionalText": "", "supportUrl": "https://example.com/support", "marketingUrl": "", "whatsNew": ""}}],
        "placements": [{"id": "pl-1", "localization_id": "vl-en",
                        "attributes": {"placementType": "APP_SCREENSHOT", "placementGroup": "G67"}, "image_id": "img-1"}],
        "library_images": [{"id": "img-1", "attributes": {"fileName": "shot-1.png", "imageAsset": {
            "width": 1290, "height": 2796, "templateUrl": "https://is1-ssl.mzstatic.com/shot-1/{w}x{h}bb.{f}"}}}],
        "images": [{"path": IMAGE_PATH, "base64": base64.b64encode(image).decode()}],
    }
    return {"app_store_connect": {
        "keys": [{"key_id": KEY_ID, "pem": pem}],
        "apps": [{"id": APP_ID, "name": "Orbit Notes", "bundle_id": "com.example.orbit", "sku": "ORBIT1"}],
        "versions": [{"id": VERSION_ID, "app_id": APP_ID, "version_string": "1.0", "app_store_state": "PREPARE_FOR_SUBMISSION",
                      "app_version_state": "PREPARE_FOR_SUBMISSION"}],
        **listing}}


def start_fakes(program, home, state):
    path = os.path.join(home, "fakes-state.json")
    with open(path, "w") as f:
        json.dump(state, f)
    log = os.path.join(home, "fakes-requests.jsonl")
    process = subprocess.Popen([program, "--state", path, "--log", log], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    return process, json.loads(process.stdout.readline()), log


def requests_of(log):
    with open(log) as f:
        return [json.loads(line) for line in f]


def click(session, text, scope="button"):
    return session.wait_for(f"""
        const b = [...document.querySelectorAll({json.dumps(scope)})].find(
            b => b.textContent.trim() === {json.dumps(text)} && !b.disabled);
        if (b) b.click();
        return Boolean(b);
    """)


def control(fakes, line):
    """Sends talvoy-fakes a control line and answers its acknowledgement, once the line is in force."""
    fakes.stdin.write(json.dumps(line) + "\n")
    fakes.stdin.flush()
    return json.loads(fakes.stdout.readline())


def fake_listing(fakes):
    """The App Store listing as talvoy-fakes holds it now."""
    return control(fakes, {"app_store_listing": True}).get("listing", {})


def promotional_text(fakes):
    return [l["attributes"].get("promotionalText") for l in fake_listing(fakes)["version_localizations"]
            if l["id"] == "vl-en"]


def type_into_field(session, label, text):
    """Types into the listing form's field of that label, as the user does."""
    marked = session.wait_for(f"""
        const field = [...document.querySelectorAll("#apple-listing-fields textarea, #apple-listing-fields input")]
            .find(f => [...(f.labels ?? [])].some(l => l.textContent.startsWith({json.dumps(label)})));
        if (field) field.setAttribute("data-e2e-field", "edited");
        return Boolean(field);""")
    if not marked:
        return False
    session.replace_text(session.find('[data-e2e-field="edited"]'), text)
    return True


def publishes_a_text(session, fakes, log):
    """Edits the promotional text, checks the changes and publishes; the fake then holds the text."""
    new_text = "Now with orbit reminders."
    check("the promotional text is edited", type_into_field(session, "Promotional text", new_text))
    check("Publish opens the dialog once the edit is saved", click(session, "Publish"))
    dialog = "[role=dialog] button"
    check("the publish dialog offers a texts-only publish", session.wait_for("""
        const dialog = document.querySelector("[role=dialog]");
        return dialog && dialog.innerText.includes("Publish to Apple") && dialog.innerText.includes("Texts only")
            ? true : null;"""))
    check("Check changes takes the focus", focus_button(session, "Check changes", dialog))
    planned, samples = press_enter_sampling_focus(session, lambda: session.wait_for("""
        return [...document.querySelectorAll("[role=dialog] label")].some(l => l.textContent.trim() === "I checked these changes");"""))
    check("Check changes makes a plan", planned, samples)
    check("the focus never falls to the page body while the plan is made", not on_body(samples), samples)
    check("the plan is shown for confirmation", session.wait_for("""
        const box = [...document.querySelectorAll("[role=dialog] label")].find(
            l => l.textContent.trim() === "I checked these changes");
        if (box) box.click();
        return Boolean(box);"""))
    check("Publish starts the job", click(session, "Publish", dialog))
    done = session.wait_for("""
        const dialog = document.querySelector("[role=dialog]");
        return dialog && dialog.innerText.includes("Published to Apple") ? true : null;""", seconds=120)
    check("the job completes", done, done or session.run(
        "return document.querySelector('[role=dialog]')?.innerText ?? null;"))
    texts = promotional_text(fakes)
    check("the fake's listing carries the new text", texts == [new_text], texts)
    patches = [r for r in requests_of(log) if r["method"] == "PATCH"]
    check("the job patched the version localization once",
          [(r["path"], r.get("status")) for r in patches] == [("/v1/appStoreVersionLocalizations/vl-en", 200)],
          [(r["method"], r["path"], r.get("status")) for r in patches])


def text_shown(session, text):
    return session.wait_for(f"return document.body.innerText.includes({json.dumps(text)}) || null;")


def connects_and_refreshes(binary, fakes_program):
    home, env = private_home()
    pem = new_p8_key(home, KEY_ID)
    image = png(4, 8, (40, 90, 160))
    fakes, ready, log = start_fakes(fakes_program, home, fakes_state(pem, image))
    env["TALVOY_TEST_CONNECT_TO"] = ",".join(ready["connect_to"])
    env["TALVOY_TEST_CA_FILE"] = ready["ca_file"]
    session = Session(binary, env)
    try:
        check("the page reloads with the automation user and the seed",
              sign_in_automation_user(session, {"projects": [PROJECT]}))
        saved = session.run(invoke_script("save_asc_credential", json.dumps({"input": {
            "label": "Team", "keyType": "team", "keyId": KEY_ID, "issuerId": ISSUER_ID, "privateKeyPem": pem}})))
        check("a key is saved through the bridge", str(saved.get("ok", {}).get("id", "")).startswith("asc:"), saved)

        check("the seeded project opens", session.wait_for("""
            const card = [...document.querySelectorAll(".fr-card-main")].find(c => c.textContent.includes("Orbit Notes"));
            if (card) card.click();
            return Boolean(card);"""))
        check("the Stores section offers to connect", click(session, "Connect"))
        app = session.wait_for("""
            const dialog = document.querySelector("[role=dialog]");
            return dialog && dialog.innerText.includes("Orbit Notes · com.example.orbit") ? true : null;""")
        check("the connect dialog lists the app from App Store Connect", app)
        check("the version is offered", session.wait_for("""
            const dialog = document.querySelector("[role=dialog]");
            return dialog && dialog.innerText.includes("1.0 · PREPARE FOR SUBMISSION") ? true : null;"""))
        check("connecting starts", click(session, "Connect", "[role=dialog] button"))
        pulled = text_shown(session, "Pulled 1 language and 1 screenshot.")
        check("the first pull reports one language and one screenshot", pulled)
        check("Refresh takes the focus", focus_button(session, "Refresh"))
        check("the fake holds the next screenshot copy for a while",
              control(fakes, {"hold_nth": 1, "host": "is1-ssl.mzstatic.com", "apply": True, "match": f"GET:{IMAGE_PATH}"}) == {"ok": True})

        refreshed = while_held(session, lambda line: control(fakes, line), lambda: any(r.get("held") for r in requests_of(log)),
                               lambda: session.wait_for("""
            const b = [...document.querySelectorAll("button")].find(b => b.textContent.trim() === "Refresh");
            return b && b.getAttribute("aria-busy") === null && !document.body.innerText.includes("Copying screenshots") ? true : null;"""))
        done, samples = press_enter_sampling_focus(session, refreshed)
        check("the refresh completes", done, samples)
        check("the focus never falls to the page body while it refreshes", not on_body(samples), samples)
        name = session.run("return document.querySelector('#apple-listing-fields input')?.value ?? null;")
        check("the pulled name is in the form", name == "Orbit Notes", name)
        texts_before = promotional_text(fakes)

        # The screenshot copy held for a while was answered on release, as it would have been at once.
        requests = [(r["method"], r["host"], r["path"], 200 if r.get("held") else r.get("status")) for r in requests_of(log)]
        for wanted in [("GET", "api.appstoreconnect.apple.com", "/v1/apps", 200),
                       ("GET", "api.appstoreconnect.apple.com", f"/v1/apps/{APP_ID}/appStoreVersions", 200),
                       ("GET", "api.appstoreconnect.apple.com", f"/v1/appStoreVersions/{VERSION_ID}/appStoreVersionLocalizations", 200),
                       ("GET", "is1-ssl.mzstatic.com", IMAGE_PATH, 200)]:
            check(f"the native side asked {wanted[1]}{wanted[2]}",
                  any(r[0] == wanted[0] and r[1] == wanted[1] and r[2].startswith(wanted[2]) and r[3] == wanted[3]
                      for r in requests), requests)
        downloads = [r for r in requests if r[1] == "is1-ssl.mzstatic.com"]
        check("each pull copied the screenshot once", len(downloads) == 2, downloads)

        copied = session.run(invoke_script("download_asc_screenshot", json.dumps({"input": {
            "credentialId": saved["ok"]["id"], "url": "https://is1-ssl.mzstatic.com" + IMAGE_PATH}})))
        check("the screenshot's bytes arrive intact", base64.b64decode(copied.get("ok", "")) == image,
              str(copied)[:200])

        check("the fake starts with an empty promotional text", texts_before == [""], texts_before)
        publishes_a_text(session, fakes, log)
    finally:
        session.close()
        fakes.stdin.close()
        fakes.wait(timeout=30)
        cleanup(home)


def main():
    binary, fakes_program = sys.argv[1], sys.argv[2]
    connects_and_refreshes(binary, fakes_program)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

"""A user's journey through the real window with the App Store: the App Store Connect key is saved
in the settings, the app connected in the Stores section, texts of two languages edited, two
screenshots designed in Store Media (typed headlines, an uploaded screen picture placed in the
device frame) and published in place of the one on the App Store. The page stages its renders in
talvoy-fakes' object storage and the program downloads them from there; App Store Connect (the
fake) ends with both languages' texts and exactly the two rendered screenshots, in order.

    journey_app_store_test.py <talvoy> <talvoy-fakes> <build folder's test-results>
"""
import base64
import hashlib
import json
import os
import re
import struct
import subprocess
import sys

from checks import check, summary
from journeys import Journey, choose_option, confirm, dialog_text, key_texts, open_section, publish_in_dialog
from journeys import wait_dialog_text
from page_proxy import OBJECT_STORAGE_HOST
from stores_window_test import click, fake_listing, png, text_shown, type_into_field
from webdriver import open_project, wait_until

KEY_ID = "2X9R4HXF34"
ISSUER_ID = "57246542-96fe-1a63-e053-0824d011072a"
APP_ID = "6446000001"
VERSION_ID = "v-100"
PROJECT = {"_id": "p-orbit", "name": "Orbit Notes", "updatedAt": 1766000000000, "status": "draft",
           "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]}
# The iPhone 6.9" screenshot size, and where the starter design puts its headline and device
# frame on it.
WIDTH, HEIGHT = 1290, 2796
HEADLINE_AT = (645, 295)
FRAME_AT = (645, 1656)
SCREEN_COLOUR = (232, 72, 32)
HEADLINES = ["Notes that orbit with you", "Reminders on every orbit"]
# (language as the Stores section names it, field, new text)
EDITS = [("English (U.S.)", "Promotional text", "Now with orbit reminders."),
         ("German", "Promotional text", "Jetzt mit Orbit-Erinnerungen."),
         ("German", "Subtitle", "Notizen mit Erinnerung")]
# A rendered screenshot as the page stages it: <project slug>-<target>-<language>-<place>.png.
STAGED = re.compile(r"/uploads/p-orbit/\d+/Orbit-Notes-iphone-69-portrait-en-US-(\d+)\.png$")


def fakes_state(pem):
    """The app with an editable version in English and German; English shows one screenshot,
    placed from the asset library, that the publish replaces."""
    def localization(id_, locale, description, keywords):
        return {"id": id_, "version_id": VERSION_ID, "attributes": {
            "locale": locale, "description": description, "keywords": keywords, "promotionalText": "",
            "supportUrl": "https://example.com/support", "marketingUrl": "", "whatsNew": ""}}
    return {"app_store_connect": {
        "keys": [{"key_id": KEY_ID, "pem": pem}],
        "apps": [{"id": APP_ID, "name": "Orbit Notes", "bundle_id": "com.example.orbit", "sku": "ORBIT1"}],
        "versions": [{"id": VERSION_ID, "app_id": APP_ID, "version_string": "1.0",
                      "app_store_state": "PREPARE_FOR_SUBMISSION", "app_version_state": "PREPARE_FOR_SUBMISSION"}],
        "app_infos": [{"id": "ai-1", "app_id": APP_ID}],
        "app_info_localizations": [
            {"id": "ail-en", "app_info_id": "ai-1", "attributes": {"locale": "en-US", "name": "Orbit Notes",
                                                                    "subtitle": "Notes in orbit"}},
            {"id": "ail-de", "app_info_id": "ai-1", "attributes": {"locale": "de-DE", "name": "Orbit Notizen",
                                                                    "subtitle": "Notizen im Orbit"}}],
        "version_localizations": [
            localization("vl-en", "en-US", "Notes that follow you everywhere you go.", "notes,orbit"),
            localization("vl-de", "de-DE", "Notizen, die dir überallhin folgen.", "notizen,orbit")],
        "reference_data": {
            "placementTypes": [{"placementTypeId": "APP_SCREENSHOT",
                                "specMappings": [{"placementGroupId": "G67", "specs": ["s67"]}]}],
            "placementProfileGroups": [{"placementProfileGroupId": "G67", "platform": "IPHONE_APP_STORE",
                                        "displayClassId": "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY"}],
            "imageSpecs": [{"specId": "s67", "dimensions": {"minWidth": WIDTH, "maxWidth": WIDTH,
                                                            "minHeight": HEIGHT, "maxHeight": HEIGHT}}],
            "features": [{"featureId": "APP_STORE_VERSIONS", "placementPolicies": [
                {"placementType": "APP_SCREENSHOT", "groupLimits": [{"groupIds": ["G67"], "maxCount": 10}]}]}]},
        "placements": [{"id": "pl-live", "localization_id": "vl-en", "image_id": "img-live",
                        "attributes": {"placementType": "APP_SCREENSHOT", "placementGroup": "G67"}}],
        "library_images": [{"id": "img-live", "attributes": {"fileName": "live.png", "imageAsset": {
            "width": WIDTH, "height": HEIGHT, "templateUrl": "https://is1-ssl.mzstatic.com/live/{w}x{h}bb.{f}"}}}],
        "images": [{"path": f"/live/{WIDTH}x{HEIGHT}bb.png",
                    "base64": base64.b64encode(png(4, 8, (40, 90, 160))).decode()}],
    }}


def save_key_in_settings(journey, pem):
    """Settings → App Store Connect → Key ID, Issuer ID, the .p8 file chosen → Save; the save's
    connection test reaches the fake."""
    session = journey.session
    key_file = os.path.join(journey.home, f"AuthKey_{KEY_ID}.p8")
    with open(key_file, "w") as f:
        f.write(pem)
    check("asc: the settings open", click(session, "Settings", ".fr-layout button"))
    check("asc: the App Store Connect section opens", open_section(session, "App Store Connect"))
    check("asc: the key form is shown",
          session.wait_for("return document.querySelector('input[aria-label=\"Key ID\"]') !== null;"))
    session.type(session.find('input[aria-label="Key ID"]'), KEY_ID)
    session.type(session.find('input[aria-label="Issuer ID"]'), ISSUER_ID)
    session.type(session.find('[data-testid="asc-private-key-file"] input[type="file"]'), key_file)
    check("asc: the chosen .p8 file is read", session.wait_for(
        f"return document.querySelector('[data-testid=\"asc-private-key-file\"]')?.textContent.includes('AuthKey_{KEY_ID}.p8') || null;"))
    check("asc: Save stores the key", click(session, "Save"))
    saved = session.wait_for("""
        const text = document.body.innerText;
        return text.includes("Replace key") && text.includes("Connected") || null;""")
    check("asc: the settings show the key saved and App Store Connect connected", saved,
          session.run("return document.body.innerText.slice(0, 600);"))
    journey.screenshot("key-saved")
    tested = [r for r in journey.requests() if r["host"] == "api.appstoreconnect.apple.com" and r["path"] == "/v1/apps"]
    check("asc: the save's connection test reached App Store Connect", tested and tested[0].get("status") == 200, tested)


def connect_app(journey):
    """Stores → Connect → the app and its version → Connect; the first pull brings both languages."""
    session = journey.session
    check("asc: the project opens", open_project(session, PROJECT["name"]))
    check("asc: the Stores section opens", click(session, "Stores"))
    check("asc: the Stores section offers to connect", click(session, "Connect"))
    check("asc: the connect dialog lists the app and its version",
          wait_dialog_text(session, "Orbit Notes · com.example.orbit") and wait_dialog_text(session, "1.0 · PREPARE FOR SUBMISSION"),
          dialog_text(session))
    journey.screenshot("connect")
    check("asc: Connect links the app", click(session, "Connect", "[role=dialog] button"))
    check("asc: the first pull brings both languages and the live screenshot",
          text_shown(session, "Pulled 2 languages and 1 screenshot."), session.run("return document.body.innerText.slice(0, 2000);"))


def choose_language(session, name):
    """Clicks the language of that name in the Stores section's language list."""
    return session.wait_for(f"""
        const button = [...document.querySelectorAll("nav[aria-label=Languages] button.st-language")]
            .find(b => b.querySelector("span")?.textContent === {json.dumps(name)});
        button?.click();
        return button?.getAttribute("aria-current") === "true" || null;""")


def all_languages_saved(session):
    return session.wait_for("""
        const languages = [...document.querySelectorAll("nav[aria-label=Languages] button.st-language")];
        return languages.length > 0 && languages.every(b => b.innerText.includes("Saved")) || null;""")


def edit_texts(journey):
    session = journey.session
    for language, field, text in EDITS:
        check(f"asc: {language} is chosen", choose_language(session, language))
        check(f"asc: the {language} {field.lower()} is typed", type_into_field(session, field, text))
        session.run("document.querySelector('[data-e2e-field]')?.removeAttribute('data-e2e-field');")
        check(f"asc: the {language} edit is saved", all_languages_saved(session))
        journey.screenshot(re.sub(r"\W+", "-", f"{language} {field}".lower()).strip("-"))


def artboards(session):
    return session.run("""return [...document.querySelectorAll("[data-artboard-header] button[title='Double-click to rename']")]
        .map(b => b.textContent);""")


def activate_artboard(session, name):
    return click(session, name, "[data-artboard-header] button[title='Double-click to rename']")


def click_on_artboard(session, name, point):
    """A real click on the canvas at `point` (in the artboard's own pixels) of the named artboard,
    placed from its header (34 px above the artboard, as wide as it is drawn)."""
    at = session.run(f"""
        const button = [...document.querySelectorAll("[data-artboard-header] button[title='Double-click to rename']")]
            .find(b => b.textContent === {json.dumps(name)});
        const box = button?.closest("[data-artboard-header]")?.getBoundingClientRect();
        if (!box) return null;
        const k = box.width / {WIDTH};
        return [box.left + {point[0]} * k, box.top + 34 + {point[1]} * k];""")
    if at:
        session.click_at(*at)
    return at


def select_on_canvas(session, name, point, selected):
    """Clicks the artboard at `point` until the inspector shows the element (`selected`, a page
    condition) as chosen. A click on an element already chosen starts editing its text on the
    canvas, so a choice that arrived late is not clicked again."""
    def attempt():
        if session.run(selected):
            return True
        click_on_artboard(session, name, point)
        return session.wait_for(selected, 3)
    return wait_until(attempt, 30, interval=0)


def keep_two_artboards(journey):
    """Deletes the starter design's artboards after the second, each through Delete this screen."""
    session = journey.session
    while len(names := artboards(session) or []) > 2:
        last = names[-1]
        check(f"design: {last} is chosen", activate_artboard(session, last))
        check(f"design: Delete this screen asks about {last}", click(session, "Delete this screen")
              and wait_dialog_text(session, f"Delete “{last}”?"), dialog_text(session))
        check(f"design: {last} is deleted", confirm(session, "Delete")
              and wait_until(lambda: last not in (artboards(session) or [last]), 30))


def type_headline(session, name, headline):
    chosen = select_on_canvas(session, name, HEADLINE_AT,
                              "return document.querySelector('textarea[aria-label=Text]') ? true : null;")
    check(f"design: a click on {name}'s headline chooses it", chosen)
    if not chosen:
        return
    field = session.find("textarea[aria-label=Text]")
    session.replace_text(field, headline)
    check(f"design: {name}'s headline reads what was typed", session.wait_for(
        f"return document.querySelector('textarea[aria-label=Text]')?.value === {json.dumps(headline)} || null;"),
        session.run("return document.querySelector('textarea[aria-label=Text]')?.value ?? 'no text field';"))


def place_screen(journey, name, picture):
    """Chooses the device frame with a click, uploads the screen picture once (Manage screenshots →
    Upload) and places it in the frame."""
    session = journey.session
    tile = 'button[aria-label="orbit-screen"]'
    chosen = select_on_canvas(session, name, FRAME_AT, """
        return [...document.querySelectorAll("button")].some(b => b.textContent.trim() === "Manage screenshots") || null;""")
    check(f"design: a click on {name}'s device frame chooses it", chosen)
    if not session.run(f"return document.querySelector('{tile}') !== null;"):
        check("design: Manage screenshots opens the assets", click(session, "Manage screenshots"))
        upload = session.wait_for("return document.querySelector('[data-testid=asset-upload]') !== null || null;")
        check("design: the assets offer an upload", upload)
        session.type(session.find("[data-testid=asset-upload]"), picture)
        check("design: the screen picture is uploaded", session.wait_for("""
            return document.querySelector("section[aria-label=Assets]")?.innerText.includes("orbit-screen") || null;"""))
        journey.screenshot("screen-uploaded")
        check("design: the assets close", click(session, "Close", "section[aria-label=Assets] button"))
    placed = session.wait_for(f"""
        const shot = document.querySelector('{tile}');
        if (shot && shot.getAttribute("aria-pressed") !== "true") shot.click();
        return shot?.getAttribute("aria-pressed") === "true" || null;""")
    check(f"design: the screen picture is placed in {name}'s device frame", placed)


def design_screenshots(journey):
    session = journey.session
    picture = os.path.join(journey.home, "orbit-screen.png")
    with open(picture, "wb") as f:
        f.write(png(645, 1398, SCREEN_COLOUR))
    check("design: the Store Media section opens", click(session, "Store Media", 'nav[aria-label="Project sections"] button'))
    check("design: the App Store screenshots design loads", wait_until(lambda: len(artboards(session) or []) >= 2, 60))
    journey.screenshot("starter-design")
    keep_two_artboards(journey)
    names = artboards(session)
    check("design: two artboards are left", len(names) == 2, names)
    for name, headline in zip(names, HEADLINES):
        check(f"design: {name} is chosen", activate_artboard(session, name))
        type_headline(session, name, headline)
        place_screen(journey, name, picture)
    saved = session.wait_for("return document.querySelector('.tv-save-state[aria-label=Saved]') ? true : null;")
    check("design: the design is saved", saved)
    journey.screenshot("designed")


def publish(journey):
    session = journey.session
    check("asc: the Stores section opens again", click(session, "Stores", 'nav[aria-label="Project sections"] button'))
    check("asc: Publish opens the dialog", click(session, "Publish"))
    check("asc: the dialog is the App Store publish with both designs",
          wait_dialog_text(session, "Publish to Apple") and wait_dialog_text(session, "Replace with 2 designed"),
          dialog_text(session))
    check("asc: the screenshots are to be replaced", choose_option(session, "Screenshots", "Replace with 2 designed"))
    journey.screenshot("publish-dialog")
    publish_in_dialog(journey, "Apple")
    journey.screenshot("published")
    check("asc: the dialog closes", click(session, "Close", "[role=dialog] button"))
    status = """
        const row = [...document.querySelectorAll("section[aria-label=Screenshots] button.st-device")]
            .find(b => b.firstElementChild?.textContent === "iPhone Dynamic Island (large)");
        return row?.querySelector(".st-device-status")?.textContent ?? null;"""
    shown = session.wait_for(status.replace("?? null;", "=== '2 designed · Published · 2 live' || null;"))
    check("asc: the Stores view shows the two designs published and live", shown, session.run(status))
    journey.screenshot("stores-after-publish")


def png_size(data):
    return struct.unpack(">II", data[16:24]) if data[:8] == b"\x89PNG\r\n\x1a\n" else None


def pixel(data, x, y):
    """The RGB colour at (x, y) of a PNG, as ffmpeg decodes it."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-f", "png_pipe", "-i", "pipe:0", "-vf", f"crop=1:1:{x}:{y}",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"], input=data, capture_output=True)
    return tuple(out.stdout[:3])


def staged_renders(journey):
    """{place: bytes} of the screenshots the page rendered and PUT to object storage."""
    staged = {}
    for r in journey.requests():
        found = STAGED.search(r["path"])
        if r["method"] == "PUT" and r["host"] == OBJECT_STORAGE_HOST and found and r.get("status") == 200:
            staged[int(found.group(1))] = base64.b64decode(r["body_base64"]) if "body_base64" in r else r["body"].encode()
    return staged


def check_renders(staged):
    check("fakes: the page staged two rendered screenshots in object storage", sorted(staged) == [1, 2], sorted(staged))
    for place, data in sorted(staged.items()):
        check(f"fakes: rendered screenshot {place} is a {WIDTH} x {HEIGHT} PNG", png_size(data) == (WIDTH, HEIGHT),
              png_size(data))
        colour = pixel(data, *FRAME_AT)
        check(f"fakes: rendered screenshot {place} shows the uploaded screen picture in its device frame",
              len(colour) == 3 and all(abs(a - b) <= 12 for a, b in zip(colour, SCREEN_COLOUR)), colour)
    check("fakes: the two rendered screenshots differ", len(set(staged.values())) == len(staged))


def check_downloads(journey, staged_paths):
    """The program (not the page) fetched each staged screenshot from its signed address."""
    for path in staged_paths:
        fetched = [r for r in journey.requests() if r["method"] == "GET" and r["host"] == OBJECT_STORAGE_HOST
                   and r["path"] == path and r.get("status") == 200]
        native = [r for r in fetched if r.get("user_agent", "").startswith("Talvoy")]
        check(f"fakes: the program downloaded {path.rsplit('/', 1)[1]} from object storage", native,
              [(r["path"], r.get("user_agent")) for r in fetched])


def check_listing(journey, staged):
    listing = fake_listing(journey.fakes)
    promotional = {l["attributes"].get("locale"): l["attributes"].get("promotionalText")
                   for l in listing.get("version_localizations", [])}
    check("fakes: App Store Connect holds both languages' promotional texts",
          promotional == {"en-US": EDITS[0][2], "de-DE": EDITS[1][2]}, promotional)
    subtitles = {l["attributes"].get("locale"): l["attributes"].get("subtitle") for l in listing.get("app_info_localizations", [])}
    check("fakes: App Store Connect holds the German subtitle", subtitles == {"en-US": "Notes in orbit", "de-DE": EDITS[2][2]},
          subtitles)
    uploads = {u["id"]: u for u in listing.get("library_uploads", [])}
    shots = [p for p in listing.get("placements", []) if p["attributes"].get("placementType") == "APP_SCREENSHOT"]
    german = [p["id"] for p in shots if p["localization_id"] == "vl-de"]
    check("fakes: German keeps no screenshots of its own", german == [], german)
    placed = [(uploads.get(p["image_id"], {}).get("size"), uploads.get(p["image_id"], {}).get("sha256"))
              for p in shots if p["localization_id"] == "vl-en"]
    rendered = [(len(data), hashlib.sha256(data).hexdigest()) for _, data in sorted(staged.items())]
    check("fakes: the English listing holds exactly the two rendered screenshots, byte for byte and in order",
          len(rendered) == 2 and placed == rendered, {"placed": placed, "rendered": rendered})


def journey_app_store(binary, fakes_program, results):
    _, p8 = key_texts(KEY_ID)
    journey = Journey("app-store", binary, fakes_program, results, fakes_state(p8), object_storage=True)
    try:
        journey.start({"projects": [PROJECT]})
        save_key_in_settings(journey, p8)
        connect_app(journey)
        edit_texts(journey)
        design_screenshots(journey)
        publish(journey)
        staged = staged_renders(journey)
        check_renders(staged)
        check_downloads(journey, [r["path"] for r in journey.requests() if r["method"] == "PUT"
                                  and r["host"] == OBJECT_STORAGE_HOST and STAGED.search(r["path"])])
        check_listing(journey, staged)
    finally:
        journey.close()


def main():
    binary, fakes_program, results = sys.argv[1:4]
    journey_app_store(binary, fakes_program, results)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

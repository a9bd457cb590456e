"""End to end through the real program: the Marketing section drives the native ad commands,
which reach the Apple Search Ads and Google Ads fakes of talvoy-fakes through the program's host
mapping, while the page's hosted backend is the in-memory one of real-window runs.

Apple Ads: a key is generated and saved in Settings (the test registers its public key with the
fake, as a user uploads it to Apple), then Marketing finds the organisation, connects, and
creates a paused campaign. Google Ads: the account is connected in Settings with the recording
opener (the test plays the browser against the fake's consent page and the program's loopback
redirect), then Marketing connects the test client account and creates a campaign with one
picture fitted to 1.91:1, whose uploaded asset must be a 1200×628 JPEG on a blurred fill.

    marketing_test.py <path of talvoy> <path of talvoy-fakes> <folder for the screenshots>
"""
import base64
import json
import os
import subprocess
import sys

from webdriver import Session, cleanup, private_home, wait_until
from checks import check, summary
from x11 import Display
import screenshot

PYTHON = "/usr/bin/python3"  # Debian's, with Pillow
APPLE_CLIENT = "SEARCHADS.4c7d2e1a-9b3f-4e5d-8a6c-1f2e3d4c5b6a"
APPLE_TEAM = "SEARCHADS.4c7d2e1a-9b3f-4e5d-8a6c-1f2e3d4c5b6a"
APPLE_KEY = "9d8c7b6a-5f4e-4d3c-8b2a-1a0b9c8d7e6f"
ORG_ID = 40669820
DEVELOPER_TOKEN = "AbCdEfGhIjKlMnOpQrStUv"
GOOGLE_CLIENT_ID = "1234-abc.apps.googleusercontent.com"
GOOGLE_CLIENT_SECRET = "GOCSPX-client-secret"
CUSTOMER = "1234567890"
APP_STORE_ID = "6446000001"


def picture_data_url():
    """A 4000×3000 PNG: 40 px black and white squares inside a 100 px red frame."""
    script = """
import base64, io, sys
from PIL import Image, ImageDraw
img = Image.new("RGB", (4000, 3000), "white")
d = ImageDraw.Draw(img)
for y in range(0, 3000, 40):
    for x in range(0, 4000, 40):
        if (x + y) % 80 == 0:
            d.rectangle([x, y, x + 39, y + 39], fill="black")
d.rectangle([0, 0, 3999, 99], fill="red"); d.rectangle([0, 2900, 3999, 2999], fill="red")
d.rectangle([0, 0, 99, 2999], fill="red"); d.rectangle([3900, 0, 3999, 2999], fill="red")
out = io.BytesIO(); img.save(out, "PNG")
sys.stdout.write(base64.b64encode(out.getvalue()).decode())
"""
    return "data:image/png;base64," + subprocess.run([PYTHON, "-c", script], check=True, capture_output=True,
                                                     text=True).stdout


def jpeg_facts(data):
    """Size, format and the spread of a strip of the fill left of the picture, read with Pillow."""
    script = """
import io, json, statistics, sys
from PIL import Image
img = Image.open(io.BytesIO(sys.stdin.buffer.read()))
gray = img.convert("L")
strip = [gray.getpixel((x, y)) for y in range(200, 430, 3) for x in range(60, 150, 3)]
board = [gray.getpixel((x, 314)) for x in range(500, 700)]
print(json.dumps({"format": img.format, "size": list(img.size), "fill_spread": statistics.pstdev(strip),
                  "board_spread": statistics.pstdev(board), "frame": list(img.convert("RGB").getpixel((222, 314)))}))
"""
    return json.loads(subprocess.run([PYTHON, "-c", script], input=data, check=True, capture_output=True).stdout)


def start_fakes(program, home):
    state = os.path.join(home, "fakes-state.json")
    with open(state, "w") as f:
        json.dump({
            "apple_search_ads": {"clients": [], "acls": [{"orgId": ORG_ID, "orgName": "Tide Labs", "currency": "USD",
                                                          "timeZone": "America/Los_Angeles",
                                                          "roleNames": ["API Account Manager"]}]},
            "google_ads": {"developer_token": DEVELOPER_TOKEN,
                           "oauth_client": {"client_id": GOOGLE_CLIENT_ID, "client_secret": GOOGLE_CLIENT_SECRET},
                           "customers": [{"id": CUSTOMER, "descriptive_name": "Tide Test Client",
                                          "test_account": True}]},
        }, f)
    log = os.path.join(home, "fakes-requests.jsonl")
    process = subprocess.Popen([program, "--state", state, "--log", log], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    return process, json.loads(process.stdout.readline()), log


def logged(log):
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [json.loads(line) for line in f if line.strip()]


def click(session, text, scope="button"):
    return session.wait_for(f"""
        const b = [...document.querySelectorAll({json.dumps(scope)})].find(
            b => b.textContent.trim() === {json.dumps(text)} && !b.disabled && b.offsetParent !== null);
        if (b) b.click();
        return Boolean(b);
    """, seconds=30)


def shown(session, text, seconds=30):
    return session.wait_for(f"return document.body.innerText.includes({json.dumps(text)});", seconds=seconds)


def type_into(session, label, text):
    session.replace_text(session.find(f'input[aria-label="{label}"]'), text)


def open_settings_section(session, title):
    click(session, "Settings", ".fr-layout button")
    return session.wait_for(f"""
        const item = [...document.querySelectorAll("button")].find(
            b => b.querySelector(".tv-sidebar-label")?.textContent === {json.dumps(title)});
        if (item) item.click();
        return Boolean(item);
    """)


def open_marketing(session):
    click(session, "Projects", ".fr-layout button")
    session.wait_for("""
        const card = [...document.querySelectorAll(".fr-card-main")].find(c => c.textContent.includes("Harbor Log"));
        if (card) card.click();
        return Boolean(card);
    """)
    return click(session, "Marketing", "nav button")


def save_window(session, x, path):
    """Saves the window once the page has drawn two more frames and two captures agree; a window
    that keeps moving (a spinner, a progress bar) is saved as it is after a few seconds."""
    session.run("await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));")
    window = x.find_window("Talvoy")
    last = [screenshot.capture(x, window)]

    def settled():
        image = screenshot.capture(x, window)
        same = image.rgb == last[0].rgb
        last[0] = image
        return same
    wait_until(settled, seconds=5)
    last[0].save_png(path)


def apple_ads(session, fakes, log, x, results):
    check("the Apple Search Ads settings open", open_settings_section(session, "Apple Search Ads"))
    click(session, "Generate key")
    public = session.wait_for("return document.querySelector('textarea[aria-label=\"Public key\"]')?.value || null;")
    check("a key pair is generated and its public key shown", public and "BEGIN PUBLIC KEY" in public, public)
    fakes.stdin.write(json.dumps({"apple_search_ads_client": {
        "client_id": APPLE_CLIENT, "team_id": APPLE_TEAM, "key_id": APPLE_KEY, "public_key_pem": public}}) + "\n")
    fakes.stdin.flush()
    type_into(session, "Client ID", APPLE_CLIENT)
    type_into(session, "Team ID", APPLE_TEAM)
    type_into(session, "Key ID", APPLE_KEY)
    click(session, "Connect")
    check("the credential is saved after Apple answered with the organisation", shown(session, "Disconnect"),
          [r["path"] for r in logged(log)])

    check("the Marketing section opens", open_marketing(session))
    click(session, "Find accounts")
    check("the organisation is listed", shown(session, "Tide Labs"))
    click(session, "Connect")
    check("the connection syncs by itself", shown(session, "No campaigns yet"))
    check("the first sync listed the campaigns at Apple",
          wait_until(lambda: any(r["method"] == "GET" and r["path"] == "/api/v5/campaigns" for r in logged(log))),
          [(r["method"], r["path"]) for r in logged(log)])
    click(session, "New campaign")
    check("the campaign dialog opens", session.wait_for("return document.querySelector('[role=dialog]') !== null;"))
    click(session, "Create paused")
    check("the dialog closes after the campaign is made",
          session.wait_for("return document.querySelector('[role=dialog]') === null;"))
    posts = [r for r in logged(log) if r["method"] == "POST" and r["path"] == "/api/v5/campaigns"]
    body = json.loads(posts[0]["body"]) if posts else {}
    check("Apple received the campaign with the status PAUSED",
          len(posts) == 1 and body.get("status") == "PAUSED" and body.get("adamId") == int(APP_STORE_ID), posts)
    badge = session.wait_for("""
        const row = [...document.querySelectorAll(".mk-row")].find(r => r.textContent.includes("Harbor Log – App Store Search"));
        const badge = row && row.querySelector(".tv-badge");
        return badge ? badge.textContent : null;
    """)
    check("the row reads Paused", badge == "Paused", badge)
    save_window(session, x, os.path.join(results, "marketing-apple.png"))


def google_ads(session, log, opened, fakes_ready, x, results):
    check("the Google Ads settings open", open_settings_section(session, "Google Ads"))
    type_into(session, "Developer token", DEVELOPER_TOKEN)
    type_into(session, "Client ID", GOOGLE_CLIENT_ID)
    type_into(session, "Client secret", GOOGLE_CLIENT_SECRET)
    click(session, "Connect")
    check("the consent page is handed to the opener",
          wait_until(lambda: os.path.exists(opened) and "accounts.google.com" in open(opened).read()))
    with open(opened) as f:
        consent = [line for line in f.read().split() if "accounts.google.com" in line][-1]
    mapping = []
    for m in fakes_ready["connect_to"]:
        mapping += ["--connect-to", m]
    redirect = subprocess.run(["curl", "-s", "--cacert", fakes_ready["ca_file"], *mapping, "-o", "/dev/null",
                               "-w", "%{redirect_url}", consent], capture_output=True, text=True, timeout=30).stdout
    answer = subprocess.run(["curl", "-s", redirect], capture_output=True, text=True, timeout=30).stdout
    check("the program's loopback listener takes the redirect", "Google authorization was received" in answer, answer)
    check("the Google Ads account is connected", shown(session, "Disconnect"))

    check("the Marketing section opens again", open_marketing(session))
    session.wait_for("""
        const b = document.querySelector('[role=combobox][aria-label="Ad network"]');
        if (b) b.click();
        return Boolean(b);
    """)
    session.wait_for("""
        const o = [...document.querySelectorAll("[role=option]")].find(o => o.textContent.startsWith("Google Ads"));
        if (o) o.click();
        return Boolean(o);
    """)
    click(session, "Find accounts")
    check("the test client account is listed", shown(session, "Tide Test Client"))
    click(session, "Connect")
    check("the Google Ads connection syncs by itself", shown(session, "No campaigns yet"))
    click(session, "New campaign")
    session.wait_for("""
        const tile = document.querySelector('[role=dialog] button[aria-label="board.png"]');
        if (tile) tile.click();
        return Boolean(tile);
    """)
    session.wait_for("""
        const format = document.querySelector('[role=dialog] [role=combobox][aria-label="Format"]');
        if (format) format.click();
        return Boolean(format);
    """)
    click(session, "1.91:1 · 1200×628", "[role=option]")
    chosen = session.wait_for("""
        const format = document.querySelector('[role=dialog] [role=combobox][aria-label="Format"]');
        return format && format.textContent.includes("1.91:1") ? format.textContent : null;
    """)
    check("the picture is chosen in the 1.91:1 format", chosen, chosen)
    save_window(session, x, os.path.join(results, "marketing-google-form.png"))
    click(session, "Create paused")
    closed = session.wait_for("return document.querySelector('[role=dialog]') === null;", seconds=90)
    check("the dialog closes after the campaign is made", closed,
          session.run("return document.querySelector('[role=dialog]')?.innerText ?? null;"))
    mutates = [r["path"].rsplit("/", 1)[-1] for r in logged(log) if r["path"].endswith(":mutate")]
    check("Google Ads received budget, campaign, criteria, ad group, asset and app ad in order",
          mutates == ["campaignBudgets:mutate", "campaigns:mutate", "campaignCriteria:mutate", "adGroups:mutate",
                      "assets:mutate", "adGroupAds:mutate"], mutates)
    asset = next((json.loads(r["body"]) for r in logged(log) if r["path"].endswith("assets:mutate")), {})
    data = asset.get("operations", [{}])[0].get("create", {}).get("imageAsset", {}).get("data", "")
    facts = jpeg_facts(base64.b64decode(data)) if data else {}
    check("the uploaded asset is a 1200×628 JPEG", facts.get("format") == "JPEG" and facts.get("size") == [1200, 628],
          facts)
    check("its fill is blurred and the picture beside it sharp, with its red frame",
          facts.get("fill_spread", 99) < 6 and facts.get("board_spread", 0) > 80
          and facts.get("frame", [0])[0] > 200, facts)
    row = session.wait_for("""
        const row = [...document.querySelectorAll(".mk-row")].find(r => r.textContent.includes("Harbor Log – iOS Installs – Test"));
        return row ? row.innerText : null;
    """)
    check("the campaign is listed paused", row and "Paused" in row, row)
    save_window(session, x, os.path.join(results, "marketing-google.png"))


def main():
    binary, fakes_program, results = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(results, exist_ok=True)
    home, env = private_home()
    fakes, ready, log = start_fakes(fakes_program, home)
    opened = os.path.join(home, "opened")
    env.update({"TALVOY_TEST_CONNECT_TO": ",".join(ready["connect_to"]), "TALVOY_TEST_CA_FILE": ready["ca_file"],
                "TALVOY_TEST_OPENER": opened})
    session = Session(binary, env)
    x = Display()
    try:
        seed = {"projects": [{"_id": "p-harbor", "name": "Harbor Log", "updatedAt": 1765900000000, "status": "synced",
                              "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-6.9"],
                              "ascAppId": APP_STORE_ID}],
                "images": [{"_id": "pic", "projectId": "p-harbor", "kind": "screenshot", "fileName": "board.png",
                            "url": picture_data_url()}]}
        session.run(f"""
            localStorage.setItem('talvoy:automation-user', 'true');
            localStorage.setItem('talvoy:test-backend', {json.dumps(json.dumps(seed))});
            setTimeout(() => location.reload(), 50);""")
        check("the seeded project is listed", shown(session, "Harbor Log", seconds=60))
        session.retake_window()
        session.set_window_rect(1480, 960)
        draws = session.run("""
            const ctx = Object.assign(document.createElement("canvas"), { width: 9, height: 9 }).getContext("2d");
            ctx.filter = "blur(2px)";
            ctx.fillRect(4, 4, 1, 1);
            return ctx.getImageData(1, 4, 1, 1).data[3] > 0;""")
        print("the webview's canvas filter blurs:", draws, "(campaign images use", "it)" if draws else "our own blur)")
        apple_ads(session, fakes, log, x, results)
        google_ads(session, log, opened, ready, x, results)
    finally:
        session.close()
        fakes.stdin.close()
        fakes.wait(timeout=30)
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

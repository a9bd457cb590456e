"""End to end through the real program with the test settings of real-window runs: the automation
user with the in-memory hosted backend seeded with two projects opens one, and the settings'
App Store Connect test reaches talvoy-fakes through TALVOY_TEST_CONNECT_TO / TALVOY_TEST_CA_FILE
while the program's URLs stay the real ones. Without TALVOY_AUTOMATION=1 the settings are not
read at all.

    fakes_window_test.py <path of talvoy> <path of talvoy-fakes>
"""
import json
import os
import subprocess
import sys

from asc_keys import new_p8_key
from on_xvfb import stop
from webdriver import Session, app_name_owned, cleanup, invoke_script, private_home, reload_page, wait_until
from checks import check, summary

APP_ID = "com.brenvaltiko.talvoy"
KEY_ID = "2X9R4HXF34"
ISSUER_ID = "57246542-96fe-1a63-e053-0824d011072a"
PROJECTS = [
    {"_id": "p-orbit", "name": "Orbit Notes", "updatedAt": 1766000000000, "status": "draft",
     "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-6.9"]},
    {"_id": "p-harbor", "name": "Harbor Log", "updatedAt": 1765900000000, "status": "synced",
     "locales": ["en-US", "de-DE"], "primaryLocale": "en-US", "targets": ["iphone-6.9"]},
]


def start_fakes(program, home, pem):
    state = os.path.join(home, "fakes-state.json")
    with open(state, "w") as f:
        json.dump({"app_store_connect": {"keys": [{"key_id": KEY_ID, "pem": pem}], "apps": [
            {"id": "6446000001", "name": "Orbit Notes", "bundle_id": "com.example.orbit", "sku": "ORBIT1"}]}}, f)
    log = os.path.join(home, "fakes-requests.jsonl")
    process = subprocess.Popen([program, "--state", state, "--log", log], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    return process, json.loads(process.stdout.readline()), log


def click_button(session, scope, text):
    return session.run(f"""
        const b = [...document.querySelectorAll({json.dumps(scope)})].find(b => b.textContent.trim() === {json.dumps(text)});
        if (b) b.click();
        return Boolean(b);
    """)


def logged_requests(log):
    with open(log) as f:
        return [json.loads(line) for line in f]


def window_reaches_the_fakes(binary, fakes_program):
    home, env = private_home()
    pem = new_p8_key(home, KEY_ID)
    fakes, ready, log = start_fakes(fakes_program, home, pem)
    env["TALVOY_TEST_CONNECT_TO"] = ",".join(ready["connect_to"])
    env["TALVOY_TEST_CA_FILE"] = ready["ca_file"]
    session = Session(binary, env)
    try:
        seed = json.dumps({"projects": PROJECTS})
        session.run(f"""
            localStorage.setItem('talvoy:automation-user', 'true');
            localStorage.setItem('talvoy:test-backend', {json.dumps(seed)});""")
        check("the page reloads with the automation user and the seed", reload_page(session))
        names = session.wait_for("""
            const names = [...document.querySelectorAll(".fr-card-name")].map(n => n.textContent);
            return names.length === 2 ? names : null;
        """)
        check("the projects page lists the two seeded projects", sorted(names or []) == ["Harbor Log", "Orbit Notes"],
              names)
        session.run("""
            [...document.querySelectorAll(".fr-card-main")].find(c => c.textContent.includes("Harbor Log")).click();
        """)
        opened = session.wait_for("""
            const name = document.querySelector(".fr-project .fr-project-name");
            return name ? name.textContent : null;
        """)
        check("a seeded project opens in the project view", opened == "Harbor Log", opened)

        saved = session.run(invoke_script("save_asc_credential", json.dumps({"input": {
            "label": "Team", "keyType": "team", "keyId": KEY_ID, "issuerId": ISSUER_ID, "privateKeyPem": pem}})))
        check("a key is saved through the bridge", str(saved.get("ok", {}).get("id", "")).startswith("asc:"), saved)
        check("the settings view opens", click_button(session, ".fr-layout button", "Settings"))
        section = session.wait_for("""
            const item = [...document.querySelectorAll("button")].find(
                b => b.querySelector(".tv-sidebar-label")?.textContent === "App Store Connect");
            if (item) item.click();
            return Boolean(item);
        """)
        check("the App Store Connect section opens", section)
        offered = session.wait_for("""
            const b = [...document.querySelectorAll("button")].find(b => b.textContent.trim() === "Test");
            return b && !b.disabled;
        """)
        check("the saved key offers the connection test", offered)
        click_button(session, "button", "Test")
        wait_until(lambda: logged_requests(log))
        requests = logged_requests(log)
        check("the program reached App Store Connect's real host name, answered by talvoy-fakes",
              [(r["method"], r["host"], r["path"], r.get("status")) for r in requests]
              == [("GET", "api.appstoreconnect.apple.com", "/v1/apps", 200)], requests)
        outcome = session.wait_for("""
            const b = [...document.querySelectorAll("button")].find(b => b.textContent.trim() === "Test");
            if (!b || b.getAttribute("aria-busy")) return null;
            const alert = document.querySelector("[role=alert]");
            return { failure: alert ? alert.textContent : null };
        """)
        check("the settings' test reports no failure", outcome == {"failure": None}, outcome)
    finally:
        session.close()
        fakes.stdin.close()
        fakes.wait(timeout=30)
        cleanup(home)


def settings_ignored_without_automation(binary):
    """A broken mapping ends start-up under automation; in a normal start nothing reads it."""
    home, private = private_home()
    env = dict(os.environ, **private)
    env.update({"TALVOY_SECRET_STORE": "memory", "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1",
                "TALVOY_TEST_CONNECT_TO": "api.appstoreconnect.apple.com:443", "TALVOY_TEST_CA_FILE": "/nonexistent"})
    try:
        env["TALVOY_AUTOMATION"] = "1"
        refused = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=60)
        check("under automation a broken mapping ends start-up with 101 and its text",
              refused.returncode == 101 and "invalid host mapping `api.appstoreconnect.apple.com:443`" in refused.stderr,
              [refused.returncode, refused.stderr[-300:]])

        del env["TALVOY_AUTOMATION"]
        wait_until(lambda: not app_name_owned())  # the refused start may still be leaving the bus
        program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        jobs = os.path.join(env["XDG_DATA_HOME"], APP_ID, "native-jobs.sqlite3")
        wait_until(lambda: os.path.exists(jobs) or program.poll() is not None)
        check("in a normal start the same settings are ignored: the program starts and sets up its data",
              os.path.exists(jobs) and program.poll() is None,
              [program.poll(), program.stderr.read()[-600:] if program.poll() is not None else ""])
        stop(program)
    finally:
        cleanup(home)


def main():
    binary, fakes_program = sys.argv[1], sys.argv[2]
    window_reaches_the_fakes(binary, fakes_program)
    settings_ignored_without_automation(binary)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

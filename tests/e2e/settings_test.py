"""End to end through the real program: an App Store Connect key saved from the settings form
travels through the bridge into the secret store (the in-memory one of test runs) and the
credential list, whose file "credentials.json" holds the summary and nothing of the key.

Signing in needs the hosted backend, so the signed-in views are reached through the automation
setting "talvoy:automation-user" in local storage, which signs a fixed test user in.

    settings_test.py <path of talvoy>
"""
import base64
import json
import os
import re
import subprocess
import sys

from webdriver import Session, cleanup, invoke_script, private_home, wait_until
from checks import check, summary

AUTOMATION_KEY = "talvoy:automation-user"
APP_ID = "com.brenvaltiko.talvoy"
KEY_ID = "ABC123DEFG"
ISSUER_ID = "69a6de7f-03d5-47e3-e053-5b8c7c11a4d1"
LABEL = 'Release "main" key'


def write_key(folder):
    """A fresh P-256 key as App Store Connect hands it out: PKCS#8 PEM in AuthKey_<id>.p8.
    Answers the file's path and the key's DER bytes."""
    path = os.path.join(folder, f"AuthKey_{KEY_ID}.p8")
    subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-out", path], check=True, capture_output=True)
    with open(path, "rb") as f:
        pem = f.read().decode()
    assert pem.startswith("-----BEGIN PRIVATE KEY-----"), pem[:40]
    body = "".join(line for line in pem.splitlines() if not line.startswith("-----"))
    return path, base64.b64decode(body)


def key_traces(der):
    """Byte strings any copy of the key would contain: its DER form, its base64 body, and the
    first 48 base64 characters (one PEM line is 64, so a wrapped copy still holds them)."""
    body = base64.b64encode(der)
    return [der, body, body[:48]]


def signed_out_view(session):
    return session.wait_for("""
        const heading = [...document.querySelectorAll("h1")].some(h => h.textContent === "Sign in");
        const settings = [...document.querySelectorAll("button")].some(b => b.textContent.trim() === "Settings");
        return heading ? { heading, settings } : null;
    """)


def open_settings(session):
    session.run(f"localStorage.setItem('{AUTOMATION_KEY}', 'true'); setTimeout(() => location.reload(), 50);")
    entry = session.wait_for("""
        const b = [...document.querySelectorAll(".fr-layout button")].find(b => b.textContent.trim() === "Settings");
        return b ? true : null;
    """)
    session.retake_window()
    if not entry:
        return False
    session.run("""
        [...document.querySelectorAll(".fr-layout button")].find(b => b.textContent.trim() === "Settings").click();
    """)
    return bool(session.wait_for("return document.querySelector('input[aria-label=\"Key ID\"]') !== null;"))


def fill_and_save(session, key_path):
    session.replace_text(session.find('input[aria-label="Name"]'), LABEL)
    session.type(session.find('input[aria-label="Key ID"]'), KEY_ID)
    session.type(session.find('input[aria-label="Issuer ID"]'), ISSUER_ID)
    session.type(session.find('[data-testid="asc-private-key-file"] input[type="file"]'), key_path)
    chosen = session.wait_for(f"""
        const picker = document.querySelector('[data-testid="asc-private-key-file"]');
        return picker && picker.textContent.includes("AuthKey_{KEY_ID}.p8") ? picker.textContent : null;
    """)
    check("the chosen .p8 file is read by the form", chosen, chosen)
    save = session.run("""
        const b = [...document.querySelectorAll("button")].find(b => b.textContent.trim() === "Save");
        return b ? { disabled: b.disabled } : null;
    """)
    check("Save is offered once key id, issuer id and key file are given", save == {"disabled": False}, save)
    session.run("""
        [...document.querySelectorAll("button")].find(b => b.textContent.trim() === "Save").click();
    """)


def wait_for_credentials(session):
    listed = [{}]

    def saved():
        listed[0] = session.run(invoke_script("list_credentials"))
        return listed[0].get("ok")
    wait_until(saved)
    return listed[0]


def save_through_settings(binary, env, home):
    key_path, der = write_key(home)
    data_dir = os.path.join(env["XDG_DATA_HOME"], APP_ID)
    session = Session(binary, env)
    try:
        shown = signed_out_view(session)
        check("nobody signed in: the sign-in view is shown, without the settings entry",
              shown and not shown.get("settings"), shown)
        check("the automation user reaches the settings view", open_settings(session))

        before = session.run(invoke_script("list_credentials"))
        check("no credential before the save", before == {"ok": []}, before)
        check("no credentials.json before the first save",
              not os.path.exists(os.path.join(data_dir, "credentials.json")))

        fill_and_save(session, key_path)
        listed = wait_for_credentials(session)
        entries = listed.get("ok") or []
        check("the save creates one App Store Connect credential with the typed label",
              len(entries) == 1 and entries[0].get("kind") == "app_store_connect"
              and entries[0].get("label") == LABEL and entries[0].get("configured") is True, listed)
        summary = entries[0] if entries else {}
        check("the credential is named by a fresh reference",
              re.fullmatch(r"asc:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}",
                           summary.get("id", "")), summary)

        # The connection test that follows a save cannot reach Apple here; the key stays saved.
        saved_row = session.wait_for("""
            const text = document.body.innerText;
            return text.includes("Replace key") && text.includes("Connected") &&
                   document.querySelector('input[aria-label="Key ID"]') === null;
        """)
        check("the settings view shows the provider connected and the saved key in place of the form", saved_row,
              session.run("return document.body.innerText;"))

        # The connection test signs its token with the stored key before it goes out, so only a
        # credential whose key the secret store holds gets as far as the network (here a loopback
        # port that refuses it: the session maps App Store Connect's host there).
        tested = session.run(invoke_script("test_asc_connection",
                                           json.dumps({"input": {"credentialId": summary.get("id")}})))
        unknown = session.run(invoke_script("test_asc_connection",
                                            '{"input": {"credentialId": "asc:00000000-0000-0000-0000-000000000000"}}'))
        check("the secret store holds the key: its connection test gets as far as the network",
              tested == {"err": "Could not reach App Store Connect"} and unknown.get("err") != tested.get("err"),
              [tested, unknown])

        with open(os.path.join(data_dir, "credentials.json"), "rb") as f:
            written = f.read()
        expected = ('[{"id":' + json.dumps(summary.get("id")) + ',"kind":"app_store_connect","label":'
                    + json.dumps(LABEL) + ',"configured":true}]').encode()
        check("credentials.json holds exactly one compact line with id, kind, label, configured",
              written == expected, written)

        traces = key_traces(der)
        leaks = []
        for folder, _, files in os.walk(data_dir):
            for name in files:
                path = os.path.join(folder, name)
                try:
                    with open(path, "rb") as f:
                        content = f.read()
                except OSError:
                    continue
                if b"PRIVATE KEY" in content or any(t in content for t in traces):
                    leaks.append(os.path.relpath(path, data_dir))
        check("no file of the data folder holds key material", not leaks, leaks)
    finally:
        session.close()


def main():
    binary = sys.argv[1]
    home, env = private_home()
    try:
        save_through_settings(binary, env, home)
    finally:
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

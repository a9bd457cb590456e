"""Shared steps of the user journeys (tests/e2e/journey_*_test.py): one private home with
talvoy-fakes, the program under WebDriver with the automation user and its kept test backend,
restarts (a kill included), the window's screenshots under the build's
test-results/journeys/<journey>/ and what the fakes received.

    journey = Journey("uploads", binary, fakes_program, results, state, secret_service=True)
    try:
        journey.start(seed)
        ...
        journey.screenshot("1-uploading")
        journey.kill()                 # SIGKILL, as a crash does
        journey.start(seed)            # the same profile: what the user sees afterwards
    finally:
        journey.close()
"""
import json
import os
import shutil
import subprocess
import tempfile
import time

from asc_keys import new_p8_key
from checks import check
from stores_window_test import click, control
from marketing_test import save_window
from page_proxy import OBJECT_STORAGE_HOST, PageProxy
from play_window_test import rsa_key
from webdriver import Session, cleanup, invoke_script, private_home, sign_in_automation_user, stop_program, wait_until
from x11 import Display

# The bucket of the test backend's files in the fakes' object storage.
OBJECT_STORAGE = f"https://{OBJECT_STORAGE_HOST}/talvoy-journeys"


def key_texts(p8_key_id=None):
    """A Google Play service account's RSA key and, given its id, an App Store Connect .p8 key, as
    PEM texts (the fakes' state needs them before the journey's home exists)."""
    scratch = tempfile.mkdtemp(prefix="talvoy-keys-")
    try:
        return rsa_key(scratch), new_p8_key(scratch, p8_key_id) if p8_key_id else None
    finally:
        shutil.rmtree(scratch)


class Journey:
    def __init__(self, name, binary, fakes_program, results, state, fakes_args=(), object_storage=False,
                 secret_service=False):
        self.name, self.binary = name, binary
        self.home, self.env = private_home()
        self.results = os.path.join(results, "journeys", name)
        os.makedirs(self.results, exist_ok=True)
        self.log = os.path.join(self.home, "fakes-requests.jsonl")
        state_file = os.path.join(self.home, "fakes-state.json")
        with open(state_file, "w") as f:
            json.dump(state, f)
        self.fakes = subprocess.Popen([fakes_program, "--state", state_file, "--log", self.log, *fakes_args],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.ready = json.loads(self.fakes.stdout.readline())
        self.env["TALVOY_TEST_CONNECT_TO"] = ",".join(self.ready["connect_to"])
        self.env["TALVOY_TEST_CA_FILE"] = self.ready["ca_file"]
        self.object_storage = object_storage
        self.proxy = None
        if object_storage:
            self.proxy = PageProxy(self.ready["connect_to"])
            self.env["TALVOY_TEST_PAGE_PROXY"] = self.proxy.address
        self.secret_service = secret_service
        if secret_service:
            # The keyring of this test's private session bus, its files in the private home.
            subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="talvoy-test",
                           text=True, check=True, capture_output=True, env=dict(os.environ, **self.env))
        self.session = None
        self.shots = 0
        self.x = Display()

    def seed(self, seed):
        """The test backend's seed, its files in the fakes' object storage when the journey asked."""
        return {**seed, "objectStorage": OBJECT_STORAGE} if self.object_storage else seed

    def start(self, seed):
        """Starts the program (again: the same profile) and signs the automation user in with `seed`."""
        self.session = Session(self.binary, self.env, accept_insecure_certs=self.object_storage,
                               secret_service=self.secret_service)
        check(f"{self.name}: the window comes up with the automation user",
              sign_in_automation_user(self.session, self.seed(seed)))
        return self.session

    def kill(self):
        """Ends the program with SIGKILL, as a crash or a power cut does, and its driver after it."""
        stop_program(self.binary, self.home)
        self.session.close()
        self.session = None

    def invoke(self, command, payload):
        """A native command through the page's bridge: {"ok": …} or {"err": …}."""
        return self.session.run(invoke_script(command, json.dumps(payload)))

    def screenshot(self, label):
        """Saves what the X server shows of the window as <n>-<label>.png."""
        self.shots += 1
        path = os.path.join(self.results, f"{self.shots}-{label}.png")
        save_window(self.session, self.x, path)
        return path

    def requests(self):
        """What the fakes received so far, up to the first line not yet written whole."""
        records = []
        with open(self.log, "rb") as f:
            for line in f:
                try:
                    records.append(json.loads(line))
                except ValueError:
                    break
        return records

    def wait_for_request(self, predicate, seconds=120):
        return wait_until(lambda: [r for r in self.requests() if predicate(r)], seconds, interval=0.2)

    def control(self, line):
        """A control line to talvoy-fakes; answers its acknowledgement."""
        return control(self.fakes, line)

    def close(self):
        if self.session:
            self.session.close()
        self.fakes.stdin.close()
        self.fakes.wait(timeout=30)
        if self.proxy:
            self.proxy.close()
        cleanup(self.home)


def open_section(session, name):
    """Clicks the settings sidebar's item of that name."""
    return session.wait_for(f"""
        const item = [...document.querySelectorAll("button")].find(
            b => b.querySelector(".tv-sidebar-label")?.textContent.trim() === {json.dumps(name)});
        if (item) item.click();
        return Boolean(item);""")


def dialog_text(session):
    return session.run("return document.querySelector('[role=dialog]')?.innerText ?? null;")


def wait_dialog_text(session, text, seconds=60):
    return session.wait_for(f"""
        const dialog = document.querySelector("[role=dialog]");
        return dialog && dialog.innerText.includes({json.dumps(text)}) ? true : null;""", seconds)


def choose_menu_item(session, text):
    """Opens the panel's More menu and chooses the item of that label."""
    opened = session.wait_for("""
        const more = [...document.querySelectorAll("button[aria-label=More]")].find(b => b.offsetParent !== null && !b.disabled);
        if (more) more.click();
        return Boolean(more);""")
    return opened and session.wait_for(f"""
        const item = [...document.querySelectorAll("[role=menuitem], [role=menu] button")].find(
            i => i.textContent.trim() === {json.dumps(text)});
        if (item) item.click();
        return Boolean(item);""")


def choose_option(session, group, text):
    """Chooses the option labelled `text` in the shown radio group `group` (segments and lists)."""
    return session.wait_for(f"""
        const groups = [...document.querySelectorAll('[role=radiogroup][aria-label={json.dumps(group)}]')]
            .filter(g => g.offsetParent !== null);
        const label = groups.flatMap(g => [...g.querySelectorAll("label")])
            .find(l => l.textContent.trim().startsWith({json.dumps(text)}));
        const input = label?.querySelector("input");
        if (input && !input.disabled) input.click();
        return Boolean(input && input.checked);""")


def type_into(session, selector, text):
    """Replaces the text of the field `selector` as the user types it."""
    session.replace_text(session.find(selector), text)


def confirm(session, label):
    """Presses `label` in the window's open question (a confirmation of the page)."""
    return click(session, label, "[role=dialog] button, [role=alertdialog] button")


def publish_in_dialog(journey, store_name, seconds=180):
    """In the open publish dialog: Check changes, tick the confirmation, Publish, wait for the end."""
    session = journey.session
    dialog = "[role=dialog] button"
    check(f"{store_name}: Check changes makes a plan", click(session, "Check changes", dialog))
    confirmed = session.wait_for("""
        const box = [...document.querySelectorAll("[role=dialog] label")].find(
            l => l.textContent.trim() === "I checked these changes");
        if (box) box.click();
        return Boolean(box);""", 120)
    check(f"{store_name}: the plan is confirmed", confirmed, confirmed or journey.screenshot("plan-not-confirmed"))
    check(f"{store_name}: Publish starts the job", click(session, "Publish", dialog))
    done = wait_dialog_text(session, f"Published to {store_name}", seconds)
    check(f"{store_name}: the publish job completes", done, dialog_text(session))
    return done


# Keys of the characters of a path, as X names them.
_KEYSYMS = {"/": "slash", "-": "minus", "_": ("shift", "underscore"), ".": "period", " ": "space"}


def type_path_in_chooser(x, title, path, attempts=3):
    """In the GTK file chooser titled `title`: the path typed key by key (its first "/" opens the
    chooser's location entry), then Alt+O, the Open button's mnemonic, takes what the entry names
    (Return would open a typed folder instead of choosing it). Each key goes once the chooser has
    the keyboard focus (x11's press). A busy machine can still lose the first keys to a chooser
    that is mapped but not yet taking them: while the chooser stays open, the path is typed again."""
    window = x.find_window(title, timeout=60)
    wait_until(lambda: x.has_focus(window) or x.focus(window), 30)
    for attempt in range(attempts):
        if attempt:  # an open location entry's text is replaced by what is typed next
            x.press(window, "Control_L", "a")
        _type_keys(x, window, path)
        x.press(window, "Alt_L", "o")
        if wait_until(lambda: not x.has_window(title), 15):
            break
    return window


def _type_keys(x, window, text):
    for char in text:
        key = _KEYSYMS.get(char, char)
        if isinstance(key, tuple):
            x.press(window, "Shift_L", key[1])
        elif char.isupper():
            x.press(window, "Shift_L", char)
        else:
            x.press(window, key)
        time.sleep(0.02)

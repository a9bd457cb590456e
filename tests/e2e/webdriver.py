"""A small WebDriver client for end-to-end tests of the real window.

Starts WebKitWebDriver, which launches the program with automation allowed
(TALVOY_AUTOMATION=1) in a private HOME, and runs script in the page of its window.
The caller runs under a display and a private session bus (on_xvfb.py --dbus-daemon).
"""
import json
import os
import signal
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

from on_xvfb import stop
from private_folders import private_folders


CONTROL = "\ue009"


class WebDriverError(Exception):
    pass


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def time_scale():
    """How much longer than on a quiet machine a deadline may take: the setting
    TALVOY_TEST_TIME_SCALE (scripts/test sets it from the load when the suite starts; 1 when
    unset), or the machine's load per processor now when that is higher (up to 4)."""
    try:
        setting = max(1.0, float(os.environ.get("TALVOY_TEST_TIME_SCALE", "1")))
    except ValueError:
        setting = 1.0
    load = os.getloadavg()[0] / (os.cpu_count() or 1)
    return max(setting, min(4.0, load))


def scaled(seconds):
    """A deadline of `seconds` on a quiet machine, stretched for this one's load (time_scale)."""
    return seconds * time_scale()


def wait_until(condition, seconds=60, interval=0.05):
    """Polls `condition()` until it answers a truthy value or `seconds` pass; answers its last value.
    The deadline is generous: it only bounds a test that is already failing, and grows with the
    machine's load (scaled)."""
    deadline = time.monotonic() + scaled(seconds)
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


APP_ID = "com.brenvaltiko.talvoy"


def app_name_owned():
    """True while a program holds the application's name on this session bus (a launch then only
    hands its arguments to that program and ends with status 0)."""
    answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{APP_ID}"],
                            capture_output=True, text=True)
    return answer.returncode == 0 and "boolean true" in answer.stdout


def program_pids(binary, home):
    """The processes of `binary` that run with this HOME (WebKitWebDriver starts the program
    itself, so its process id is not ours to know)."""
    target = os.path.realpath(binary)
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") != target:
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"HOME={home}".encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            continue
    return found


def stop_program(binary, home):
    for pid in program_pids(binary, home):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def thread_stacks(pid):
    """Every thread's stack of a running process, as gdb prints them."""
    try:
        answer = subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex", "thread apply all bt"],
                                capture_output=True, text=True, timeout=120)
        return f"process {pid}:\n{answer.stdout}{answer.stderr[-2000:]}"
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"process {pid}: no stacks ({error})"


def program_running(binary, home):
    """True while a process of `binary` runs with this HOME."""
    return bool(program_pids(binary, home))


def private_home():
    """A fresh HOME with its own XDG folders; removed by the caller."""
    home = tempfile.mkdtemp(prefix="talvoy-e2e-")
    return home, private_folders(home)


# The hosts of the outside services the program's clients reach; each later client adds its own.
OUTSIDE_HOSTS = ("api.appstoreconnect.apple.com",)


def _closed_loopback_port():
    """A loopback socket bound but never listening: connections to its port are refused, and no
    other server can take the port while the socket lives."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    return sock


# How long a program may run on after its WebDriver session has ended (scaled for the load).
OUTLIVE_SECONDS = 10


class Session:
    """One launch of the program under WebKitWebDriver."""

    def __init__(self, binary, env, args=(), accept_insecure_certs=False, secret_service=False):
        """`accept_insecure_certs`: the page trusts the certificates of talvoy-fakes' own authority
        (a page that reaches the fakes' object storage through tests/e2e/page_proxy.py).
        `secret_service`: secrets go to the session bus's keyring, so they outlive a killed program
        (the caller unlocks one there); in memory otherwise."""
        self.port = _free_port()
        # Nothing of a test run may reach a production host. Crash reports are off; the update
        # check and the outside services' hosts go to a loopback port that refuses connections,
        # unless the caller's env points them at a fake of its own (talvoy-fakes' mapping); the
        # page's own requests beyond loopback go to that port as their proxy.
        self._refusing = _closed_loopback_port()
        refusing = self._refusing.getsockname()[1]
        full_env = dict(os.environ)
        full_env.update({
            "TALVOY_TEST_CRASH_DSN": "",
            "TALVOY_TEST_UPDATE_SERVER": f"{refusing}:{os.devnull}",
            "TALVOY_TEST_PAGE_PROXY": f"http://127.0.0.1:{refusing}",
            "TALVOY_TEST_CONNECT_TO": ",".join(f"{host}:443:127.0.0.1:{refusing}" for host in OUTSIDE_HOSTS),
        })
        full_env.update(env)
        full_env.update({
            "TALVOY_AUTOMATION": "1",
            "TALVOY_SECRET_STORE": "secret-service" if secret_service else "memory",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "ASAN_OPTIONS": "detect_leaks=0",
            "UBSAN_OPTIONS": "print_stacktrace=1",
        })
        self.env = full_env
        self.binary = binary
        # The program's error stream (sanitizer reports included) lands in this log.
        self.log = tempfile.TemporaryFile()
        self._start_driver(full_env)
        self.started = time.monotonic()
        started = self.started
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)},
            **({"acceptInsecureCerts": True} if accept_insecure_certs else {})}}}
        try:
            answer = self._request("POST", "/session", caps, timeout=scaled(60))
        except WebDriverError as error:
            # What the driver and the program said is all there is to tell why no session came.
            self.log.seek(0)
            raise WebDriverError(f"{error}; the driver's and the program's log:\n"
                                 + self.log.read()[-3000:].decode(errors="replace")) from None
        self.session_seconds = time.monotonic() - started
        self.id = answer["sessionId"]
        self.prefix = f"/session/{self.id}"

    def _start_driver(self, env, options=()):
        # The free port is only free when it was chosen: a driver that could not take it exits,
        # and a new one starts on another port.
        for _ in range(3):
            self.driver = subprocess.Popen(
                ["WebKitWebDriver", f"--port={self.port}", *options], env=env,
                stdout=self.log, stderr=subprocess.STDOUT)
            self.base = f"http://127.0.0.1:{self.port}"
            if self._wait_for_driver():
                return
            if self.driver.poll() is None:
                break
            self.port = _free_port()
        self.driver.kill()
        self.driver.wait()
        self.log.seek(0)
        raise WebDriverError("WebKitWebDriver did not start: " + self.log.read()[-2000:].decode(errors="replace"))

    def _wait_for_driver(self):
        """Answers whether the driver answers; false as soon as it has exited."""
        def ready():
            if self.driver.poll() is not None:
                return "exited"
            try:
                self._request("GET", "/status", timeout=5)
                return True
            except (OSError, WebDriverError):
                return False
        return wait_until(ready, seconds=120) is True

    def _request(self, method, path, body=None, timeout=30):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                value = json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            value = json.loads(error.read() or b"{}").get("value", {})
            raise WebDriverError(f"{method} {path}: {value}") from None
        except (TimeoutError, urllib.error.URLError) as error:
            # A script that never returns (its document went away mid-navigation) is a failed
            # attempt the caller may repeat, like any other driver error.
            raise WebDriverError(f"{method} {path}: no answer ({error})") from None
        return value

    def log_text(self):
        """What the driver and the program have written so far (read without moving the offset
        they write at)."""
        fd = self.log.fileno()
        return os.pread(fd, os.fstat(fd).st_size, 0).decode(errors="replace")

    def run(self, script, *args):
        """Runs an async function body; `done` (arguments[arguments.length - 1]) returns."""
        wrapped = ("const done = arguments[arguments.length - 1];"
                   "(async () => {" + script + "})().then(done, (e) => done({__error: String(e)}));")
        value = self._request("POST", self.prefix + "/execute/async",
                              {"script": wrapped, "args": list(args)}, timeout=40)
        if isinstance(value, dict) and "__error" in value:
            raise WebDriverError("page script failed: " + value["__error"])
        return value

    def wait_for(self, condition, seconds=60):
        """Waits until the page script body `condition` answers a truthy value; answers that value,
        or the last one (None when a script never finished) once `seconds` pass. Polls inside the
        page in slices shorter than the driver's script time-out, and again after a navigation
        aborted a slice."""
        poll = ("const until = Date.now() + 5000;"
                "for (;;) { const value = await (async () => {" + condition + "})();"
                "  if (value || Date.now() > until) return value === undefined ? null : value;"
                "  await new Promise(r => setTimeout(r, 20)); }")
        last = [None]

        def attempt():
            try:
                last[0] = self.run(poll)
            except WebDriverError:
                last[0] = None
            return last[0]
        return wait_until(attempt, seconds, interval=0)

    def leave_a_script_waiting(self):
        """Starts a page script that never finishes and stops waiting for it after 2 s: the driver
        still waits for its answer (up to a script limit of 120 s), as for an answer that was lost."""
        self._request("POST", self.prefix + "/timeouts", {"script": 120000})
        try:
            self._request("POST", self.prefix + "/execute/async", {"script": "", "args": []}, timeout=2)
        except WebDriverError:
            return
        raise WebDriverError("a script that never finishes was answered")

    def retake_window(self):
        """Makes the window's current page the session's again (a reload can leave the session on
        the old one, whose commands then answer "no such window"); answers whether it did."""
        try:
            handles = self._request("GET", self.prefix + "/window/handles")
            if not handles:
                return False
            self._request("POST", self.prefix + "/window", {"handle": handles[-1]})
            return True
        except WebDriverError:
            return False

    def window_rect(self):
        return self._request("GET", self.prefix + "/window/rect")

    def set_window_rect(self, width, height):
        return self._request("POST", self.prefix + "/window/rect", {"width": width, "height": height})

    def keys(self, *actions):
        """Key actions: ("down", "\\ue009"), ("up", "q"), ..."""
        steps = [{"type": "key" + kind.capitalize(), "value": key} for kind, key in actions]
        self._request("POST", self.prefix + "/actions",
                      {"actions": [{"type": "key", "id": "keyboard", "actions": steps}]})

    def click_at(self, x, y):
        """A mouse click with the primary button at (x, y) of the page's viewport, as a pointer
        action: it reaches whatever is drawn there (a canvas, say), not a chosen element."""
        steps = [{"type": "pointerMove", "duration": 0, "origin": "viewport", "x": int(x), "y": int(y)},
                 {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self._request("POST", self.prefix + "/actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]})

    def find(self, css):
        """The first element matching the CSS selector, as the driver's element reference."""
        found = self._request("POST", self.prefix + "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def click(self, element):
        self._request("POST", f"{self.prefix}/element/{element}/click", {})

    def type(self, element, text):
        """Types text into the element; for a file input, text is the path of the file to choose."""
        self._request("POST", f"{self.prefix}/element/{element}/value", {"text": text})

    def replace_text(self, element, text):
        """Replaces a text field's contents as a user does: a click into it, Ctrl+A, then the
        text typed key by key over the selection. An element clear sets the value behind the
        page's back, so a render between it and the typing brings the old text back and the new
        one is appended to it."""
        self.click(element)
        self.keys(("down", CONTROL), ("down", "a"), ("up", "a"), ("up", CONTROL))
        self.keys(*[(kind, key) for key in text for kind in ("down", "up")])

    def _end_session(self):
        """Ends the session and stops its driver; answers how the session ended."""
        started = time.monotonic()
        try:
            self._request("DELETE", self.prefix, timeout=10)
            ending = "answered"
        except (OSError, WebDriverError) as error:
            ending = str(error)
        ending = f"session end {ending} after {time.monotonic() - started:.1f} s; driver " + \
            ("running" if self.driver.poll() is None else f"gone ({self.driver.returncode})")
        stop(self.driver)
        return ending

    def _close_again(self, home):
        """The quit protocol's second close request, sent to the window like its close button
        once 2 s have passed since the session's end closed it: a page that did not answer the
        first (its script busy, its callbacks gone) no longer keeps the window. Answers whether
        it was sent."""
        if wait_until(lambda: not program_running(self.binary, home), seconds=2.5 / time_scale()):
            return False
        try:
            from x11 import Display
            x = Display()
            if not x.has_window("Talvoy"):
                return False
            x.request_close(x.find_window("Talvoy", timeout=0))
            return True
        except (OSError, RuntimeError):
            return False

    def close(self, second_close=True):
        """Ends the session; the program must end by itself soon after. `second_close`: the quit
        protocol's second close request follows after 2 s while the program still runs (off for a
        test of the first close alone)."""
        home = self.env.get("HOME")
        ended = {}
        ender = threading.Thread(target=lambda: ended.update(ending=self._end_session()), daemon=True)
        ender.start()
        again = bool(home) and second_close and self._close_again(home)
        ender.join()
        ending = ended.get("ending", "session end raised") + ("; a second close request after 2 s" if again else "")
        self._refusing.close()
        # The program owns the application's name on the session bus until it has ended; a next
        # launch on the same bus before then would only hand its arguments to this one.
        if home:
            if not wait_until(lambda: not program_running(self.binary, home), seconds=OUTLIVE_SECONDS):
                # A program that outlives its session would hold the window open for a user too.
                self.log.seek(0)
                print(f"FAIL the program had not ended {scaled(OUTLIVE_SECONDS):.0f} s after its WebDriver "
                      f"session ({ending}); the end of the log:\n" + self.log.read()[-3000:].decode(errors="replace") +
                      "\nits threads:")
                for pid in program_pids(self.binary, home):
                    print(thread_stacks(pid))
                stop_program(self.binary, home)
            wait_until(lambda: not program_running(self.binary, home) and not app_name_owned(), seconds=30)
        self.log.seek(0)
        text = self.log.read().decode(errors="replace")
        for marker in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"):
            if marker in text:
                start = text.index(marker)
                print("FAIL sanitizer report from the program:\n" + text[max(0, start - 200):start + 3000])
                break


def inspector_address(binary, home):
    """The address of the remote inspector that WebKitWebDriver gave the running program, where
    another driver can take up the program's window (AttachedSession)."""
    for pid in program_pids(binary, home):
        with open(f"/proc/{pid}/environ", "rb") as f:
            for entry in f.read().split(b"\0"):
                if entry.startswith(b"WEBKIT_INSPECTOR_SERVER="):
                    return entry.split(b"=", 1)[1].decode()
    raise WebDriverError("the program has no remote inspector")


class AttachedSession(Session):
    """A WebDriver session on the window of a program that a Session started, through the
    program's remote inspector: the driver ends its session when the page's web process dies, and
    this takes the window up again. Closing it leaves the program running."""

    def __init__(self, binary, home):
        self.port = _free_port()
        self.log = tempfile.TemporaryFile()
        self._start_driver(dict(os.environ, **private_folders(home)), ["--target=" + inspector_address(binary, home)])
        answer = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {}}}, timeout=scaled(60))
        self.id = answer["sessionId"]
        self.prefix = f"/session/{self.id}"

    def close(self):
        self._end_session()


def invoke_script(command, payload="{}", headers="undefined"):
    """Page script that invokes a command and answers {ok} or {err} with the exact failure."""
    return (f"try {{ return {{ ok: await window.__TALVOY_BRIDGE__.invoke({json.dumps(command)}, "
            f"{payload}, {headers}) }}; }} catch (e) {{ return {{ err: e }}; }}")


def cleanup(home):
    shutil.rmtree(home, ignore_errors=True)


def reload_page(session):
    """Reloads the page and waits until the new document answers."""
    before = session.run("setTimeout(() => location.reload(), 50); return performance.timeOrigin;")

    def new_document():
        try:
            return session.run("return document.readyState === 'complete' ? performance.timeOrigin : null;") \
                not in (None, before)
        except WebDriverError:
            return False  # the old document went away in the middle of the script
    if not wait_until(new_document):
        return False
    session.retake_window()
    return True


def sign_in_automation_user(session, seed, settings=None):
    """Signs the fixed test user in with an in-memory backend seeded with `seed` (a JSON-ready
    object), stores the page `settings` (local storage keys and values) and reloads; answers
    whether the new page came up."""
    wait_until(lambda: session.run("return document.readyState === 'complete';"))
    entries = {"talvoy:automation-user": "true", "talvoy:test-backend": json.dumps(seed), **(settings or {})}
    session.run("for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);",
                entries)
    return reload_page(session)


def open_project(session, name):
    """Opens the project from the projects page; true at once when the window reopened it itself."""
    return session.wait_for(f"""
        if (document.querySelector(".fr-project .fr-project-name")?.textContent === {json.dumps(name)}) return true;
        if (!document.querySelector(".fr-card-main"))
            [...document.querySelectorAll(".fr-layout button")].find(b => b.textContent.trim() === "Projects")?.click();
        const card = [...document.querySelectorAll(".fr-card-main")].find(c => c.textContent.includes({json.dumps(name)}));
        if (card) card.click();
        return Boolean(card);""")


def script_dialogs(home, env, picks):
    """Answers the program's file dialogs from a script: each entry of `picks` is what one pick
    dialog returns, in order."""
    script = os.path.join(home, "dialogs.json")
    with open(script, "w") as f:
        json.dump({"pick": picks}, f)
    env["TALVOY_TEST_DIALOGS"] = script


# Clicks the first enabled element matching a selector whose label is the given text.
CLICK_TEXT = """
    const [selector, text] = arguments;
    const label = e => (e.querySelector(".fr-ellipsis") ?? e).textContent.trim();
    const found = [...document.querySelectorAll(selector)].find(e => label(e) === text && !e.disabled);
    if (!found) return false;
    found.click();
    return true;
"""


def click_text(session, selector, text):
    """Clicks the element labelled `text`; false while it is not there (or the page is changing)."""
    try:
        return session.run(CLICK_TEXT, selector, text)
    except WebDriverError:
        return False

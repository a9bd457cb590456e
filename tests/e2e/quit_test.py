"""End to end through the real program: how quitting ends, with the exit status seen.

A page that never answers "quit-requested" keeps the application at the first Ctrl+Q and at a
second one pressed at once, and lets it end with status 0 at a press three seconds (on the page's
own record of the first request) after the first; the window's close button does the same with a
page that never answers its close requests. A page that acknowledges every request keeps
it running; `plugin:process|exit` with code 0 ends it with status 0. The end of a WebDriver
session closes the window, signed in or not, and the program ends by itself with status 0 even
while the driver still waits on a script (then the driver never kills it).

    quit_test.py <path of talvoy>
"""
import os
import sys
import tempfile

from x11 import Display
from webdriver import OUTLIVE_SECONDS, Session, cleanup, private_home, sign_in_automation_user, stop_program, wait_until
from checks import check, summary


def status_recording_binary(folder):
    """WebKitWebDriver starts the program itself; this wrapper records how it ended."""
    wrapper = os.path.join(folder, "talvoy-wrapper")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\n"$TALVOY_E2E_PROGRAM" "$@"\necho $? > "$TALVOY_E2E_STATUS"\n')
    os.chmod(wrapper, 0o755)
    return wrapper


def read_status(path):
    try:
        with open(path) as f:
            return f.read().strip() or None
    except OSError:
        return None


# Records the page time of every request of the event arguments[1] (to the target arguments[2]);
# acknowledges each when arguments[0] is true.
LISTEN = """
    window.__quits = [];
    window.__acked = 0;
    const bridge = window.__TALVOY_BRIDGE__;
    const [acknowledge, event, target] = arguments;
    const id = bridge.registerCallback(() => {
        window.__quits.push(performance.now());
        if (acknowledge) bridge.invoke("quit_ack", {}).then(() => window.__acked++);
    });
    await bridge.invoke("plugin:event|listen", { event, target, handler: id });
"""
QUIT_REQUESTED = ("quit-requested", {"kind": "Any"})
CLOSE_REQUESTED = ("talvoy://close-requested", {"kind": "AnyLabel", "label": "main"})


class QuitRun:
    """One launch whose page listens to quit requests; the exit status lands in a file."""

    def __init__(self, binary, env, folder, acknowledge, listen=QUIT_REQUESTED):
        self.status_file = os.path.join(folder, f"status-{acknowledge}-{listen[0].replace('/', '')}")
        env = dict(env, TALVOY_E2E_PROGRAM=binary, TALVOY_E2E_STATUS=self.status_file)
        self.session = Session(status_recording_binary(folder), env)
        self.session.wait_for('return document.readyState === "complete";')
        self.session.run(LISTEN, acknowledge, *listen)
        self.x = Display()
        self.window = self.x.find_window("Talvoy")

    def press(self):
        self.x.press(self.window, "Control_L", "q")

    def close_window(self):
        self.x.request_close(self.window)

    def requests_seen(self, count, acknowledged=0):
        return bool(self.session.wait_for(
            f"return window.__quits.length >= {count} && window.__acked >= {acknowledged};"))

    def wait_past_first_request(self, seconds):
        """Waits on the page's clock until `seconds` have passed since the first request reached it
        (the native side sent it earlier still)."""
        return bool(self.session.wait_for(f"return performance.now() >= window.__quits[0] + {seconds * 1000};"))

    def status(self, seconds=OUTLIVE_SECONDS):
        return wait_until(lambda: read_status(self.status_file), seconds)

    def close(self):
        self.session.close()


def unanswered_requests_force_the_quit(binary, env, folder):
    run = QuitRun(binary, env, folder, acknowledge=False)
    try:
        run.press()
        run.press()
        both = run.requests_seen(2)
        check("a second unanswered Ctrl+Q at once reaches the page and keeps the application",
              both and read_status(run.status_file) is None, both)
        run.wait_past_first_request(3)
        check("the application was still running three seconds after the first request",
              read_status(run.status_file) is None)
        run.press()
        status = run.status()
        check("a Ctrl+Q more than two seconds after the first unanswered one ends it with status 0",
              status == "0", status)
    finally:
        run.close()


def unanswered_close_requests_force_the_quit(binary, env, folder):
    run = QuitRun(binary, env, folder, acknowledge=False, listen=CLOSE_REQUESTED)
    try:
        run.close_window()
        run.close_window()
        both = run.requests_seen(2)
        check("a second unanswered close request at once reaches the page and keeps the window",
              both and run.x.has_window("Talvoy") and read_status(run.status_file) is None, both)
        run.wait_past_first_request(3)
        check("the window was still open three seconds after the first close request",
              run.x.has_window("Talvoy") and read_status(run.status_file) is None)
        run.close_window()
        status = run.status()
        check("a close request more than two seconds after the first unanswered one ends it with status 0",
              status == "0", status)
    finally:
        run.close()


def acknowledged_requests_keep_it_and_exit_ends_it(binary, env, folder):
    run = QuitRun(binary, env, folder, acknowledge=True)
    try:
        run.press()
        first = run.requests_seen(1, acknowledged=1)
        run.wait_past_first_request(3)
        run.press()
        second = run.requests_seen(2, acknowledged=2)
        check("a page that acknowledges each request keeps the application running",
              first and second and read_status(run.status_file) is None,
              (first, second, read_status(run.status_file)))

        # Exit only after this script has answered the driver.
        run.session.run("""setTimeout(() => window.__TALVOY_BRIDGE__.invoke("plugin:process|exit", { code: 0 }), 200);
                           return null;""")
        status = run.status()
        check("plugin:process|exit with code 0 ends the application with status 0", status == "0", status)
    finally:
        run.close()


def a_session_end_closes_the_window_by_itself(binary, env, folder):
    # WebKitWebDriver kills the program it started only when it drops its session, which it does
    # not while a command still waits for an answer; the harness then stops the driver.
    for signed_in in (False, True):
        status_file = os.path.join(folder, f"status-session-end-{signed_in}")
        session = Session(status_recording_binary(folder),
                          dict(env, TALVOY_E2E_PROGRAM=binary, TALVOY_E2E_STATUS=status_file))
        try:
            if signed_in:
                sign_in_automation_user(session, {"projects": []})
            else:
                session.wait_for('return document.readyState === "complete";')
            session.leave_a_script_waiting()
        finally:
            # The first close alone: the harness's second one would end a program that did not.
            session.close(second_close=False)
        status = wait_until(lambda: read_status(status_file), OUTLIVE_SECONDS)
        where = "signed in" if signed_in else "at sign-in"
        check(f"a session's end with a script still waiting ends the program {where} by itself with status 0",
              status == "0", status)
        stop_program(binary, env["HOME"])


def main():
    binary = sys.argv[1]
    home, env = private_home()
    folder = tempfile.mkdtemp(prefix="talvoy-quit-")
    try:
        unanswered_requests_force_the_quit(binary, env, folder)
        unanswered_close_requests_force_the_quit(binary, env, folder)
        acknowledged_requests_keep_it_and_exit_ends_it(binary, env, folder)
        a_session_end_closes_the_window_by_itself(binary, env, folder)
    finally:
        cleanup(home)
        cleanup(folder)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

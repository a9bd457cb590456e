"""End to end through the real program: how quitting ends, with the exit status seen.

A page that never answers "quit-requested" (the sign-in view mounts no quit listener) keeps the
application at the first Ctrl+Q and lets it end with status 0 at a second press two whole seconds
later. A page that acknowledges every request keeps it running; `plugin:process|exit` with code 0
ends it with status 0.

    quit_test.py <path of talvoy>
"""
import os
import subprocess
import sys
import tempfile
import time

from x11 import Display
from webdriver import Session, cleanup, private_home
from checks import check, summary


def launch_env(env):
    full = dict(os.environ)
    full.update(env)
    full.update({"TALVOY_SECRET_STORE": "memory", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
                 "ASAN_OPTIONS": "detect_leaks=0"})
    return full


def exit_status(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def unanswered_requests_force_the_quit(binary, env):
    process = subprocess.Popen([binary], env=launch_env(env), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        x = Display()
        window = x.find_window("Talvoy", timeout=30)
        time.sleep(1.5)  # the page has loaded and shows the sign-in view
        x.press(window, "Control_L", "q")
        check("a first Ctrl+Q the page does not answer keeps the application",
              exit_status(process, 2.3) is None)
        x.press(window, "Control_L", "q")
        status = exit_status(process, 10)
        check("a second Ctrl+Q two seconds later ends it with status 0", status == 0, status)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def status_recording_binary(folder, binary):
    """WebKitWebDriver starts the program itself; this wrapper records how it ended."""
    wrapper = os.path.join(folder, "talvoy-wrapper")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\n"$TALVOY_E2E_PROGRAM" "$@"\necho $? > "$TALVOY_E2E_STATUS"\n')
    os.chmod(wrapper, 0o755)
    return wrapper


def read_status(path, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as f:
                text = f.read().strip()
            if text:
                return text
        time.sleep(0.05)
    return None


def acknowledged_requests_keep_it_and_exit_ends_it(binary, env, folder):
    status_file = os.path.join(folder, "status")
    env = dict(env, TALVOY_E2E_PROGRAM=binary, TALVOY_E2E_STATUS=status_file)
    session = Session(status_recording_binary(folder, binary), env)
    try:
        session.run("""
            while (document.readyState !== "complete") await new Promise(r => setTimeout(r, 20));
            window.__quits = 0;
            const id = window.__TALVOY_BRIDGE__.registerCallback(() => {
                window.__quits++;
                window.__TALVOY_BRIDGE__.invoke("quit_ack", {});
            });
            await window.__TALVOY_BRIDGE__.invoke("plugin:event|listen",
                { event: "quit-requested", target: { kind: "Any" }, handler: id });
        """)
        x = Display()
        window = x.find_window("Talvoy")
        x.press(window, "Control_L", "q")
        time.sleep(2.3)
        x.press(window, "Control_L", "q")
        time.sleep(1.0)
        asked = session.run("return window.__quits;")
        check("a page that acknowledges each request keeps the application running",
              asked == 2 and read_status(status_file, 0) is None, (asked, read_status(status_file, 0)))

        # Exit only after this script has answered the driver.
        session.run("""setTimeout(() => window.__TALVOY_BRIDGE__.invoke("plugin:process|exit", { code: 0 }), 200);
                       return null;""")
        status = read_status(status_file, 10)
        check("plugin:process|exit with code 0 ends the application with status 0", status == "0", status)
    finally:
        session.close()


def main():
    binary = sys.argv[1]
    home, env = private_home()
    folder = tempfile.mkdtemp(prefix="talvoy-quit-")
    try:
        unanswered_requests_force_the_quit(binary, env)
        acknowledged_requests_keep_it_and_exit_ends_it(binary, env, folder)
    finally:
        cleanup(home)
        cleanup(folder)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

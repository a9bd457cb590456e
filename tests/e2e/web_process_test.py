"""End to end through the real program: the window outlives the death of its web process.

Killing the window's WebKitWebProcess (SIGKILL, as a crash in the graphics driver ends it) brings
the start page back in a new one; a second WebDriver session reads it, since the driver ends its
session when the page's process dies. A process that keeps dying is not started again: at the
third end within a minute the window is left as it is, the reason is in the program's log, and the
user can still close the window although the page that listened for close requests is gone.

    web_process_test.py <path of talvoy>
"""
import os
import signal
import sys
import time

from x11 import Display
from webdriver import (AttachedSession, Session, WebDriverError, cleanup, private_home, program_pids,
                       program_running, wait_until)
from checks import check, summary

SIGN_IN = 'return document.querySelector("h1")?.textContent === "Sign in" && performance.timeOrigin;'
RELOADED = "talvoy: the web process of window main crashed; loading the page again"
GAVE_UP = "talvoy: the web process of window main crashed (3 ends within 60 s); the page is not loaded again"
LISTEN_FOR_CLOSE = """
    const bridge = window.__TALVOY_BRIDGE__;
    const id = bridge.registerCallback(() => {});
    await bridge.invoke("plugin:event|listen",
        { event: "talvoy://close-requested", target: { kind: "AnyLabel", label: "main" }, handler: id });
    return true;"""


def web_processes(program):
    """The live WebKitWebProcess children of the program."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
            with open(f"/proc/{pid}/comm") as f:
                name = f.read()
        except OSError:
            continue
        state, parent = stat[stat.rindex(")") + 2:].split()[:2]
        if int(parent) == program and state != "Z" and name.startswith("WebKitWebProces"):
            found.append(int(pid))
    return found


def kill_web_processes(program):
    """Kills the program's web processes; answers those killed."""
    victims = web_processes(program)
    for pid in victims:
        os.kill(pid, signal.SIGKILL)
    return victims


def attach(binary, home):
    """A new session on the window, once the program takes one (it may still be taking the last one down)."""
    last = [None]

    def attempt():
        try:
            return AttachedSession(binary, home)
        except WebDriverError as error:
            last[0] = error
            return None
    session = wait_until(attempt, seconds=60, interval=0.5)
    if session is None:
        raise WebDriverError(f"no second session on the window: {last[0]}")
    return session


def reattach(binary, home, program, killed, attached):
    """A session on the page that replaced the killed ones, and the page's time origin. A session
    taken while the driver had not yet seen the old page go is ended with it: take another."""
    wait_until(lambda: set(web_processes(program)) - set(killed), seconds=60)
    again = None
    for _ in range(3):
        if attached is not None:
            attached.close()
        attached = attach(binary, home)
        again = attached.wait_for(SIGN_IN, 30)
        if again:
            break
    return attached, again


def main():
    binary = sys.argv[1]
    home, env = private_home()
    session = Session(binary, env)
    attached = None
    try:
        before = session.wait_for(SIGN_IN)
        check("the window shows the sign-in view", before)
        program = program_pids(binary, home)[0]
        x = Display()
        window = x.find_window("Talvoy")

        # Each kill comes once the page is back: WebKit itself ends the program when a web process
        # dies before it has finished starting.
        started = time.monotonic()
        killed = []
        for end in (1, 2):
            victims = kill_web_processes(program)
            check(f"end {end}: the window's page ran in a web process of the program", victims)
            killed += victims
            attached, again = reattach(binary, home, program, killed, attached)
            check(f"end {end}: the window shows the start page again, a new document in a new process",
                  again and again != before and web_processes(program) and not set(web_processes(program)) & set(killed),
                  (before, again))
            before = again
            check(f"end {end}: the program logs the crash and the reload", session.log_text().count(RELOADED) == end,
                  session.log_text()[-2000:])

        # The page that is about to go listens for close requests: they must not wait for it.
        check("the page listens for close requests", attached.run(LISTEN_FOR_CLOSE) is True)
        kill_web_processes(program)
        print(f"the third end came {time.monotonic() - started:.1f} s after the first")
        gave_up = wait_until(lambda: GAVE_UP in session.log_text())
        check("at the third end within a minute the program logs that it leaves the window as it is",
              gave_up, (time.monotonic() - started, session.log_text()[-2000:]))
        wait_until(lambda: web_processes(program), seconds=2)  # nothing should start any more
        check("no page is loaded again", not web_processes(program) and session.log_text().count(RELOADED) == 2,
              (web_processes(program), session.log_text().count(RELOADED)))
        check("the program and its window stay", program_running(binary, home) and x.has_window("Talvoy"))

        x.request_close(window)
        check("the window still closes, which ends the program",
              wait_until(lambda: not program_running(binary, home)))
    finally:
        if attached is not None:
            attached.close()
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

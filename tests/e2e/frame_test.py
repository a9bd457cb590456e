"""End to end through the real program: the window opens on the sign-in view when nobody is
signed in, and while somebody is signed in the page's quit listener answers a close request and
Ctrl+Q by exiting.

Signing in needs the hosted backend, so the signed-in frame is reached through the automation
setting "talvoy:automation-user" in local storage, which signs a fixed test user in.

    frame_test.py <path of talvoy>
"""
import sys
import time

from x11 import Display
from webdriver import Session, cleanup, private_home
from checks import check, summary

AUTOMATION_KEY = "talvoy:automation-user"


def wait_for_sign_in(session):
    return session.run("""
        for (let i = 0; i < 250; i++) {
            const heading = [...document.querySelectorAll("h1")].find(h => h.textContent === "Sign in");
            if (heading) return { heading: true, frame: document.querySelector(".fr-layout") !== null };
            await new Promise(r => setTimeout(r, 20));
        }
        return { heading: false, body: document.body.innerText.slice(0, 300) };
    """)


def window_gone(x, seconds=5):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            x.find_window("Talvoy", timeout=0)
            time.sleep(0.05)
        except RuntimeError:
            return True
    return False


def wait_for_frame(session):
    return session.run("""
        for (let i = 0; i < 250; i++) {
            if (document.querySelector(".fr-layout") !== null) return true;
            await new Promise(r => setTimeout(r, 20));
        }
        return false;
    """)


def signed_in(session):
    """Turns the automation user on, reloads and waits for the signed-in frame."""
    session.run(f"localStorage.setItem('{AUTOMATION_KEY}', 'true'); setTimeout(() => location.reload(), 50);")
    time.sleep(0.5)
    shown = wait_for_frame(session)
    # The quit listener registers with the native side as the frame mounts; give it a moment.
    time.sleep(0.5)
    return shown


def close_request_quits(binary, env):
    session = Session(binary, env)
    try:
        shown = wait_for_sign_in(session)
        check("nobody signed in: the window shows the sign-in view and no frame",
              shown.get("heading") and not shown.get("frame"), shown)
        x = Display()
        window = x.find_window("Talvoy")
        x.press(window, "Control_L", "q")
        check("without the listener a single Ctrl+Q leaves the window open",
              not window_gone(x, seconds=1.5))
        check("with a signed-in user the window shows the frame", signed_in(session))
        x.request_close(window)
        check("a close request runs the quit flow: nothing unsaved, the application exits", window_gone(x))
    finally:
        session.close()


def ctrl_q_quits(binary, env):
    session = Session(binary, env)
    try:
        check("the user is still signed in after a restart", wait_for_frame(session))
        time.sleep(0.5)
        x = Display()
        window = x.find_window("Talvoy")
        x.press(window, "Control_L", "q")
        check("one Ctrl+Q is acknowledged and exits at once", window_gone(x, seconds=1.8))
    finally:
        session.close()


def main():
    binary = sys.argv[1]
    home, env = private_home()
    try:
        close_request_quits(binary, env)
        ctrl_q_quits(binary, env)
    finally:
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

"""End to end through the real program: the window opens on the sign-in view when nobody is
signed in, and while somebody is signed in the page's quit listener answers a close request and
Ctrl+Q by exiting.

Signing in needs the hosted backend, so the signed-in frame is reached through the automation
setting "talvoy:automation-user" in local storage, which signs a fixed test user in.

The test listens to the quit and close events itself and acknowledges every quit request, so
the window cannot go away by itself (a close request without listeners, or a second unanswered
Ctrl+Q): it goes only when the page's own quit flow exits. The close request is sent once, after
the frame's effects have run: the quit protocol's forced path (a second request 2 s after an
unanswered one) never comes into it.

    frame_test.py <path of talvoy>
"""
import sys

from x11 import Display
from webdriver import Session, WebDriverError, cleanup, private_home, wait_until
from checks import check, summary

AUTOMATION_KEY = "talvoy:automation-user"

# Records "quit-requested" (acknowledged at once) and "talvoy://close-requested" in the page.
LISTEN = """
    window.__heard = [];
    const bridge = window.__TALVOY_BRIDGE__;
    const id = bridge.registerCallback(m => {
        window.__heard.push(m.event);
        if (m.event === "quit-requested") bridge.invoke("quit_ack", {});
    });
    await bridge.invoke("plugin:event|listen", { event: "quit-requested", target: { kind: "Any" }, handler: id });
    await bridge.invoke("plugin:event|listen",
        { event: "talvoy://close-requested", target: { kind: "AnyLabel", label: "main" }, handler: id });
"""


def wait_for_sign_in(session):
    return session.wait_for("""
        const heading = [...document.querySelectorAll("h1")].find(h => h.textContent === "Sign in");
        return heading ? { heading: true, frame: document.querySelector(".fr-layout") !== null } : null;
    """)


def wait_for_frame(session):
    return bool(session.wait_for('return document.querySelector(".fr-layout") !== null;'))


def heard(session, event, count):
    return session.wait_for(f"return window.__heard.filter(e => e === {event!r}).length >= {count};")


def signed_in(session):
    """Turns the automation user on, reloads and waits for the signed-in frame."""
    session.run(f"localStorage.setItem('{AUTOMATION_KEY}', 'true'); setTimeout(() => location.reload(), 50);")
    shown = wait_for_frame(session)
    session.retake_window()
    return shown


def heard_now(session, event):
    try:
        return session.run(f"return window.__heard.filter(e => e === {event!r}).length;")
    except WebDriverError:
        return 0  # the page is gone


def listeners_ready(session):
    """Waits until the frame's effects have run (its quit listener among them): two frames and a
    task after the frame is drawn. The page's own listen calls then went out before the test's."""
    return session.run("""
        await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));
        return document.querySelector(".fr-layout") !== null;""")


def act_once(session, x, act, event):
    """Acts once (a close request) and answers whether the page heard it and the window then
    went. One request only: the quit protocol's forced path needs a second one 2 s later, so the
    window goes only by the page's own quit flow."""
    act()
    heard_it = wait_until(lambda: heard_now(session, event) >= 1 or not x.has_window("Talvoy"))
    return bool(heard_it) and bool(wait_until(lambda: not x.has_window("Talvoy"), seconds=30))


def press_until_heard(session, x, press, event):
    """Presses until the page has heard the key once (a press a loaded machine lost is sent
    again; every one is acknowledged, so none forces the quit), then answers whether the window
    went."""
    for _ in range(10):
        press()
        if wait_until(lambda: not x.has_window("Talvoy") or heard_now(session, event) >= 1, seconds=5):
            break
    return bool(wait_until(lambda: not x.has_window("Talvoy"), seconds=30))


def close_request_quits(binary, env):
    session = Session(binary, env)
    try:
        shown = wait_for_sign_in(session) or {}
        check("nobody signed in: the window shows the sign-in view and no frame",
              shown.get("heading") and not shown.get("frame"), shown)
        x = Display()
        window = x.find_window("Talvoy")
        session.run(LISTEN)
        x.press(window, "Control_L", "q")
        check("without the quit listener Ctrl+Q reaches the page and the window stays",
              heard(session, "quit-requested", 1) and x.has_window("Talvoy"))
        check("with a signed-in user the window shows the frame", signed_in(session) and listeners_ready(session))
        session.run(LISTEN)
        gone = act_once(session, x, lambda: x.request_close(window), "talvoy://close-requested")
        check("a close request runs the quit flow: nothing unsaved, the application exits", gone)
    finally:
        session.close()


def ctrl_q_quits(binary, env):
    session = Session(binary, env)
    try:
        check("the user is still signed in after a restart", wait_for_frame(session) and listeners_ready(session))
        session.run(LISTEN)
        x = Display()
        window = x.find_window("Talvoy")
        gone = press_until_heard(session, x, lambda: x.press(window, "Control_L", "q"), "quit-requested")
        check("an acknowledged Ctrl+Q runs the quit flow and exits", gone)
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

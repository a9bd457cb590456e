"""End to end through the real program: the window, commands and their failures, raw
bodies with headers, a native event from a second launch, the permission table and local storage across a
restart. Prints the cold start time of the window.

    app_test.py <path of talvoy>
"""
import json
import os
import subprocess
import sys
import time

from x11 import Display
from webdriver import Session, cleanup, invoke_script, private_home, program_running, wait_until
from checks import check, summary


def wait_loaded(session):
    return session.run("""
        while (document.readyState !== "complete") await new Promise(r => setTimeout(r, 20));
        await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
        const navigation = performance.getEntriesByType("navigation")[0];
        return { width: innerWidth, height: innerHeight, url: location.href,
                 loaded: navigation ? navigation.loadEventEnd : null, painted: performance.now(),
                 bridge: typeof window.__TALVOY_BRIDGE__,
                 enumerable: Object.keys(window).includes("__TALVOY_BRIDGE__") };
    """)


def first_run(binary, env, marker):
    session = Session(binary, env)
    try:
        page = wait_loaded(session)
        check("window shows the embedded start page", page["url"] == "talvoy-app://localhost/index.html", page)
        check("window content is 1480 x 960", (page["width"], page["height"]) == (1480, 960), page)
        check("bridge installed and not enumerable", page["bridge"] == "object" and not page["enumerable"], page)
        print(f"cold start: {time.monotonic() - session.started:.3f} s from launch to the first painted frame "
              f"(driver session ready after {session.session_seconds:.3f} s; page loaded "
              f"{page['loaded']:.0f} ms and painted within {page['painted']:.0f} ms of its navigation)")

        # Each request changes the page's size; the new size is read once the page has it.
        sizes = []
        previous = [page["width"], page["height"]]
        for width, height in ((900, 600), (1700, 1100), (1480, 960)):
            session.set_window_rect(width, height)
            previous = session.wait_for(f"""
                return innerWidth !== {previous[0]} || innerHeight !== {previous[1]} ? [innerWidth, innerHeight] : null;
            """) or previous
            sizes.append(previous)
        check("the window keeps its minimum of 1100 x 720 and grows without limit",
              sizes[0][0] >= 1100 and sizes[0][1] >= 720 and sizes[1] == [1700, 1100], sizes)

        jobs = session.run(invoke_script("list_jobs"))
        check("list_jobs answers an array", isinstance(jobs.get("ok"), list), jobs)

        failed = session.run(invoke_script("retry_job", "{}"))
        check("a failing command rejects with its exact text",
              failed == {"err": "invalid args `input` for command `retry_job`: "
                                "command retry_job missing required key input"}, failed)
        unknown = session.run(invoke_script("no_such_command"))
        check("an unknown command is refused", unknown == {"err": "Command no_such_command not found"}, unknown)

        for command in ("plugin:dialog|save", "plugin:window|set_title"):
            refused = session.run(invoke_script(command, '{"value": "x"}'))
            check(f"{command} refused by the permission table",
                  refused == {"err": f"Command {command} not allowed by ACL"}, refused)
        dragging = session.run(invoke_script("plugin:window|start_dragging"))
        check("plugin:window|start_dragging allowed", dragging == {"ok": None}, dragging)
        opener = session.run(invoke_script("plugin:opener|open_url", '{"url": "file:///etc/passwd"}'))
        check("opener refuses a file: address",
              opener == {"err": "Not allowed to open url file:///etc/passwd"}, opener)

        as_json = session.run(invoke_script("write_export_file", "{}"))
        check("a JSON payload is not a raw body", as_json == {"err": "Export expects a raw image body"}, as_json)
        os.makedirs(os.path.join(env["HOME"], "Downloads"), exist_ok=True)
        folder = session.run(invoke_script("use_downloads_export_folder", '{"parts": ["e2e"]}')).get("ok")
        raw = session.run(invoke_script(
            "write_export_file", "new Uint8Array([0, 1, 2, 253, 254, 255]).buffer",
            '{"x-export-folder": btoa(arguments[0]), "x-export-name": btoa("frame.png")}'), folder)
        written = raw.get("ok")
        with open(written or os.devnull, "rb") as f:
            content = f.read()
        check("a raw body arrives as its exact bytes with the headers beside it",
              written == os.path.join(folder, "frame.png") and content == bytes([0, 1, 2, 253, 254, 255]),
              (folder, raw, content))

        echoed = session.run("""
            const seen = [];
            const id = window.__TALVOY_BRIDGE__.registerCallback(m => seen.push(m));
            const eventId = await window.__TALVOY_BRIDGE__.invoke("plugin:event|listen",
                { event: "e2e-ping", target: { kind: "Any" }, handler: id });
            await window.__TALVOY_BRIDGE__.invoke("plugin:event|emit", { event: "e2e-ping", payload: { n: 1 } });
            window.__echo = { seen, eventId };
        """)
        echoed = session.wait_for("return window.__echo.seen.length > 0 && window.__echo;")
        check("an emitted event comes back through the native side",
              echoed["seen"] == [{"event": "e2e-ping", "id": echoed["eventId"], "payload": {"n": 1}}], echoed)

        session.run("""
            window.__links = [];
            const id = window.__TALVOY_BRIDGE__.registerCallback(m => window.__links.push(m));
            await window.__TALVOY_BRIDGE__.invoke("plugin:event|listen",
                { event: "deep-link://new-url", target: { kind: "Any" }, handler: id });
        """)
        # The scheme is matched without letter case, as URL schemes are.
        link, upper = "talvoy://auth/callback?code=e2e", "TALVOY://auth/callback?code=x"
        second = subprocess.run([binary, link, upper], env=session.env, timeout=20,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        links = session.wait_for("return window.__links.length > 0 && window.__links;") or []
        check("a second launch ends at once and hands its links to the running window",
              second.returncode == 0 and len(links) == 1 and links[0]["event"] == "deep-link://new-url"
              and links[0]["payload"] == [link, upper], (second.returncode, second.stdout[-500:], links))

        x = Display()
        window = x.find_window("Talvoy")
        session.run("""
            window.__quits = [];
            const id = window.__TALVOY_BRIDGE__.registerCallback(m => window.__quits.push(m));
            await window.__TALVOY_BRIDGE__.invoke("plugin:event|listen",
                { event: "quit-requested", target: { kind: "Any" }, handler: id });
        """)
        x.press(window, "Control_L", "q")
        x.press(window, "Control_L", "q")
        session.wait_for("return window.__quits.length >= 2;")
        quits = session.run("""
            await window.__TALVOY_BRIDGE__.invoke("quit_ack", {});
            return window.__quits.map(m => [m.event, m.payload]);
        """)
        check("Ctrl+Q asks the page each time while it has not answered",
              quits == [["quit-requested", None], ["quit-requested", None]], quits)

        session.run("""
            window.__closes = 0;
            const id = window.__TALVOY_BRIDGE__.registerCallback(() => window.__closes++);
            window.__closeListener = await window.__TALVOY_BRIDGE__.invoke("plugin:event|listen",
                { event: "talvoy://close-requested", target: { kind: "AnyLabel", label: "main" }, handler: id });
        """)
        x.press(window, "Control_L")  # nothing bound: ignored
        x.request_close(window)
        closes = session.wait_for("return window.__closes;")
        check("closing the window is handed to the page while it listens; the window stays",
              closes == 1 and x.find_window("Talvoy", timeout=1) == window, closes)

        session.run(f"localStorage.setItem('talvoy:e2e-marker', {json.dumps(marker)});")
        session.run("""await window.__TALVOY_BRIDGE__.invoke("plugin:event|unlisten",
            { event: "talvoy://close-requested", eventId: window.__closeListener });""")
        x.request_close(window)
        gone = wait_until(lambda: not x.has_window("Talvoy"))
        # The program writes its local storage out as it ends.
        ended = wait_until(lambda: not program_running(binary, env["HOME"]))
        check("without a listener the window closes and the application ends", gone and ended, (gone, ended))
    finally:
        session.close()


def second_run(binary, env, marker):
    session = Session(binary, env)
    try:
        wait_loaded(session)
        kept = session.run("return localStorage.getItem('talvoy:e2e-marker');")
        check("local storage survives a restart", kept == marker, kept)
    finally:
        session.close()


def main():
    binary = sys.argv[1]
    home, env = private_home()
    try:
        marker = f"kept-{time.time_ns()}"
        first_run(binary, env, marker)
        second_run(binary, env, marker)
    finally:
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

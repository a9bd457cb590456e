"""End to end through the GTK shell's bridge with test commands (shell_host_main.cpp):
bytes and headers unchanged both ways, failures unchanged, answers from other threads,
events from other threads and to one window, callers that bypass the bridge refused, the
page's memory released on its request, the page's security policy enforced, a restart, and
the setup hook run before a call that arrives while the loop has never been idle.

    shell_bridge_test.py <path of talvoy_shell_host>
"""
import sys

from webdriver import Session, WebDriverError, cleanup, invoke_script, private_home, wait_until
from x11 import Display
from checks import check, summary


def main():
    home, env = private_home()
    session = Session(sys.argv[1], env)
    try:
        session.wait_for('return document.readyState === "complete";')
        bytes_back = session.run("""
            const sent = new Uint8Array(3 * 1024 * 1024 + 7);
            for (let i = 0; i < sent.length; i++) sent[i] = (i * 7 + (i >> 9)) & 255;
            const back = await window.__TALVOY_BRIDGE__.invoke("echo_bytes", sent.buffer);
            const got = new Uint8Array(back);
            let same = back instanceof ArrayBuffer && got.length === sent.length;
            for (let i = 0; same && i < got.length; i++) same = got[i] === sent[i];
            const empty = await window.__TALVOY_BRIDGE__.invoke("echo_bytes", new ArrayBuffer(0));
            return { same, length: got.length, empty: empty.byteLength };
        """)
        check("raw bytes travel unchanged both ways", bytes_back == {"same": True, "length": 3145735, "empty": 0},
              bytes_back)

        echoed = session.run(invoke_script(
            "echo", '{"text": "Grüße \\u2028 \\"quoted\\"", "n": 1.5, "list": [null, true]}',
            '{"x-export-name": btoa("frame.png"), "x-video-id": "v-1"}'))
        check("JSON payload and headers arrive unchanged",
              echoed == {"ok": {"payload": {"text": "Grüße \u2028 \"quoted\"", "n": 1.5, "list": [None, True]},
                                "headers": {"x-export-name": "ZnJhbWUucG5n", "x-video-id": "v-1"},
                                "window": "main"}}, echoed)

        message = 'REMOTE_CHANGED: Die Datei „x“ hat sich geändert.\nZweite Zeile'
        failed = session.run(invoke_script("fail", '{"message": ' + __import__("json").dumps(message) + '}'))
        check("a failure rejects with its text unchanged", failed == {"err": message}, failed)

        later = session.run("""
            const calls = [];
            for (let i = 0; i < 40; i++)
                calls.push(window.__TALVOY_BRIDGE__.invoke("answer_later", { ms: (40 - i) % 7 * 5, value: i }));
            return await Promise.all(calls);
        """)
        check("answers from other threads reach their own calls", later == list(range(40)), later)

        dropped = session.run(invoke_script("drop"))
        check("a call dropped without an answer still settles",
              dropped == {"err": "The command ended without an answer."}, dropped)

        events = session.run("""
            const seen = [];
            const bridge = window.__TALVOY_BRIDGE__;
            const any = bridge.registerCallback(m => seen.push(["any", m.event, m.payload]));
            const main = bridge.registerCallback(m => seen.push(["main", m.event, m.payload]));
            const other = bridge.registerCallback(m => seen.push(["other", m.event, m.payload]));
            const anyId = await bridge.invoke("plugin:event|listen", { event: "progress", target: { kind: "Any" }, handler: any });
            await bridge.invoke("plugin:event|listen", { event: "progress", target: { kind: "AnyLabel", label: "main" }, handler: main });
            await bridge.invoke("plugin:event|listen", { event: "progress", target: { kind: "AnyLabel", label: "other" }, handler: other });
            await bridge.invoke("emit_later", { event: "progress", payload: { id: "v", progress: 0.5 } });
            await bridge.invoke("emit_to", { window: "main", event: "progress", payload: 2 });
            await bridge.invoke("plugin:event|unlisten", { event: "progress", eventId: anyId });
            await bridge.invoke("emit_later", { event: "progress", payload: 3 });
            await bridge.invoke("plugin:event|emit_to", { target: { kind: "AnyLabel", label: "other" }, event: "progress", payload: 4 });
            window.__seen = seen;
        """)
        # The last event sent (4) is the last one delivered: events keep their order.
        events = session.wait_for("return window.__seen.some(e => e[2] === 4) && window.__seen;")
        check("events from other threads, to one window, and after unlisten", events == [
            ["any", "progress", {"id": "v", "progress": 0.5}],
            ["main", "progress", {"id": "v", "progress": 0.5}],
            ["other", "progress", {"id": "v", "progress": 0.5}],
            ["any", "progress", 2], ["main", "progress", 2],
            ["main", "progress", 3], ["other", "progress", 3],
            ["other", "progress", 4]], events)

        bad_event = session.run(invoke_script("plugin:event|listen", '{"event": "a b", "handler": 1}'))
        check("invalid event names are refused", "err" in bad_event, bad_event)

        bypass = session.run("""
            const response = await fetch("ipc://localhost/echo", { method: "POST", body: "{}",
                headers: { "Content-Type": "application/json" } });
            return [response.status, await response.text()];
        """)
        check("a call that bypasses the bridge is refused", bypass == [400, "Command echo not allowed by ACL"], bypass)

        # An object only a weak reference holds, made in a job of its own: the page's engine would
        # keep it until script allocation brought a collection. A function run hot enough to be
        # compiled runs on after the release has dropped the compiled code.
        session.run("""
            window.__weak = new WeakRef({ pixels: new Uint8Array(1 << 20) });
            window.__sum = (n) => { let s = 0; for (let i = 0; i < n; i++) s += i; return s; };
            for (let i = 0; i < 2000; i++) window.__sum(1000);
            return true;
        """)
        released = session.run("""
            const answer = await window.__TALVOY_BRIDGE__.invoke("plugin:webview|release_memory").then(
                (value) => ({ ok: value }), (error) => ({ err: String(error) }));
            return { answer, gone: window.__weak.deref() === undefined, sum: window.__sum(1000) };
        """)
        check("the page's memory is released when the page asks for it (its garbage collected, the page running on)",
              released == {"answer": {"ok": None}, "gone": True, "sum": 499500}, released)

        policy = session.run("""
            let evaluated;
            try { evaluated = eval("1 + 1"); } catch (e) { evaluated = "blocked"; }
            // An inline script that the policy allows runs as it is inserted.
            const s = document.createElement("script");
            s.textContent = "window.__inline = true";
            document.head.appendChild(s);
            return { evaluated, inline: window.__inline === true };
        """)
        check("the page's security policy is enforced (no eval, no inline script)",
              policy == {"evaluated": "blocked", "inline": False}, policy)

        session.run("""window.__stays = true;
            setTimeout(() => { location.href = "https://example.invalid/elsewhere"; }, 50);""")
        # The refusal leaves no trace in the page, so the page is watched for a second after the
        # attempt: a navigation that went through would end this script or drop the marker.
        session.run("""
            for (let i = 0; i < 60 && window.__stays === true; i++) await new Promise(r => setTimeout(r, 20));
        """)
        stayed = session.run("""
            return [location.href, window.__stays === true,
                    await window.__TALVOY_BRIDGE__.invoke("answer_later", { ms: 0, value: 7 })];
        """)
        check("a page that sends the window elsewhere stays on the interface, not even reloaded",
              stayed == ["talvoy-app://localhost/index.html", True, 7], stayed)
        blank = session.run("""
            const frame = document.createElement("iframe");
            document.body.appendChild(frame);
            return typeof frame.contentWindow.__TALVOY_BRIDGE__;
        """)
        check("frames get no bridge", blank == "undefined", blank)

        x = Display()
        x.find_window("Talvoy")
        for key, expected in (("Return", True), ("Escape", False)):
            session.run("""window.__answer = window.__TALVOY_BRIDGE__.invoke("plugin:dialog|message",
                { title: "Unsaved changes", message: "Quit anyway?", kind: "warning", buttons: "OkCancel" })
                .then(v => ({ ok: v }), e => ({ err: e }));""")
            x.press(x.find_window("Unsaved changes"), key)
            answer = session.run("return await window.__answer;")
            check(f"a message dialog answers {expected} on {key}", answer == {"ok": expected}, answer)
        session.run("""window.__picked = window.__TALVOY_BRIDGE__.invoke("plugin:dialog|open",
            { title: "Choose a project folder", directory: true }).then(v => ({ ok: v }), e => ({ err: e }));""")
        x.press(x.find_window("Choose a project folder"), "Escape")
        picked = session.run("return await window.__picked;")
        check("a cancelled folder dialog answers null", picked == {"ok": None}, picked)

        try:
            session.run(invoke_script("plugin:process|restart"))
        except WebDriverError:
            pass  # the program may be gone before the answer
        def window_present():
            try:
                x.find_window("Talvoy", timeout=0)
                return True
            except RuntimeError:
                return False

        # The same window id may come back: the X server reuses a departed client's ids.
        gone = wait_until(lambda: not window_present(), seconds=30, interval=0.005)
        back = wait_until(window_present, seconds=60)
        check("restart ends the program and starts it again with a new window", gone and back, (gone, back))
        if back:
            x.request_close(x.find_window("Talvoy"))
    finally:
        session.close()
        cleanup(home)
    setup_first_when_never_idle()
    return summary()


def setup_first_when_never_idle():
    """The setup hook waits for an idle loop; a call arriving first runs it before the call."""
    home, env = private_home()
    session = Session(sys.argv[1], dict(env, TALVOY_TEST_STARVE_SETUP="1"))
    try:
        session.wait_for('return document.readyState === "complete";')
        ran = session.run(invoke_script("setup_ran"))
        check("a call that arrives before the loop is idle finds the setup hook run", ran == {"ok": True}, ran)
    finally:
        session.close()
        cleanup(home)


if __name__ == "__main__":
    sys.exit(main())

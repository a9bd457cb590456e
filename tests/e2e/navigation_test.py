"""End to end through the GTK shell (shell_host_main.cpp): scripts in the page that try to send
the window away from the interface (https and http addresses, data:, blob: and about: documents,
a form POST, top.location from the page) leave it on the interface, and a loopback server that
each of them aims at is never connected to.

    navigation_test.py <path of talvoy_shell_host>
"""
import json
import socket
import sys
import threading
import time

from webdriver import Session, cleanup, private_home
from checks import check, summary


class ConnectionLog:
    """A TCP listener on 127.0.0.1 that only counts the connections it is offered."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(16)
        self.port = self.socket.getsockname()[1]
        self.count = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.count += 1
            connection.close()


WAIT_LOADED = 'while (document.readyState !== "complete") await new Promise(r => setTimeout(r, 20));'


def stays_on_interface(session, attempt):
    """Marks the document, runs `attempt` and watches for two seconds whether the window leaves
    the interface or loses the marked document. A refused navigation has no event to wait for,
    so the watch has a fixed length; a window that leaves is noticed at once."""
    session.run(WAIT_LOADED + "window.__marked = true;")
    session.run(attempt)
    deadline = time.monotonic() + 2
    seen = None
    while time.monotonic() < deadline:
        seen = session.run("return [location.href, window.__marked === true];")
        if seen != ["talvoy-app://localhost/index.html", True]:
            break
        time.sleep(0.05)
    if seen != ["talvoy-app://localhost/index.html", True]:
        # The second line may have brought the start page back; say where it went.
        return False, seen
    return True, seen


def main():
    server = ConnectionLog()
    target = f"127.0.0.1:{server.port}"
    home, env = private_home()
    session = Session(sys.argv[1], env)
    try:
        session.run(WAIT_LOADED)
        check("the window shows the interface",
              session.run("return location.href;") == "talvoy-app://localhost/index.html")
        leak = json.dumps(f'<img src="http://{target}/from-document">')
        attempts = {
            "an https address": f'location.href = "https://{target}/nav?secret=1";',
            "an http address": f'location.assign("http://{target}/nav");',
            "a data: document": f'location.href = "data:text/html," + encodeURIComponent({leak});',
            "a blob: document": ("location.href = URL.createObjectURL(new Blob([" + leak +
                                 '], {type: "text/html"}));'),
            "about:blank": 'location.href = "about:blank";',
            "top.location to a blob: document": ("top.location = URL.createObjectURL(new Blob([" + leak +
                                                 '], {type: "text/html"}));'),
            "a form POST": f"""
                const form = document.createElement("form");
                form.method = "POST";
                form.action = "https://{target}/form";
                const field = document.createElement("input");
                field.name = "key";
                field.value = "secret";
                form.appendChild(field);
                document.body.appendChild(form);
                form.submit();""",
            "a window.open": f'window.open("https://{target}/popup");',
        }
        for name, script in attempts.items():
            stayed, seen = stays_on_interface(session, script)
            check(f"{name} leaves the window on the interface", stayed, seen)
        check("the loopback server was never connected to", server.count == 0, server.count)
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

"""End to end through the real program: the plug-ins' test doubles (the recording opener and the
scripted dialogs), deep links the program was started with, and the updater against a local
HTTPS server: the offer, download events on the page's channel, and the refusal of a package
that the configured key did not sign.

    plugins_test.py <path of talvoy>
"""
import json
import os
import sys

from webdriver import Session, cleanup, invoke_script, private_home
from checks import check, summary
from update_server import PACKAGE, update_server


def main():
    binary = sys.argv[1]
    home, env = private_home()
    opened = os.path.join(home, "opened.txt")
    script = os.path.join(home, "dialogs.json")
    with open(script, "w") as f:
        json.dump({"pick": [["/tmp/build.ipa"]], "message": [True, False]}, f)
    server = update_server(home)
    env.update({"TALVOY_TEST_OPENER": opened, "TALVOY_TEST_DIALOGS": script, **server.env})
    session = Session(binary, env, args=["talvoy://auth/callback?code=abc"])
    try:
        session.wait_for('return document.readyState === "complete";')

        answer = session.run(invoke_script("plugin:opener|open_url", '{"url": "https://talvoy.app/download"}'))
        refused = session.run(invoke_script("plugin:opener|open_url", '{"url": "file:///etc/passwd"}'))
        recorded = open(opened).read() if os.path.exists(opened) else ""
        check("the opener records an allowed address", answer == {"ok": None} and
              recorded == "https://talvoy.app/download\n", (answer, recorded))
        check("the opener refuses a file: address", refused == {"err": "Not allowed to open url file:///etc/passwd"},
              refused)

        picked = session.run(invoke_script("plugin:dialog|open", '{"filters": [{"name": "iOS", "extensions": ["ipa"]}]}'))
        check("the file dialog answers the scripted path", picked == {"ok": "/tmp/build.ipa"}, picked)
        cancelled = session.run(invoke_script("plugin:dialog|open", '{"directory": true}'))
        check("a used-up script cancels the dialog", cancelled == {"ok": None}, cancelled)
        answers = [session.run(invoke_script("plugin:dialog|message", '{"message": "Quit?", "buttons": "YesNo"}'))
                   for _ in range(2)]
        check("message dialogs answer in the script's order", answers == [{"ok": True}, {"ok": False}], answers)

        links = session.run(invoke_script("plugin:deep-link|get_current"))
        check("get_current answers the launch's deep link", links == {"ok": ["talvoy://auth/callback?code=abc"]},
              links)

        offer = session.run(invoke_script("plugin:updater|check", '{"timeout": 10000}')).get("ok") or {}
        check("the updater offers the server's newer version",
              offer.get("version") == "99.0.0" and offer.get("body") == "Test release", offer)
        session.run("""
            const update = window.__update = { events: [] };
            const channel = window.__TALVOY_BRIDGE__.registerCallback(message => update.events.push(message));
            try {
              update.answer = { ok: await window.__TALVOY_BRIDGE__.invoke("plugin:updater|download_and_install",
                                                                         { rid: arguments[0], onEvent: channel }) };
            } catch (e) { update.answer = { err: e }; }""", offer.get("rid"))
        # Events go out through the main thread; the last one may arrive after the answer.
        session.wait_for('return window.__update.events.some(e => e.event === "Finished");')
        outcome = session.run("return window.__update;")
        events = outcome["events"]
        received = sum(e["data"]["chunkLength"] for e in events if e.get("event") == "Progress")
        check("download events reach the page's channel in order",
              events[:1] == [{"event": "Started", "data": {"contentLength": len(PACKAGE)}}] and
              events[-1:] == [{"event": "Finished"}] and received == len(PACKAGE), events[:3] + events[-1:])
        check("a package the configured key did not sign is refused",
              outcome["answer"].get("err", "").startswith("The update was signed with another key"), outcome["answer"])
        closed = session.run(invoke_script("plugin:resources|close", json.dumps({"rid": offer.get("rid")})))
        again = session.run(invoke_script("plugin:updater|download_and_install", json.dumps({"rid": offer.get("rid")})))
        check("a closed offer is gone", closed == {"ok": None} and
              again == {"err": "This update offer is no longer available."}, (closed, again))
        missing = session.run(invoke_script("plugin:updater|download_and_install", "{}"))
        check("download_and_install without rid is refused",
              missing.get("err", "").startswith("invalid args `rid`"), missing)
    finally:
        session.close()
        server.shutdown()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

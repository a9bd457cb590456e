"""End to end through the real program: the plug-ins' test doubles (the recording opener and the
scripted dialogs), deep links the program was started with, and the updater's routing.

    plugins_test.py <path of talvoy>
"""
import json
import os
import sys

from webdriver import Session, cleanup, invoke_script, private_home

failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else f": {detail}"))
    if not condition:
        failures.append(name)


def main():
    binary = sys.argv[1]
    home, env = private_home()
    opened = os.path.join(home, "opened.txt")
    script = os.path.join(home, "dialogs.json")
    with open(script, "w") as f:
        json.dump({"pick": [["/tmp/build.ipa"]], "message": [True, False]}, f)
    env.update({"TALVOY_TEST_OPENER": opened, "TALVOY_TEST_DIALOGS": script})
    session = Session(binary, env, args=["talvoy://auth/callback?code=abc"])
    try:
        session.run('while (document.readyState !== "complete") await new Promise(r => setTimeout(r, 20));')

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

        offer = session.run(invoke_script("plugin:updater|check", '{"timeout": 3000}'))
        check("the updater answers the check (no update server here)",
              offer == {"err": "Could not reach the update server."}, offer)
        closed = session.run(invoke_script("plugin:resources|close", '{"rid": 99}'))
        check("closing an unknown resource answers null", closed == {"ok": None}, closed)
        missing = session.run(invoke_script("plugin:updater|download_and_install", "{}"))
        check("download_and_install without rid is refused",
              missing.get("err", "").startswith("invalid args `rid`"), missing)
    finally:
        session.close()
        cleanup(home)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

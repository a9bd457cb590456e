"""A user's journey through the real window with an AI agent: the user turns MCP on and connects
Claude Code; the agent, with the official MCP client, uploads a picture (the page stores it in
talvoy-fakes' object storage), changes the Google Play title and asks to publish; the window's
question is answered Deny, then Allow, with real key presses; Google Play gets one commit; after
the program is killed and started again, the journal still shows the operation, declined once and
then carried out.

    journey_mcp_test.py <talvoy> <talvoy-fakes> <build folder's test-results> <node> <tests/mcp folder>
"""
import base64
import json
import os
import sqlite3
import sys

import screenshot
from checks import check, summary
from journeys import OBJECT_STORAGE, Journey, key_texts
from mcp_agent_window_test import (NEW_TITLE, PROJECT, QUESTION_TITLE, Agent, answer_question, connect_claude_code,
                                   ready_operation, seed)
from page_proxy import OBJECT_STORAGE_HOST
from play_window_test import PACKAGE, fakes_state
from stores_window_test import click, png
from webdriver import open_project, wait_until
from x11 import Display

EDITS = f"/androidpublisher/v3/applications/{PACKAGE}/edits"
DATA = "com.brenvaltiko.talvoy"


def install_claude(journey):
    """Claude Code is installed: a `claude` on PATH that does nothing."""
    bin_dir = os.path.join(journey.home, "bin")
    os.makedirs(bin_dir)
    claude = os.path.join(bin_dir, "claude")
    with open(claude, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(claude, 0o755)
    journey.env["PATH"] = bin_dir + os.pathsep + os.environ.get("PATH", "")


def link_play_key(journey, pem):
    key_file = json.dumps({"type": "service_account", "client_email": "publisher@example.iam.gserviceaccount.com",
                           "private_key": pem, "token_uri": "https://oauth2.googleapis.com/token"})
    saved = journey.invoke("save_google_play_credential", {"input": {"label": "Play", "serviceAccountJson": key_file}})
    bound = journey.invoke("bind_play_project", {"input": {"projectId": PROJECT["_id"],
                                                            "credentialId": saved.get("ok", {}).get("id", "")}})
    check("mcp: the project is linked to a Google Play key", "ok" in bound, [saved, bound])


def uploads_a_picture(journey, agent):
    image = png(6, 4, (200, 40, 40))
    uploaded = agent.value("upload_image", {"projectId": PROJECT["_id"], "requestId": "req-journey-image",
                                            "fileName": "red.png", "mimeType": "image/png",
                                            "dataBase64": base64.b64encode(image).decode()}) or {}
    check("mcp: upload_image stores the picture", bool(uploaded.get("assetId")), uploaded)
    bucket = "/" + OBJECT_STORAGE.rsplit("/", 1)[1] + "/"
    puts = [r for r in journey.requests() if r["method"] == "PUT" and r["host"] == OBJECT_STORAGE_HOST
            and r["path"].startswith(bucket) and r.get("status") == 200]
    check("mcp: the page PUT the picture to the fakes' object storage at its signed address",
          len(puts) >= 1, [(r["method"], r["host"], r["path"]) for r in journey.requests()][-6:])


def answer_in_window(journey, keys, label):
    """Waits for the window's question, keeps a screenshot of it, answers it with real key presses."""
    x = Display()
    try:
        window = x.find_window(QUESTION_TITLE, timeout=90)
        # Drawn once it has the focus: a question caught before that is a blank picture.
        wait_until(lambda: x.has_focus(window) or x.focus(window), 30)
        journey.shots += 1
        screenshot.capture(x, window).save_png(os.path.join(journey.results, f"{journey.shots}-question-{label}.png"))
    except RuntimeError:
        return False
    return answer_question(keys)


def publishes_with_permission(journey, agent):
    listings = agent.value("list_listings", {"projectId": PROJECT["_id"]}) or {}
    play = next((l for l in listings.get("google_play", []) if l.get("locale") == "en-US"), {})
    changed = agent.value("update_listing", {"projectId": PROJECT["_id"], "store": "google_play", "locale": "en-US",
                                             "expectedRevision": play.get("revision"), "fields": {"title": NEW_TITLE},
                                             "requestId": "req-journey-title"})
    check("mcp: the agent changes the Google Play title", changed is not None, listings)
    operation, prepared = ready_operation(agent, "req-journey-publish")
    check("mcp: the publication is ready", (prepared or {}).get("status") == "ready", prepared)
    execute = {"projectId": PROJECT["_id"], "operationId": operation}

    agent.send({"name": "execute_operation", "arguments": {**execute, "requestId": "req-journey-run-1"}})
    check("mcp: Deny is pressed in the window's question", answer_in_window(journey, ["Left", "space"], "deny"))
    denied = agent.receive()
    check("mcp: the agent hears it was declined",
          denied.get("isError") and denied.get("text") == "DECLINED:The user did not allow this in Talvoy", denied)

    agent.send({"name": "execute_operation", "arguments": {**execute, "requestId": "req-journey-run-2"}})
    check("mcp: Allow is pressed in the window's question", answer_in_window(journey, ["Return"], "allow"))
    check("mcp: Allow starts the publishing job", not agent.receive().get("isError"))

    def finished():
        answer = agent.value("operation_status", execute) or {}
        return answer if answer.get("status") in ("completed", "failed", "unknown") else None
    done = wait_until(finished, 120, interval=0.5)
    check("mcp: the operation completes", (done or {}).get("status") == "completed", done)
    journey.screenshot("published")
    return operation


def journal(journey):
    """Every operation the journal holds, as the native side stored them."""
    path = os.path.join(journey.home, "data", DATA, "native-jobs.sqlite3")
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        return {row[0]: json.loads(row[1]) for row in db.execute("SELECT id, body FROM mcp_operations")}


def journey_mcp(binary, fakes_program, results, node, mcp_dir):
    pem, _ = key_texts()
    journey = Journey("mcp", binary, fakes_program, results, fakes_state(pem), object_storage=True)
    agent = None
    try:
        install_claude(journey)
        session = journey.start(seed())
        link_play_key(journey, pem)
        url, authorization = connect_claude_code(session, journey.home)
        journey.screenshot("claude-code-connected")
        agent = Agent(node, mcp_dir, url, authorization)
        check("mcp: the official client connects", agent.connected)
        if not agent.connected:
            return
        uploads_a_picture(journey, agent)
        operation = publishes_with_permission(journey, agent)
        # Every commit request counts, whatever the fake answered.
        commits = [r for r in journey.requests() if r["method"] == "POST" and r["path"].startswith(EDITS)
                   and r["path"].endswith(":commit")]
        check("mcp: Google Play got exactly one commit", len(commits) == 1, commits)
        agent.close()
        agent = None

        journey.kill()
        session = journey.start(seed())
        check("mcp: the project opens after the restart", open_project(session, PROJECT["name"]))
        check("mcp: the Stores section opens after the restart", click(session, "Stores"))
        kept = session.wait_for(f"""
            const value = document.querySelector("section[aria-label=play-listing-fields] input")?.value;
            return value === {json.dumps(NEW_TITLE)} ? value : null;""")
        journey.screenshot("after-restart")
        check("mcp: the title the agent wrote is still the listing's after the restart (the test backend kept it)",
              kept == NEW_TITLE, kept)
        body = wait_until(lambda: journal(journey).get(operation), 60, interval=0.5)
        runs = {(row.get("input") or {}).get("requestId"): (row.get("status"), row.get("error"))
                for row in journal(journey).values() if row.get("tool") == "execute_operation"}
        check("mcp: after the restart the journal shows the publish declined once, then carried out",
              (body or {}).get("status") == "completed"
              and runs == {"req-journey-run-1": ("failed", "DECLINED:The user did not allow this in Talvoy"),
                           "req-journey-run-2": ("completed", None)}, [body and body.get("status"), runs])
    finally:
        if agent:
            agent.close()
        journey.close()


def main():
    binary, fakes_program, results, node, mcp_dir = sys.argv[1:6]
    journey_mcp(binary, fakes_program, results, node, mcp_dir)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

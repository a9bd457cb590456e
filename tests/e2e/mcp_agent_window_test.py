"""End to end through the real program: an agent drives the automation user's window as Claude Code
would. The user turns MCP on and clicks Connect for Claude Code in the settings (a stand-in `claude`
on PATH, a private HOME); the agent reads the address and token the program wrote into
".claude.json" and, with the official MCP client (npm @modelcontextprotocol/sdk,
tests/mcp/agent_session.mjs), lists the tools, opens a project, makes a design, uploads an image,
changes the Google Play title and prepares its publication against talvoy-fakes. The window asks
"Allow your assistant?": Deny, pressed through XTest, declines and keeps the operation ready;
Allow starts the publishing job, which commits the new title to the fake. A second prepared
operation left ready when the program is killed turns "cancelled" in the journal at the next start.

    mcp_agent_window_test.py <path of talvoy> <path of talvoy-fakes> <path of node> <tests/mcp folder>
"""
import base64
import json
import os
import sqlite3
import subprocess
import sys

from play_window_test import PACKAGE, fakes_state, rsa_key
from stores_window_test import click, png, requests_of, start_fakes, text_shown
from webdriver import Session, cleanup, invoke_script, private_home, sign_in_automation_user, stop_program, wait_until
from checks import check, summary
from x11 import Display

NEW_TITLE = "Comet Log: a sky diary"
PROJECT = {"_id": "p-comet", "name": "Comet Log", "updatedAt": 1766000000000, "status": "draft",
           "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["play-phone"],
           "playPackageName": PACKAGE, "playAppName": "Comet Log"}
OTHER = {"_id": "p-orbit", "name": "Orbit Notes", "updatedAt": 1765000000000, "status": "draft",
         "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]}
QUESTION_TITLE = "Allow your assistant?"
DATA = "com.brenvaltiko.talvoy"


def pulled_listing():
    """The Google Play listing as the last pull left it: draft and snapshot alike."""
    listing = dict(fakes_state("")["google_play"]["apps"][PACKAGE]["listings"][0])
    listing["locale"] = listing.pop("language")
    return listing


def seed():
    listing = pulled_listing()
    row = {"_id": "play-en", "projectId": PROJECT["_id"], "locale": "en-US", "draft": dict(listing), "revision": 1,
           "remoteSnapshot": {"listing": dict(listing), "images": []}, "conflictFields": []}
    return {"projects": [PROJECT, OTHER], "playListings": [row]}


class Agent:
    """The agent's session: one official MCP client, one request at a time."""

    def __init__(self, node, mcp_dir, url, authorization):
        env = dict(os.environ, TALVOY_MCP_URL=url, TALVOY_MCP_AUTHORIZATION=authorization)
        self.process = subprocess.Popen([node, os.path.join(mcp_dir, "agent_session.mjs")], cwd=mcp_dir, env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.connected = json.loads(self.process.stdout.readline() or "{}").get("connected", False)

    def send(self, request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()

    def receive(self):
        return json.loads(self.process.stdout.readline() or '{"failure": "the client ended"}')

    def call(self, name, arguments):
        self.send({"name": name, "arguments": arguments})
        return self.receive()

    def value(self, name, arguments):
        """A tool's JSON answer, or None with the failure printed."""
        answer = self.call(name, arguments)
        if answer.get("isError") or "text" not in answer:
            print(f"     {name}: {answer}")
            return None
        return json.loads(answer["text"])

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()


def connect_claude_code(session, home):
    """The user turns MCP on and clicks Connect for Claude Code; answers the settings entry."""
    check("the settings view opens", click(session, "Settings", ".fr-layout button"))
    check("the MCP section opens", click(session, "MCP"))
    check("MCP is turned on", session.wait_for("""
        const s = document.querySelector('button[role=switch][aria-label="Enable MCP"]');
        if (s && s.getAttribute('aria-checked') !== 'true' && !s.disabled) s.click();
        return s && s.getAttribute('aria-checked') === 'true';"""))
    check("the server runs", session.wait_for(
        "return (await window.__TALVOY_BRIDGE__.invoke('mcp_status', {}))?.running || null;", 60))
    check("Connect for Claude Code is clicked", session.wait_for("""
        const row = [...document.querySelectorAll('.tv-settings-row')].find(r =>
            r.querySelector('.tv-settings-label')?.textContent.includes('Claude Code'));
        const b = row && [...row.querySelectorAll('button')].find(b => b.textContent.trim() === 'Connect' && !b.disabled);
        if (b) b.click();
        return Boolean(b);"""))
    check("the view confirms the connection",
          text_shown(session, "Talvoy added to Claude Code. Start a new Claude Code session to use it."))
    with open(os.path.join(home, ".claude.json")) as f:
        entry = json.load(f).get("mcpServers", {}).get("talvoy", {})
    return entry.get("url", ""), entry.get("headers", {}).get("Authorization", "")


def answer_question(keys):
    """Waits for the window's question "Allow your assistant?" and answers it with real key presses;
    answers whether the question was there and went away."""
    x = Display()
    try:
        window = x.find_window(QUESTION_TITLE, timeout=90)
    except RuntimeError:
        return False
    # Allow is the default button and holds the focus; Deny sits to its left. Each key goes once
    # the question has the keyboard focus (x11's press); keys a loaded machine lost are sent again
    # while the question stays.
    for _ in range(6):
        for key in keys:
            x.press(window, key)
        if wait_until(lambda: not x.has_window(QUESTION_TITLE), 5):
            return True
    return False


def ready_operation(agent, request_id):
    prepared = agent.value("prepare_publish", {"projectId": PROJECT["_id"], "store": "google_play", "requestId": request_id,
                                               "locales": ["en-US"], "screenshotMode": "keep"})
    operation = (prepared or {}).get("operationId", "")

    def status():
        answer = agent.value("operation_status", {"projectId": PROJECT["_id"], "operationId": operation}) or {}
        return answer if answer.get("status") in ("ready", "failed", "cancelled", "unknown") else None
    return operation, wait_until(status, 120, interval=0.5)


def journal_row(home, operation):
    path = os.path.join(home, "data", DATA, "native-jobs.sqlite3")
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        row = db.execute("SELECT body FROM mcp_operations WHERE id = ?", (operation,)).fetchone()
    return json.loads(row[0]) if row else None


def agent_tools(session, agent, fakes_log):
    names = []

    def all_listed():
        # The window registers its catalogue once its host runs; an agent may come earlier.
        agent.send({"list": True})
        names[:] = [t["name"] for t in agent.receive().get("tools", [])]
        return len(names) == 45
    wait_until(all_listed, 90, interval=0.5)
    check("the official client lists the 45 tools", len(names) == 45 and names[0] == "list_projects"
          and names[-1] == "operation_status", names)

    listed = agent.value("list_projects", {}) or {}
    check("list_projects names both projects",
          sorted(p.get("id") for p in listed.get("projects", [])) == ["p-comet", "p-orbit"], listed)
    agent.value("open_project", {"projectId": OTHER["_id"]})
    check("open_project switches the window", session.wait_for(
        "return document.querySelector('.fr-project-name')?.textContent === 'Orbit Notes' || null;"))

    made = agent.value("create_design", {"projectId": OTHER["_id"], "target": "iphone-69-portrait", "requestId": "req-e2e-design"})
    check("create_design makes the device's design", (made or {}).get("created") is True, made)
    design = agent.value("get_design", {"projectId": OTHER["_id"], "assets": False}) or {}
    artboards = design.get("document", {}).get("artboards", [])
    edited = artboards and agent.value("edit_design", {
        "projectId": OTHER["_id"], "expectedRevision": design.get("revision"), "requestId": "req-e2e-edit",
        "edits": [{"artboardId": artboards[0]["id"], "name": "From the agent"}]})
    again = agent.value("get_design", {"projectId": OTHER["_id"], "assets": False}) or {}
    check("edit_design renames the artboard", bool(edited) and
          again.get("document", {}).get("artboards", [{}])[0].get("name") == "From the agent", again)

    image = png(6, 4, (200, 40, 40))
    uploaded = agent.value("upload_image", {"projectId": OTHER["_id"], "requestId": "req-e2e-image", "fileName": "red.png",
                                            "mimeType": "image/png", "dataBase64": base64.b64encode(image).decode()}) or {}
    check("upload_image stores the picture", bool(uploaded.get("assetId")) and
          (uploaded.get("width"), uploaded.get("height")) == (6, 4), uploaded)

    listings = agent.value("list_listings", {"projectId": PROJECT["_id"]}) or {}
    play = next((l for l in listings.get("google_play", []) if l.get("locale") == "en-US"), {})
    changed = agent.value("update_listing", {"projectId": PROJECT["_id"], "store": "google_play", "locale": "en-US",
                                             "expectedRevision": play.get("revision"), "fields": {"title": NEW_TITLE},
                                             "requestId": "req-e2e-title"})
    check("update_listing changes the Google Play title", changed is not None, listings)

    operation, prepared = ready_operation(agent, "req-e2e-publish-1")
    check("prepare_publish becomes ready", (prepared or {}).get("status") == "ready", prepared)

    execute = {"projectId": PROJECT["_id"], "operationId": operation}
    agent.send({"name": "execute_operation", "arguments": {**execute, "requestId": "req-e2e-run-1"}})
    check("Deny is pressed in the window's question", answer_question(["Left", "space"]))
    denied = agent.receive()
    check("the agent hears it was declined",
          denied.get("isError") and denied.get("text") == "DECLINED:The user did not allow this in Talvoy", denied)
    still = agent.value("operation_status", {"projectId": PROJECT["_id"], "operationId": operation}) or {}
    check("the operation stays ready", still.get("status") == "ready", still)

    agent.send({"name": "execute_operation", "arguments": {**execute, "requestId": "req-e2e-run-2"}})
    check("Allow is pressed in the window's question", answer_question(["Return"]))
    started = agent.receive()
    check("Allow starts the publishing job", not started.get("isError"), started)

    def finished():
        answer = agent.value("operation_status", {"projectId": PROJECT["_id"], "operationId": operation}) or {}
        return answer if answer.get("status") in ("completed", "failed", "unknown") else None
    done = wait_until(finished, 120, interval=0.5)
    check("the operation completes", (done or {}).get("status") == "completed", done)
    requests = requests_of(fakes_log)
    edits = f"/androidpublisher/v3/applications/{PACKAGE}/edits"
    written = [r for r in requests if r["method"] in ("PUT", "PATCH") and r["path"].startswith(edits)
               and r["path"].endswith("/listings/en-US") and NEW_TITLE in r.get("body", "")]
    check("the new title went to Google Play", len(written) >= 1, [(r["method"], r["path"]) for r in requests])
    check("the edit was committed", any(r["method"] == "POST" and r["path"].startswith(edits) and
                                        r["path"].endswith(":commit") and r.get("status") == 200 for r in requests))


def agent_publishes(binary, fakes_program, node, mcp_dir):
    home, env = private_home()
    bin_dir = os.path.join(home, "bin")
    os.makedirs(bin_dir)
    # Claude Code is installed: a `claude` on PATH that does nothing.
    claude = os.path.join(bin_dir, "claude")
    with open(claude, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(claude, 0o755)
    env["PATH"] = bin_dir + os.pathsep + os.environ.get("PATH", "")
    pem = rsa_key(home)
    fakes, ready, log = start_fakes(fakes_program, home, fakes_state(pem))
    env["TALVOY_TEST_CONNECT_TO"] = ",".join(ready["connect_to"])
    env["TALVOY_TEST_CA_FILE"] = ready["ca_file"]
    session = Session(binary, env)
    agent = None
    try:
        check("the page reloads with the automation user and the seed", sign_in_automation_user(session, seed()))
        key_file = json.dumps({"type": "service_account", "client_email": "publisher@example.iam.gserviceaccount.com",
                               "private_key": pem, "token_uri": "https://oauth2.googleapis.com/token"})
        saved = session.run(invoke_script("save_google_play_credential", json.dumps({"input": {
            "label": "Play", "serviceAccountJson": key_file}})))
        credential = saved.get("ok", {}).get("id", "")
        bound = session.run(invoke_script("bind_play_project", json.dumps({"input": {
            "projectId": PROJECT["_id"], "credentialId": credential}})))
        check("the project is connected to Google Play", "ok" in bound, bound)

        url, authorization = connect_claude_code(session, home)
        check("the settings entry names the loopback endpoint and a bearer token",
              url.startswith("http://127.0.0.1:") and url.endswith("/mcp") and authorization.startswith("Bearer "), url)
        agent = Agent(node, mcp_dir, url, authorization)
        check("the official client connects", agent.connected)
        if agent.connected:
            agent_tools(session, agent, log)
            operation, prepared = ready_operation(agent, "req-e2e-publish-2")
            check("a second publication is ready when the program is killed", (prepared or {}).get("status") == "ready",
                  prepared)
            agent.close()
            agent = None
            stop_program(binary, home)
            session.close()

            session = Session(binary, env)
            check("the restarted window signs the user in again", sign_in_automation_user(session, seed()))

            def cancelled():
                body = journal_row(home, operation)
                return body if body and body.get("status") != "ready" else None
            body = wait_until(cancelled, 90, interval=0.2)
            check("the journal row turns cancelled after the restart",
                  (body or {}).get("status") == "cancelled"
                  and body.get("error") == "Talvoy restarted. Prepare a new request.", body)
    finally:
        if agent:
            agent.close()
        session.close()
        fakes.stdin.close()
        fakes.wait(timeout=30)
        cleanup(home)


def main():
    binary, fakes_program, node, mcp_dir = sys.argv[1:5]
    agent_publishes(binary, fakes_program, node, mcp_dir)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

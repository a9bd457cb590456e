"""End to end through the real program: the automation user's window turns its MCP server on and
connects Claude Code, as the assistant settings do; an agent then reads the entry the program wrote
into its settings file and lists the tools with the official MCP client (npm
@modelcontextprotocol/sdk, tests/mcp/list_tools.mjs). The six store tools are listed with their
descriptions, read-only flags and strict argument schemas, as the window registered them.

    mcp_store_tools_test.py <path of talvoy> <path of node> <tests/mcp folder>
"""
import json
import os
import subprocess
import sys

from webdriver import Session, cleanup, invoke_script, private_home, sign_in_automation_user, wait_until
from checks import check, summary

PROJECT = {"_id": "p-orbit", "name": "Orbit Notes", "updatedAt": 1766000000000, "status": "draft",
           "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]}

ID = {"type": "string", "minLength": 1, "maxLength": 200}
REQUEST_ID = {"type": "string", "minLength": 8, "maxLength": 128}
STORE = {"type": "string", "enum": ["apple", "google_play"]}

# name: (description, read-only, reaches a store, required arguments, every argument)
STORE_TOOLS = {
    "get_store_status": (
        "Read current store version, builds and review or rollout state.", True, True,
        ["projectId", "store"], ["projectId", "store"]),
    "list_builds": (
        "Find approved .ipa or .aab files in the project's chosen local folder. Returns build handles, not "
        "arbitrary file access.", True, False,
        ["projectId", "store"], ["projectId", "store"]),
    "prepare_upload": (
        "Prepare upload of a build handle returned by list_builds. Call execute_operation to start the upload.",
        False, True,
        ["projectId", "store", "buildHandle", "requestId"], ["projectId", "store", "buildHandle", "track", "requestId"]),
    "prepare_release": (
        "Prepare a store release action. Read get_store_status first, then call execute_operation. Never assume "
        "submission means the version is live.", False, True,
        ["projectId", "store", "action", "requestId"],
        ["projectId", "store", "action", "buildId", "versionId", "submissionId", "releaseType",
         "usesNonExemptEncryption", "versionCode", "track", "rolloutPercent", "rolloutAction", "asDraft",
         "saveWithoutReview", "releaseNotes", "requestId"]),
    "execute_operation": (
        "Execute a ready store operation through MCP. Publishing, review submissions, releases and rollouts wait "
        "until the user allows them in Talvoy. Refuses stale plans; identical requests never execute twice.",
        False, True,
        ["projectId", "operationId", "requestId"], ["projectId", "operationId", "requestId"]),
    "operation_status": (
        "Read the result of a prepared operation. A completed upload is not a released app.", True, False,
        ["projectId", "operationId"], ["projectId", "operationId"]),
}


def subset(schema, wanted):
    """The members of `schema` that `wanted` names, to compare the limits that matter."""
    return {key: schema.get(key) for key in wanted}


def check_tool(tool):
    name = tool["name"]
    description, read_only, outside, required, arguments = STORE_TOOLS[name]
    check(f"{name}: its description", tool.get("description") == description, tool.get("description"))
    check(f"{name}: its annotations", tool.get("annotations") == {
        "readOnlyHint": read_only, "destructiveHint": not read_only, "idempotentHint": read_only,
        "openWorldHint": outside}, tool.get("annotations"))
    schema = tool.get("inputSchema", {})
    properties = schema.get("properties", {})
    check(f"{name}: a strict object schema", schema.get("type") == "object" and schema.get("additionalProperties") is False,
          schema)
    check(f"{name}: its arguments", sorted(properties) == sorted(arguments), sorted(properties))
    check(f"{name}: its required arguments", sorted(schema.get("required", [])) == sorted(required),
          schema.get("required"))
    for key, limits in (("projectId", ID), ("operationId", ID), ("buildHandle", ID), ("requestId", REQUEST_ID),
                        ("store", STORE)):
        if key in properties:
            check(f"{name}: {key} takes {limits}", subset(properties[key], limits) == limits, properties[key])


def check_release_arguments(schema):
    """The release fields whose limits the tool's callers rely on."""
    properties = schema.get("properties", {})
    wanted = {
        "action": {"enum": ["submit_review", "cancel_review", "release", "rollout"]},
        "releaseType": {"enum": ["MANUAL", "AFTER_APPROVAL"]},
        "track": {"enum": ["internal", "alpha", "beta", "production"]},
        "rolloutAction": {"enum": ["percent", "halt", "resume", "complete"]},
        "rolloutPercent": {"type": "number", "minimum": 1, "maximum": 100},
        "releaseNotes": {"type": "array", "maxItems": 100},
    }
    for key, limits in wanted.items():
        check(f"prepare_release: {key} takes {limits}", subset(properties.get(key, {}), limits) == limits,
              properties.get(key))


def listed_tools(node, mcp_dir, url, authorization):
    """The tools an agent lists now, or None when the endpoint does not answer yet."""
    env = dict(os.environ, TALVOY_MCP_URL=url, TALVOY_MCP_AUTHORIZATION=authorization)
    done = subprocess.run([node, os.path.join(mcp_dir, "list_tools.mjs")], cwd=mcp_dir, env=env,
                          capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        return None
    return json.loads(done.stdout)


def lists_store_tools(binary, node, mcp_dir):
    home, env = private_home()
    # A user who has Claude Code has its settings file.
    settings = os.path.join(home, ".claude.json")
    with open(settings, "w") as f:
        f.write("{}")
    session = Session(binary, env)
    try:
        check("the page reloads with the automation user and the seed",
              sign_in_automation_user(session, {"projects": [PROJECT]}))
        configured = session.run(invoke_script("mcp_configure", json.dumps({"enabled": True, "port": 0})))
        check("the MCP server is turned on", "ok" in configured, configured)
        # As the settings do: Connect waits until the server reports it runs.
        running = wait_until(lambda: session.run(invoke_script("mcp_status")).get("ok", {}).get("running"), 60)
        check("the MCP server runs", running)
        connected = session.run(invoke_script("mcp_connect_assistant", json.dumps({"assistant": "claude"})))
        check("Claude Code is connected", "ok" in connected, connected)

        with open(settings) as f:
            entry = json.load(f).get("mcpServers", {}).get("talvoy", {})
        url, authorization = entry.get("url", ""), entry.get("headers", {}).get("Authorization", "")
        check("the settings entry names the loopback endpoint", url.startswith("http://127.0.0.1:") and
              url.endswith("/mcp"), url)
        check("the settings entry carries a bearer token", authorization.startswith("Bearer "))

        # The window registers its catalogue once its host runs; an agent may come earlier.
        tools = [None]

        def registered():
            tools[0] = listed_tools(node, mcp_dir, url, authorization)
            return tools[0] and any(t["name"] == "operation_status" for t in tools[0])
        check("the official client lists the window's tools", wait_until(registered, 90), tools[0])
        by_name = {t["name"]: t for t in tools[0] or []}
        check("the six store tools are listed", all(name in by_name for name in STORE_TOOLS), sorted(by_name))
        for name in STORE_TOOLS:
            if name in by_name:
                check_tool(by_name[name])
        check_release_arguments(by_name.get("prepare_release", {}).get("inputSchema", {}))
    finally:
        session.close()
        cleanup(home)


def main():
    binary, node, mcp_dir = sys.argv[1:4]
    lists_store_tools(binary, node, mcp_dir)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

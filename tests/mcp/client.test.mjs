// The local MCP endpoint with the official MCP TypeScript SDK client. talvoy-call runs the
// program's command table in a private home; this script plays the page (it answers every
// "talvoy:mcp-request" event with mcp_reply) and connects the SDK's streamable HTTP transport
// with a connection's bearer token.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { ToolListChangedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";

const schema = { type: "object", properties: {} };
const catalogue = [
  { name: "list_projects", description: "Projects", inputSchema: schema },
  { name: "plain", inputSchema: schema },
  { name: "quoted", inputSchema: schema },
  { name: "picture", inputSchema: schema },
];
// What the page answers for each tool.
const answers = {
  plain: { error: null },
  quoted: "hello",
  picture: { image: { data: "iVBORw0KGgo=", mimeType: "image/png" }, note: 1 },
};

// talvoy-call as the program behind the page: calls go in as lines, answers and events come out.
class Program {
  constructor() {
    this.home = mkdtempSync(join(tmpdir(), "talvoy-mcp-client-"));
    this.child = spawn(process.env.TALVOY_CALL, [], {
      env: { ...process.env, HOME: this.home, XDG_DATA_HOME: join(this.home, "data") },
      stdio: ["pipe", "pipe", "inherit"],
    });
    this.waiting = [];
    this.authorizations = 0;
    createInterface({ input: this.child.stdout }).on("line", (line) => this.#receive(JSON.parse(line)));
  }
  #receive(message) {
    if (message.event === "talvoy:mcp-request") {
      const request = message.payload;
      if (request.name === "__authorize") this.authorizations += 1;
      const result = request.name === "__authorize" ? { ok: true } : answers[request.name] ?? {};
      this.child.stdin.write(JSON.stringify({ command: "mcp_reply", args: { id: request.id, result } }) + "\n");
      this.waiting.push(null); // mcp_reply's own answer line
      return;
    }
    if (message.event !== undefined) return;
    const next = this.waiting.shift();
    if (next) next(message);
  }
  call(command, args = {}) {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.child.stdin.write(JSON.stringify({ command, args }) + "\n");
    });
  }
  async close() {
    this.child.stdin.end();
    await new Promise((resolve) => this.child.on("exit", resolve));
    rmSync(this.home, { recursive: true, force: true });
  }
}

test("the official client initializes, lists and calls tools and hears of a new catalogue", async () => {
  const program = new Program();
  try {
    assert.deepEqual(await program.call("mcp_register", { userId: "u1", tools: catalogue }), { ok: null });
    assert.deepEqual(await program.call("mcp_configure", { enabled: true, port: 0 }), { ok: null });
    const { ok: added } = await program.call("mcp_add_connection", { name: "Node" });
    const { ok: config } = await program.call("mcp_connection_config", { id: added.connection.id });
    assert.equal(config.token, added.token);

    const transport = new StreamableHTTPClientTransport(new URL(config.url), {
      requestInit: { headers: { Authorization: `Bearer ${config.token}` } },
    });
    const client = new Client({ name: "talvoy-test", version: "1.0.0" });
    await client.connect(transport);
    assert.equal(transport.protocolVersion, "2025-11-25");
    assert.match(transport.sessionId, /^[0-9a-f-]{36}$/);
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: true } });
    const instructions = client.getInstructions();
    assert.ok(instructions.startsWith("Control the open Talvoy app."), instructions);
    assert.ok(instructions.endsWith("never report publication before completion."), instructions);
    assert.deepEqual(await client.ping(), {});

    const listed = await client.listTools();
    assert.deepEqual(listed.tools.map((tool) => tool.name), catalogue.map((tool) => tool.name));
    assert.equal(listed.nextCursor, undefined);
    assert.equal(program.authorizations, 1);
    await client.listTools();
    assert.equal(program.authorizations, 2);

    assert.deepEqual(await client.callTool({ name: "plain", arguments: {} }), {
      content: [{ type: "text", text: '{"error":null}' }],
      isError: true,
    });
    assert.deepEqual(await client.callTool({ name: "quoted" }), {
      content: [{ type: "text", text: '"hello"' }],
      isError: false,
    });
    assert.deepEqual(await client.callTool({ name: "picture", arguments: {} }), {
      content: [{ type: "image", data: "iVBORw0KGgo=", mimeType: "image/png" }],
      isError: false,
    });
    await assert.rejects(client.callTool({ name: "missing", arguments: {} }), (error) => {
      assert.equal(error.code, -32602);
      assert.match(error.message, /Unknown tool/);
      return true;
    });

    const changed = new Promise((resolve) => client.setNotificationHandler(ToolListChangedNotificationSchema, resolve));
    await program.call("mcp_register", { userId: "u1", tools: catalogue.slice(0, 2) });
    await changed;
    assert.equal((await client.listTools()).tools.length, 2);

    const session = transport.sessionId;
    await transport.terminateSession();
    const after = await fetch(config.url, {
      method: "POST",
      headers: {
        Authorization: `Bearer ${config.token}`,
        "Content-Type": "application/json",
        Accept: "application/json, text/event-stream",
        "Mcp-Session-Id": session,
      },
      body: JSON.stringify({ jsonrpc: "2.0", id: 9, method: "ping" }),
    });
    assert.equal(after.status, 404);
    await client.close();
  } finally {
    await program.close();
  }
});

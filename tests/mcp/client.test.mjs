// The local MCP endpoint with the official MCP TypeScript SDK client. talvoy-call runs the
// program's command table in a private home; program.mjs plays the page, and the SDK's streamable
// HTTP transport connects with a connection's bearer token.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ToolListChangedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";
import { Program } from "./program.mjs";
import { sdkClient } from "./sdkClient.mjs";
import { until } from "./timeScale.mjs";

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

test("the official client initializes, lists and calls tools and hears of a new catalogue", async () => {
  const program = new Program({ answers });
  try {
    assert.deepEqual(await program.call("mcp_register", { userId: "u1", tools: catalogue }), { ok: null });
    assert.deepEqual(await program.call("mcp_configure", { enabled: true, port: 0 }), { ok: null });
    const { ok: added } = await program.call("mcp_add_connection", { name: "Node" });
    const { ok: config } = await program.call("mcp_connection_config", { id: added.connection.id });
    assert.equal(config.token, added.token);

    const { client, transport } = sdkClient(config);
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

// A fetch that asks for `revision` in the initialize request, as a client of that revision does,
// and keeps the answers to tool calls.
function fetchAt(revision, answered = []) {
  return async (url, init) => {
    if (typeof init?.body === "string") {
      const message = JSON.parse(init.body);
      if (message.method === "initialize") {
        const params = { ...message.params, protocolVersion: revision };
        init = { ...init, body: JSON.stringify({ ...message, params }) };
      }
    }
    const response = await fetch(url, init);
    // Only answers to tool calls are kept: a copied body is cancelled only once both copies are.
    if (init?.body?.includes('"tools/call"')) answered.push({ request: init.body, response: response.clone() });
    return response;
  };
}

// A raw POST in a session of `transport`, as the SDK would send it.
function post(config, transport, body) {
  return fetch(config.url, {
    method: "POST",
    headers: {
      Authorization: `Bearer ${config.token}`,
      "Content-Type": "application/json",
      Accept: "application/json, text/event-stream",
      "Mcp-Session-Id": transport.sessionId,
      "Mcp-Protocol-Version": transport.protocolVersion,
    },
    body,
  });
}

test("the official client speaks each revision the endpoint agrees to, with batches in 2025-03-26", async () => {
  const program = new Program({ answers });
  try {
    const config = await program.serve(catalogue);
    const batch = JSON.stringify([
      { jsonrpc: "2.0", id: 1, method: "tools/call", params: { name: "quoted", arguments: {} } },
      { jsonrpc: "2.0", method: "notifications/initialized" },
      { jsonrpc: "2.0", id: 2, method: "ping" },
    ]);
    for (const revision of ["2025-11-25", "2025-06-18", "2025-03-26"]) {
      const { client, transport } = sdkClient(config, { fetch: fetchAt(revision) });
      const errors = [];
      client.onerror = (error) => errors.push(error);
      await client.connect(transport);
      assert.equal(transport.protocolVersion, revision);
      assert.deepEqual((await client.listTools()).tools.map((tool) => tool.name), catalogue.map((tool) => tool.name));
      assert.deepEqual(await client.callTool({ name: "quoted", arguments: {} }), {
        content: [{ type: "text", text: '"hello"' }],
        isError: false,
      });

      const answer = await post(config, transport, batch);
      if (revision === "2025-03-26") {
        assert.equal(answer.status, 200);
        assert.deepEqual(await answer.json(), [
          { jsonrpc: "2.0", id: 1, result: { content: [{ type: "text", text: '"hello"' }], isError: false } },
          { jsonrpc: "2.0", id: 2, result: {} },
        ]);
        // The SDK's own batch of notifications is taken too.
        await transport.send([
          { jsonrpc: "2.0", method: "notifications/initialized" },
          { jsonrpc: "2.0", method: "notifications/roots/list_changed" },
        ]);
      } else {
        assert.equal(answer.status, 400);
        assert.deepEqual(await answer.json(), {
          jsonrpc: "2.0",
          id: null,
          error: { code: -32600, message: "Invalid Request" },
        });
      }
      await client.close();
      assert.deepEqual(errors, [], revision);
    }
  } finally {
    await program.close();
  }
});

test("a request the official client cancels gets no answer", async () => {
  const program = new Program({ answers, hold: new Set(["slow"]) });
  try {
    const config = await program.serve([...catalogue, { name: "slow", inputSchema: schema }]);
    const answered = [];
    const { client, transport } = sdkClient(config, { fetch: fetchAt("2025-11-25", answered) });
    const errors = [];
    client.onerror = (error) => errors.push(error);
    await client.connect(transport);

    const cancel = new AbortController();
    const call = client.callTool({ name: "slow", arguments: {} }, undefined, { signal: cancel.signal });
    await program.nextHeld();
    cancel.abort("changed my mind");
    await assert.rejects(call);
    const slow = () => answered.find(({ request }) => request?.includes('"slow"'));
    assert.ok(await until(slow, 5000), "the cancelled request's answer never came");
    const { response } = slow();
    assert.equal(response.status, 200);
    assert.equal(response.headers.get("content-type"), "text/event-stream");
    assert.equal(await response.text(), "");
    assert.deepEqual(await client.ping(), {});
    await client.close();
    assert.deepEqual(errors, []);
  } finally {
    await program.close();
  }
});

test("a refused request's answer reaches a client that sends its whole body first", async () => {
  const program = new Program({ answers });
  try {
    const config = await program.serve(catalogue);
    const { client, transport } = sdkClient(config);
    await client.connect(transport);
    const padded = JSON.stringify({ jsonrpc: "2.0", id: 3, method: "ping" }).padEnd(16 * 1024 * 1024 + 1, " ");
    const tooLarge = await post(config, transport, padded);
    assert.equal(tooLarge.status, 413);
    assert.equal(tooLarge.headers.get("connection"), "close");

    const unauthorised = await fetch(config.url, {
      method: "POST",
      headers: { Authorization: `Bearer ${"0".repeat(64)}`, "Content-Type": "application/json" },
      body: padded.slice(0, 1024 * 1024),
    });
    assert.equal(unauthorised.status, 401);
    assert.equal(unauthorised.headers.get("www-authenticate"), "Bearer");
    assert.deepEqual(await client.ping(), {});
    await client.close();
  } finally {
    await program.close();
  }
});

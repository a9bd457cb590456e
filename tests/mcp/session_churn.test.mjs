// Sessions of one connection do not end another's: while a second connection opens 300
// sessions (more than its own limit and the guard's binding table), a long-lived official SDK
// client of the first keeps its session, its event stream and the call it is waiting on.
// talvoy-call runs the program's command table; program.mjs plays the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ToolListChangedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";
import { Program } from "./program.mjs";
import { initializeOverFetch, sdkClient } from "./sdkClient.mjs";

const schema = { type: "object", properties: {} };
const catalogue = [
  { name: "list_projects", inputSchema: schema },
  { name: "slow", inputSchema: schema },
];

test("300 initialize calls of one connection leave another connection's SDK client working", async () => {
  const program = new Program({ answers: { list_projects: { projects: [] } }, hold: new Set(["slow"]) });
  try {
    const config = await program.serve(catalogue);
    const churner = await program.addConnection("Churn");

    const { client, transport } = sdkClient(config);
    const errors = [];
    client.onerror = (error) => errors.push(error);
    await client.connect(transport);
    const waiting = client.callTool({ name: "slow", arguments: {} });
    const held = await program.nextHeld();

    for (let i = 0; i < 300; i += 1) {
      const opened = await initializeOverFetch(churner);
      assert.equal(opened.status, 200);
      await opened.text();
    }

    assert.deepEqual(await client.ping(), {});
    assert.deepEqual(await client.callTool({ name: "list_projects", arguments: {} }), {
      content: [{ type: "text", text: '{"projects":[]}' }],
      isError: false,
    });
    // The event stream is still open: it carries the news of a changed catalogue.
    const changed = new Promise((resolve) => client.setNotificationHandler(ToolListChangedNotificationSchema, resolve));
    await program.call("mcp_register", { userId: "u1", tools: catalogue.slice(0, 1) });
    await changed;
    program.reply(held.id, { done: true });
    assert.deepEqual(await waiting, { content: [{ type: "text", text: '{"done":true}' }], isError: false });
    assert.deepEqual(errors, []);
    await client.close();
  } finally {
    await program.close();
  }
});

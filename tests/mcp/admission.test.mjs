// Who gets a place at the MCP endpoint while other local processes misbehave: slow senders that
// reconnect as soon as they are closed do not keep an agent out (the program held to 256
// descriptors, so that they are more than the endpoint's places), and a client that asks before
// sending a large body (curl's "Expect: 100-continue") is told to go on at once. talvoy-call runs
// the program's command table; program.mjs plays the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { slowSenders } from "./crowd.mjs";
import { Program } from "./program.mjs";
import { initializeOverFetch, sdkClient } from "./sdkClient.mjs";
import { scaled } from "./timeScale.mjs";

const catalogue = [{ name: "list_projects", inputSchema: { type: "object", properties: {} } }];
const answers = { list_projects: { projects: [] } };

async function timed(work) {
  const started = performance.now();
  const value = await work();
  return { value, ms: performance.now() - started };
}

test("an agent initialises and calls a tool while 500 slow senders keep reconnecting", async () => {
  const program = new Program({ answers, wrap: ["prlimit", "--nofile=256:256", "--"] });
  let crowd;
  try {
    const config = await program.serve(catalogue);
    crowd = slowSenders(Number(new URL(config.url).port), 500);
    // Rounds over more than the endpoint's 5 s head limit: the senders it closes come back at once.
    const deadline = Date.now() + 8000;
    let rounds = 0;
    while (Date.now() < deadline || rounds < 3) {
      const { client, transport } = sdkClient(config);
      const connected = await timed(() => client.connect(transport));
      const called = await timed(() => client.callTool({ name: "list_projects", arguments: {} }));
      assert.deepEqual(called.value, { content: [{ type: "text", text: '{"projects":[]}' }], isError: false });
      assert.ok(connected.ms < scaled(2000), `initialize took ${connected.ms} ms`);
      assert.ok(called.ms < scaled(2000), `tools/call took ${called.ms} ms`);
      await client.close();
      rounds += 1;
    }
    assert.ok(crowd.connected() > 250, `only ${crowd.connected()} slow senders connected`);
  } finally {
    await crowd?.stop();
    await program.close();
  }
});

// Runs curl; its exit status, the response heads it saw (interim ones too) and the body.
function curl(args) {
  return new Promise((resolve) => {
    const limit = String(scaled(60_000) / 1000);
    const child = spawn("curl", ["-sS", "--max-time", limit, "-D", "-", ...args], { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.stdout.on("data", (data) => (out += data));
    child.on("exit", (status) => resolve({ status, out }));
  });
}

test("curl's 2 MiB body that waits for 100 Continue is asked for at once and answered", async () => {
  const program = new Program({ answers });
  const folder = mkdtempSync(join(tmpdir(), "talvoy-mcp-curl-"));
  try {
    const config = await program.serve(catalogue);
    const initialized = await initializeOverFetch(config);
    assert.equal(initialized.status, 200);
    const session = initialized.headers.get("mcp-session-id");
    await initialized.text();
    const body = join(folder, "body.json");
    writeFileSync(body, JSON.stringify({ jsonrpc: "2.0", id: 7, method: "ping" }).padEnd(2 * 1024 * 1024, " "));
    const { status, out } = await curl([
      // Without the server's 100 Continue, curl would wait 30 s before sending the body.
      "--expect100-timeout", "30",
      "-H", "Expect: 100-continue",
      "-H", `Authorization: Bearer ${config.token}`,
      "-H", "Content-Type: application/json",
      "-H", "Accept: application/json, text/event-stream",
      "-H", `Mcp-Session-Id: ${session}`,
      "--data-binary", `@${body}`,
      config.url,
    ]);
    assert.equal(status, 0, out);
    assert.match(out, /^HTTP\/1\.1 100 Continue\r\n/);
    assert.match(out, /\r\nHTTP\/1\.1 200 OK\r\n/);
    assert.ok(out.endsWith('{"jsonrpc":"2.0","id":7,"result":{}}'), out.slice(-200));
  } finally {
    rmSync(folder, { recursive: true, force: true });
    await program.close();
  }
});

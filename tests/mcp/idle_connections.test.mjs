// Silent connections to the MCP endpoint: with the program held to 1,024 descriptors, 2,000
// connections that never send a byte neither stop the endpoint nor starve the program's other
// work, and the endpoint closes them by its time limits; held to 256, the endpoint's cap leaves
// the program the descriptors its databases and settings need. The kernel hands a silent
// connection over only once the request time has passed: the checks run once they have come. talvoy-call runs the program's command
// table; program.mjs plays the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { connect } from "node:net";
import { Program } from "./program.mjs";
import { sdkClient } from "./sdkClient.mjs";
import { scaled, until } from "./timeScale.mjs";

const catalogue = [{ name: "list_projects", inputSchema: { type: "object", properties: {} } }];

// A connection that sends nothing; `closed` settles when the other side ends it.
function silentConnection(port) {
  return new Promise((resolve, reject) => {
    const socket = connect({ host: "127.0.0.1", port });
    const closed = new Promise((done) => socket.on("close", done));
    socket.on("error", () => {});
    socket.once("connect", () => resolve({ socket, closed }));
    socket.once("error", reject);
  });
}

async function listTools(config) {
  const { client, transport } = sdkClient(config);
  await client.connect(transport);
  const { tools } = await client.listTools();
  await client.close();
  return tools.map((tool) => tool.name);
}

// The soft and hard "Max open files" of a process.
function descriptorLimits(pid) {
  const line = readFileSync(`/proc/${pid}/limits`, "utf8")
    .split("\n")
    .find((text) => text.startsWith("Max open files"));
  const [soft, hard] = line.split(/\s+/).slice(3, 5);
  return { soft, hard };
}

test("2,000 silent connections neither stop the endpoint nor starve the program", async () => {
  const program = new Program({ wrap: ["prlimit", "--nofile=1024:1024", "--"] });
  const silent = [];
  try {
    const config = await program.serve(catalogue);
    assert.deepEqual(descriptorLimits(program.child.pid), { soft: "1024", hard: "1024" });
    const port = Number(new URL(config.url).port);
    for (let i = 0; i < 2000; i += 1) silent.push(await silentConnection(port));
    assert.ok(await until(() => program.sockets() > 500, 30_000), `${program.sockets()} sockets held`);

    assert.deepEqual(await listTools(config), ["list_projects"]);
    assert.deepEqual(await program.call("list_jobs"), { ok: [] });
    await Promise.all(silent.map((connection) => connection.closed));
    assert.deepEqual(await listTools(config), ["list_projects"]);
  } finally {
    for (const { socket } of silent) socket.destroy();
    await program.close();
  }
});

test("under a limit of 256 descriptors, 300 silent connections leave the program and agents theirs", async () => {
  const program = new Program({ wrap: ["prlimit", "--nofile=256:256", "--"] });
  const silent = [];
  try {
    const config = await program.serve(catalogue);
    assert.deepEqual(descriptorLimits(program.child.pid), { soft: "256", hard: "256" });
    const port = Number(new URL(config.url).port);
    for (let i = 0; i < 300; i += 1) silent.push(await silentConnection(port));
    assert.ok(await until(() => program.sockets() > 100, 30_000), `${program.sockets()} sockets held`);

    const started = performance.now();
    assert.deepEqual(await listTools(config), ["list_projects"]);
    const ms = performance.now() - started;
    assert.ok(ms < scaled(2000), `the agent waited ${ms} ms`);
    assert.deepEqual(await program.call("list_jobs"), { ok: [] });
    assert.deepEqual(await program.call("mcp_journal", { entry: null }), { ok: [] });
    const added = await program.call("mcp_add_connection", { name: "Second" });
    assert.ok(added.ok?.token, JSON.stringify(added));
    // The endpoint held no more connections than its cap below the limit allows.
    const held = program.sockets();
    assert.ok(held < 256 - 64, `${held} sockets held`);
  } finally {
    for (const { socket } of silent) socket.destroy();
    await program.close();
  }
});

test("the program takes every descriptor the system allows at start", async () => {
  const { hard } = descriptorLimits(process.pid);
  const program = new Program({ wrap: ["prlimit", `--nofile=1024:${hard}`, "--"] });
  try {
    assert.deepEqual(await program.call("list_jobs"), { ok: [] });
    assert.deepEqual(descriptorLimits(program.child.pid), { soft: hard, hard });
  } finally {
    await program.close();
  }
});

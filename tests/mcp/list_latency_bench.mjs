// Latency of tools/list on the local MCP endpoint beside a minimal Node HTTP server answering the
// same bytes. talvoy-call (TALVOY_CALL) runs the program's command table and program.mjs plays the
// page; this script registers a catalogue of 60 tools and sends the same JSON-RPC request over
// one kept connection to both servers, alternating rounds.
// Prints {"talvoy_ms": median, "node_ms": median} on standard output. A benchmark, not a test:
// tests/bench/run_all.sh runs it.
import { createServer } from "node:http";
import { Program } from "./program.mjs";

const ROUNDS = 5;
const PER_ROUND = 100;

const catalogue = Array.from({ length: 60 }, (_, i) => ({
  name: `tool_${i}`,
  description: `What tool ${i} does, in a sentence or two as the tools of the app describe themselves.`,
  inputSchema: {
    type: "object",
    properties: { projectId: { type: "string" }, locale: { type: "string" }, limit: { type: "integer", minimum: 1 } },
    required: ["projectId"],
  },
}));

async function post(url, headers, body) {
  const response = await fetch(url, { method: "POST", headers, body: JSON.stringify(body) });
  const text = await response.text();
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status} ${text}`);
  return { response, text };
}

async function timed(url, headers) {
  const list = { jsonrpc: "2.0", id: 2, method: "tools/list", params: {} };
  const times = [];
  for (let i = 0; i < PER_ROUND; i += 1) {
    const start = performance.now();
    await post(url, headers, list);
    times.push(performance.now() - start);
  }
  return times;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const program = new Program();
let anchor;
try {
  await program.call("mcp_register", { userId: "u1", tools: catalogue });
  await program.call("mcp_configure", { enabled: true, port: 0 });
  const config = await program.addConnection("Bench");
  const headers = {
    Authorization: `Bearer ${config.token}`,
    "Content-Type": "application/json",
    Accept: "application/json, text/event-stream",
  };
  const init = await post(config.url, headers, {
    jsonrpc: "2.0",
    id: 1,
    method: "initialize",
    params: { protocolVersion: "2025-11-25", capabilities: {}, clientInfo: { name: "bench", version: "1.0.0" } },
  });
  headers["Mcp-Session-Id"] = init.response.headers.get("mcp-session-id");
  headers["Mcp-Protocol-Version"] = "2025-11-25";
  await fetch(config.url, { method: "POST", headers, body: JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" }) });
  const { text: answer } = await post(config.url, headers, { jsonrpc: "2.0", id: 2, method: "tools/list", params: {} });

  // The anchor: Node's own HTTP server reading the request and answering the same bytes.
  anchor = createServer((request, response) => {
    let body = "";
    request.on("data", (piece) => (body += piece));
    request.on("end", () => {
      JSON.parse(body);
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(answer);
    });
  });
  await new Promise((resolve) => anchor.listen(0, "127.0.0.1", resolve));
  const anchorUrl = `http://127.0.0.1:${anchor.address().port}/mcp`;

  const ours = [];
  const theirs = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    ours.push(...(await timed(config.url, headers)));
    theirs.push(...(await timed(anchorUrl, headers)));
  }
  process.stdout.write(JSON.stringify({ talvoy_ms: median(ours), node_ms: median(theirs), bytes: answer.length }) + "\n");
} finally {
  anchor?.close();
  await program.close();
}

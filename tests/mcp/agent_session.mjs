// An agent's session on a running program's MCP endpoint, driven line by line, with the official
// MCP TypeScript SDK client: the endpoint's address in TALVOY_MCP_URL and the connection's
// Authorization header in TALVOY_MCP_AUTHORIZATION, as the program wrote them into the agent's
// settings. Each line on standard input is a request, {"list": true} or {"name", "arguments"};
// each answer is one line on standard output: {"tools"}, {"isError", "text"} for a tool's text
// answer, {"isError", "content"} for any other, or {"failure"} when the call itself failed.
import { createInterface } from "node:readline";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { scaled } from "./timeScale.mjs";

const transport = new StreamableHTTPClientTransport(new URL(process.env.TALVOY_MCP_URL), {
  requestInit: { headers: { Authorization: process.env.TALVOY_MCP_AUTHORIZATION } },
});
const client = new Client({ name: "talvoy-e2e-agent", version: "1.0.0" });
// A store operation waits for the user's answer in the window; the bridge gives up after 120 s.
const options = { timeout: 120_000 + scaled(30_000) };

async function answer(request) {
  if (request.list) return { tools: (await client.listTools(undefined, options)).tools };
  const result = await client.callTool({ name: request.name, arguments: request.arguments ?? {} }, undefined, options);
  const [first] = result.content ?? [];
  if (result.content?.length === 1 && first.type === "text") return { isError: Boolean(result.isError), text: first.text };
  return { isError: Boolean(result.isError), content: result.content };
}

await client.connect(transport);
process.stdout.write(JSON.stringify({ connected: true }) + "\n");
for await (const line of createInterface({ input: process.stdin })) {
  if (!line.trim()) continue;
  let reply;
  try {
    reply = await answer(JSON.parse(line));
  } catch (error) {
    reply = { failure: String(error?.message ?? error) };
  }
  process.stdout.write(JSON.stringify(reply) + "\n");
}
await client.close();

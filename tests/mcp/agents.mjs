// Agents as the endpoint meets them: `clients` official SDK clients in this process, started at
// once, each connecting and then `rounds` times listing the tools and calling the first one
// (list_projects). A refusal the endpoint may give when it is full (503, or "BUSY:Too many
// requests" from the 16-call limit) is counted; anything else is a failure. Prints one JSON line:
// {"steps": [{"step", "ms"}] of the steps that succeeded, "refusals": {"http503", "busy"},
// "failures": [text]}.
//
//     node agents.mjs <url> <token> <clients> <rounds>
import { StreamableHTTPError } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";
import { sdkClient } from "./sdkClient.mjs";

const [url, token] = process.argv.slice(2, 4);
const [clients, rounds] = process.argv.slice(4, 6).map(Number);
const BUSY = "BUSY:Too many requests";
const report = { steps: [], refusals: { http503: 0, busy: 0 }, failures: [] };

function describe(error) {
  const cause = error.cause ? ` (${error.cause.code ?? error.cause.message ?? error.cause})` : "";
  return `${error.message}${cause}`;
}

// Counts a refusal the endpoint may give, or records the failure.
function settle(step, error) {
  if (error instanceof StreamableHTTPError && error.code === 503) report.refusals.http503 += 1;
  else if (error instanceof McpError && error.message.includes(BUSY)) report.refusals.busy += 1;
  else report.failures.push(`${step}: ${describe(error)}`);
}

// Errors a step threw: the transport reports each to its error handler as well.
const thrown = new Set();

async function step(name, work) {
  const started = performance.now();
  try {
    const value = await work();
    report.steps.push({ step: name, ms: performance.now() - started });
    return value;
  } catch (error) {
    thrown.add(error);
    settle(name, error);
    return undefined;
  }
}

async function agent() {
  const { client, transport } = sdkClient({ url, token }, { name: "talvoy-test-agent" });
  // What goes wrong outside a request (the event stream's opening and its breaks), until the
  // client closes; settled once the client is done.
  const reported = [];
  let closing = false;
  client.onerror = (error) => closing || reported.push(error);
  const connected = await step("connect", async () => {
    await client.connect(transport);
    return true;
  });
  if (connected) await listAndCall(client);
  closing = true;
  await client.close();
  for (const error of reported) if (!thrown.has(error)) settle("event stream", error);
}

async function listAndCall(client) {
  for (let round = 0; round < rounds; round += 1) {
    await step("list", () => client.listTools());
    const called = await step("call", () => client.callTool({ name: "list_projects", arguments: {} }));
    if (called?.isError && called.content?.[0]?.text === BUSY) report.refusals.busy += 1;
    else if (called && called.isError !== false) report.failures.push(`call: ${JSON.stringify(called)}`);
  }
}

await Promise.all(Array.from({ length: clients }, agent));
process.stdout.write(`${JSON.stringify(report)}\n`);

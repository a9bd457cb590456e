// Lists the tools of a running program's MCP endpoint with the official MCP TypeScript SDK client,
// as an agent does with the entry the program wrote into its settings: the endpoint's address in
// TALVOY_MCP_URL and the connection's Authorization header in TALVOY_MCP_AUTHORIZATION (never on
// the command line). Prints the listed tools as JSON on standard output.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const transport = new StreamableHTTPClientTransport(new URL(process.env.TALVOY_MCP_URL), {
  requestInit: { headers: { Authorization: process.env.TALVOY_MCP_AUTHORIZATION } },
});
const client = new Client({ name: "talvoy-e2e", version: "1.0.0" });
await client.connect(transport);
const { tools } = await client.listTools();
process.stdout.write(JSON.stringify(tools));
await client.close();

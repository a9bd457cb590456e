// An agent's client of the MCP endpoint as the tests make it: the official SDK client on the
// streamable HTTP transport with a connection's bearer token, and a bare initialize over fetch.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

/** An unconnected client and its transport for `config` ({ url, token }); `fetch` replaces the transport's. */
export function sdkClient(config, { name = "talvoy-test", fetch } = {}) {
  const transport = new StreamableHTTPClientTransport(new URL(config.url), {
    requestInit: { headers: { Authorization: `Bearer ${config.token}` } },
    ...(fetch && { fetch }),
  });
  return { client: new Client({ name, version: "1.0.0" }), transport };
}

/** An initialize request of revision 2025-11-25 sent with fetch: the response, its body unread. */
export function initializeOverFetch(config) {
  return fetch(config.url, {
    method: "POST",
    headers: {
      Authorization: `Bearer ${config.token}`,
      "Content-Type": "application/json",
      Accept: "application/json, text/event-stream",
    },
    body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "initialize", params: { protocolVersion: "2025-11-25" } }),
  });
}

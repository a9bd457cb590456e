// talvoy-call as the program behind the page: it runs the program's command table in a private
// home; calls go in as lines, answers and events come out. This module plays the page: it answers
// every "talvoy:mcp-request" event with mcp_reply, using `answers` (tool name → value) and
// { ok: true } for "__authorize", and once serving renews its registration every 10 s as the page
// does (a registration older than 30 s counts as a closed page).
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readlinkSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { privateFolders } from "./privateHome.mjs";

export class Program {
  // `wrap` runs talvoy-call under another program (e.g. ["prlimit", "--nofile=1024:1024", "--"]).
  constructor({ answers = {}, wrap = [], hold = new Set() } = {}) {
    this.home = mkdtempSync(join(tmpdir(), "talvoy-mcp-client-"));
    const command = [...wrap, process.env.TALVOY_CALL];
    this.child = spawn(command[0], command.slice(1), {
      env: { ...process.env, ...privateFolders(this.home) },
      stdio: ["pipe", "pipe", "inherit"],
    });
    this.answers = answers;
    // Tools whose requests the page leaves waiting; they are kept in `held`.
    this.hold = hold;
    this.held = [];
    this.heldListeners = [];
    this.waiting = [];
    this.authorizations = 0;
    this.requests = [];
    createInterface({ input: this.child.stdout }).on("line", (line) => this.#receive(JSON.parse(line)));
  }
  #receive(message) {
    if (message.event === "talvoy:mcp-request") {
      const request = message.payload;
      this.requests.push(request);
      if (request.name === "__authorize") this.authorizations += 1;
      if (this.hold.has(request.name)) {
        this.held.push(request);
        for (const listener of this.heldListeners.splice(0)) listener(request);
        return;
      }
      const result = request.name === "__authorize" ? { ok: true } : this.answers[request.name] ?? {};
      this.reply(request.id, result);
      return;
    }
    if (message.event !== undefined) return;
    const next = this.waiting.shift();
    if (next) next(message);
  }
  reply(id, result) {
    this.child.stdin.write(JSON.stringify({ command: "mcp_reply", args: { id, result } }) + "\n");
    this.waiting.push(null); // mcp_reply's own answer line
  }
  // The next request the page holds.
  nextHeld() {
    return new Promise((resolve) => this.heldListeners.push(resolve));
  }
  call(command, args = {}) {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.child.stdin.write(JSON.stringify({ command, args }) + "\n");
    });
  }
  // Registers a user with `tools`, turns the server on and adds a connection: its URL and token.
  async serve(tools) {
    await this.call("mcp_register", { userId: "u1", tools });
    this.heartbeat = setInterval(() => this.call("mcp_register", { userId: "u1" }), 10_000);
    await this.call("mcp_configure", { enabled: true, port: 0 });
    return this.addConnection("Node");
  }
  // Another connection of the running server: its URL, token and identifier.
  async addConnection(name) {
    const { ok: added } = await this.call("mcp_add_connection", { name });
    const { ok: config } = await this.call("mcp_connection_config", { id: added.connection.id });
    return { ...config, id: added.connection.id };
  }
  // How many sockets the program holds now: the endpoint's listener and its connections.
  sockets() {
    const folder = `/proc/${this.child.pid}/fd`;
    return readdirSync(folder).filter((fd) => {
      try {
        return readlinkSync(`${folder}/${fd}`).startsWith("socket:");
      } catch {
        return false; // closed meanwhile
      }
    }).length;
  }
  async close() {
    clearInterval(this.heartbeat);
    this.child.stdin.end();
    await new Promise((resolve) => this.child.on("exit", resolve));
    rmSync(this.home, { recursive: true, force: true });
  }
}

// The other processes of the MCP tests, each a program of its own: a crowd of misbehaving
// connections (slow_senders.mjs) and agents (agents.mjs).
import { spawn } from "node:child_process";

// slow_senders.mjs: `connected()` and `opened()` are the counts it last reported.
export function slowSenders(port, count, mode = "head") {
  const child = spawn(process.execPath, ["slow_senders.mjs", String(port), String(count), mode], {
    cwd: import.meta.dirname,
    stdio: ["pipe", "pipe", "inherit"],
  });
  let last = [0, 0];
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (text) => (last = text.trim().split("\n").pop().split(" ").map(Number)));
  const ended = new Promise((resolve) => child.on("exit", resolve));
  return {
    connected: () => last[0],
    opened: () => last[1],
    async stop() {
      child.stdin.end();
      await ended;
    },
  };
}

// agents.mjs with a connection's URL and token: its report.
export function runAgents(config, clients, rounds) {
  const child = spawn(process.execPath, ["agents.mjs", config.url, config.token, String(clients), String(rounds)], {
    cwd: import.meta.dirname,
    stdio: ["ignore", "pipe", "inherit"],
  });
  let out = "";
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (text) => (out += text));
  return new Promise((resolve, reject) => {
    child.on("exit", (status) => {
      if (status === 0) resolve(JSON.parse(out));
      else reject(new Error(`agents.mjs ended with ${status}: ${out}`));
    });
  });
}

// The MCP endpoint when it is full. While hundreds of other local connections misbehave
// (slow_senders.mjs), 40 new agents, each a program of its own (agents.mjs), start one after
// another and each connects, lists the tools and calls one at once; and 200 SDK clients at once
// all fit, any refusal a 503 or the 16-call limit's BUSY. talvoy-call runs the program's command
// table; program.mjs plays the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { runAgents, slowSenders } from "./crowd.mjs";
import { Program } from "./program.mjs";
import { scaled, until } from "./timeScale.mjs";

const catalogue = [{ name: "list_projects", inputSchema: { type: "object", properties: {} } }];
const answers = { list_projects: { projects: [] } };

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
}

// "connect p50 … ms, p99 … ms; list …; call …" of the steps that succeeded.
function figures(steps) {
  return ["connect", "list", "call"]
    .map((name) => {
      const times = steps.filter(({ step }) => step === name).map(({ ms }) => ms);
      return `${name} p50 ${percentile(times, 0.5)?.toFixed(1)} ms, p99 ${percentile(times, 0.99)?.toFixed(1)} ms`;
    })
    .join("; ");
}

// Starts 40 agents one after another while `count` senders of `mode` keep reconnecting: every
// agent's three steps succeed, each under 2 s.
async function newAgentsAmong(t, { mode, count, wrap = [] }) {
  const program = new Program({ answers, wrap });
  let crowd;
  try {
    const config = await program.serve(catalogue);
    crowd = slowSenders(Number(new URL(config.url).port), count, mode);
    assert.ok(await until(() => crowd.opened() >= count, 10_000), `${crowd.opened()} senders connected`);
    const failed = [];
    const steps = [];
    const held = [];
    for (let i = 0; i < 40; i += 1) {
      const report = await runAgents(config, 1, 1);
      steps.push(...report.steps);
      const slow = report.steps.filter(({ ms }) => ms >= scaled(2000));
      if (report.failures.length || report.steps.length !== 3 || slow.length) {
        failed.push(`agent ${i + 1}: ${JSON.stringify({ ...report.refusals, failures: report.failures, slow })}`);
      }
      held.push(program.sockets());
    }
    t.diagnostic(`${figures(steps)}; sockets held ${Math.min(...held)}–${Math.max(...held)}, median ${percentile(held, 0.5)}`);
    assert.deepEqual(failed, [], `${failed.length} of 40 agents failed`);
    assert.ok(crowd.connected() >= count / 2, `only ${crowd.connected()} senders connected at the end`);
  } finally {
    await crowd?.stop();
    await program.close();
  }
}

test("40 new agents get in one after another while 300 tokenless senders trickle their bodies", (t) =>
  newAgentsAmong(t, { mode: "body", count: 300 }));

test("40 new agents get in under a limit of 128 descriptors while 300 silent connections reconnect", (t) =>
  newAgentsAmong(t, { mode: "silent", count: 300, wrap: ["prlimit", "--nofile=128:128", "--"] }));

test("200 SDK clients at once, each listing and calling 20 times, all fit", async (t) => {
  const program = new Program({ answers });
  try {
    const config = await program.serve(catalogue);
    let held = 0;
    const sampler = setInterval(() => (held = Math.max(held, program.sockets())), 100);
    // Four programs of 50 clients each, as several agents on one machine would be.
    const reports = await Promise.all(Array.from({ length: 4 }, () => runAgents(config, 50, 20)));
    clearInterval(sampler);
    const failures = reports.flatMap((report) => report.failures);
    const steps = reports.flatMap((report) => report.steps);
    const count = (kind) => reports.reduce((sum, { refusals }) => sum + refusals[kind], 0);
    t.diagnostic(
      `${figures(steps)}; ${steps.length} steps succeeded, ${count("http503")} answered 503, ` +
        `${count("busy")} BUSY; at most ${held} sockets held`,
    );
    assert.deepEqual(failures.slice(0, 10), [], `${failures.length} failures`);
  } finally {
    await program.close();
  }
});

// Another local process that misbehaves: `count` connections to the endpoint on `port` that, once
// the endpoint closes them, connect again at once. What each sends (`mode`):
//   head    one byte of a request head every second (the default);
//   body    a whole request head without a token announcing 4096 bytes of body, then one byte of
//           the body every second (it keeps sending after the answer until the endpoint closes);
//   silent  nothing.
// Prints how many are connected and how many connections it has opened in all once a second;
// ends when its standard input closes.
//
//     node slow_senders.mjs <port> <count> [head|body|silent]
import { connect } from "node:net";

const [port, count] = process.argv.slice(2, 4).map(Number);
const mode = process.argv[4] ?? "head";
const head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n";
const tokenless = `POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Type: application/json\r\nContent-Length: 4096\r\n\r\n`;
const sockets = new Set();
let stopped = false;
let opened = 0;

// What a connection sends first, and then once a second.
const plans = {
  head: { first: (sent) => head[sent % head.length], next: (sent) => head[sent % head.length] },
  body: { first: () => tokenless, next: () => "x" },
  silent: null,
};

function open() {
  if (stopped) return;
  const plan = plans[mode];
  // A body sender keeps sending after the endpoint has answered and shut its side.
  const socket = connect({ host: "127.0.0.1", port, allowHalfOpen: mode === "body" });
  let sent = 0;
  const drip = plan && setInterval(() => socket.write(plan.next(sent++)), 1000);
  sockets.add(socket);
  opened += 1;
  if (plan) socket.once("connect", () => socket.write(plan.first(sent++)));
  socket.on("error", () => {});
  socket.once("close", () => {
    clearInterval(drip);
    sockets.delete(socket);
    setImmediate(open);
  });
}

for (let i = 0; i < count; i += 1) open();
const report = setInterval(() => process.stdout.write(`${sockets.size} ${opened}\n`), 1000);
process.stdin.resume();
process.stdin.on("end", () => {
  stopped = true;
  clearInterval(report);
  for (const socket of sockets) socket.destroy();
});

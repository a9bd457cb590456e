// Another local process that misbehaves: `count` connections to the endpoint on `port` that each
// send one byte of a request head every second and, once the endpoint closes them, connect again
// at once. Prints how many are connected once a second; ends when its standard input closes.
//
//     node slow_senders.mjs <port> <count>
import { connect } from "node:net";

const [port, count] = process.argv.slice(2).map(Number);
const head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n";
const sockets = new Set();
let stopped = false;

function open() {
  if (stopped) return;
  const socket = connect({ host: "127.0.0.1", port });
  let sent = 0;
  const drip = setInterval(() => socket.write(head[sent++ % head.length]), 1000);
  sockets.add(socket);
  socket.once("connect", () => socket.write(head[sent++]));
  socket.on("error", () => {});
  socket.once("close", () => {
    clearInterval(drip);
    sockets.delete(socket);
    setImmediate(open);
  });
}

for (let i = 0; i < count; i += 1) open();
const report = setInterval(() => process.stdout.write(`${sockets.size}\n`), 1000);
process.stdin.resume();
process.stdin.on("end", () => {
  stopped = true;
  clearInterval(report);
  for (const socket of sockets) socket.destroy();
});

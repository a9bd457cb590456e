"""Where the CPU time before the first paint goes, for `talvoy` beside the bare WebKitGTK window.

Each program is started alternately under `perf record` (CPU clock samples of the whole process
tree, on the same clock as this script), on the display and bus it is given
(startup_profile.sh provides Xvfb and a private bus); the first paint is detected as
startup_benchmark.py does. The samples up to the first paint are summed by process, by thread
(main thread, Skia's painting workers, the software GL rasteriser, the compositor, JavaScript's
helpers) and, for the web process's main thread, by library (JavaScriptCore, WebKit, fonts,
software GL, the dynamic loader, the kernel, ...); the program's main thread is also given by
library up to the window shown. Medians over the runs, in milliseconds.

With --timeline, one more start of `talvoy` is made with WebKit's remote inspector
(WEBKIT_INSPECTOR_HTTP_SERVER on loopback): the inspector's timeline records of the page up to
the first paint (script evaluation, script callbacks, style, layout, painting) and its sampling
profiler's JavaScript time by script. The inspector is connected as soon as the page is listed,
which is before its scripts run but after its first turns of work; its own overhead is in the
figures.

    startup_profile.py <talvoy> <bare_webview> [--runs N] [--frequency HZ] [--timeline] [--json FILE]

Needs `perf` (linux-perf) and permission to sample (root, or kernel.perf_event_paranoid <= 1).
A benchmark tool, never a test.
"""
import argparse
import base64
import collections
import json
import os
import re
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
from startup_benchmark import PAINT_LIMIT_S, descendants, environment, wait_for_paint  # noqa: E402
from x11 import Display  # noqa: E402  (startup_benchmark puts tests/e2e on the path)

PROCESSES = {"WebKitWebProces": "web process", "WebKitNetworkPr": "network process"}
THREADS = [("SkiaGPUWorker", "Skia painting workers (GPU)"), ("SkiaCPUWorker", "Skia painting workers (CPU)"),
           ("llvmpipe", "software GL rasteriser (llvmpipe)"), ("eadedCompositor", "compositor"),
           ("HeapHelper", "JavaScript JIT and garbage collector"), ("JITWorker", "JavaScript JIT and garbage collector"),
           ("ollector Thread", "JavaScript JIT and garbage collector")]
LIBRARIES = [("libjavascriptcoregtk", "JavaScriptCore"), ("[JIT]", "JavaScriptCore"), ("[unknown]", "JavaScriptCore"),
             ("libwebkit2gtk", "WebKit (DOM, style, layout, painting)"),
             ("libLLVM", "software GL (LLVM, Mesa)"), ("swrast_dri", "software GL (LLVM, Mesa)"),
             ("libgallium", "software GL (LLVM, Mesa)"), ("libGL", "software GL (LLVM, Mesa)"),
             ("libEGL", "software GL (LLVM, Mesa)"), ("libglapi", "software GL (LLVM, Mesa)"),
             ("libgbm", "software GL (LLVM, Mesa)"),
             ("libfontconfig", "fonts"), ("libfreetype", "fonts"), ("libharfbuzz", "fonts"), ("libpango", "fonts"),
             ("ld-linux", "dynamic loader"), ("[kernel", "kernel"),
             ("libglib", "GLib, GTK"), ("libgobject", "GLib, GTK"), ("libgio", "GLib, GTK"), ("libgtk", "GLib, GTK"),
             ("libgdk", "GLib, GTK"), ("libc.so", "C and C++ libraries"), ("libstdc++", "C and C++ libraries"),
             ("libm.so", "C and C++ libraries")]


def stop(process):
    tree = descendants(process.pid)
    for pid in reversed(tree[1:]):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    for pid in tree[1:]:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


# ---- perf ------------------------------------------------------------------------------------

def classify(name, table, default):
    return next((label for prefix, label in table if name.startswith(prefix) or prefix in name), default)


def perf_samples(data):
    """(time, process name, is main thread, thread name, library) for each sample."""
    out = subprocess.run(["perf", "script", "-i", data, "--show-task-events", "-F", "comm,pid,tid,time,ip,dso"],
                         capture_output=True, text=True, check=True).stdout
    names, samples = {}, []
    line_format = re.compile(r"\s*(.+?)\s+(\d+)/(\d+)\s+([\d.]+):\s+(.*)$")
    for line in out.splitlines():
        match = line_format.match(line)
        if not match:
            continue
        comm, pid, tid, when, rest = match.groups()
        if "PERF_RECORD_COMM exec:" in rest:
            names[pid] = rest.split("exec:", 1)[1].strip().rsplit(":", 1)[0]
            continue
        if rest.startswith("PERF_RECORD"):
            continue
        library = rest.split("(", 1)[1].rstrip(")") if "(" in rest else "[unknown]"
        samples.append((float(when), pid, tid, comm, os.path.basename(library) or library))
    return [(when, names.get(pid, "?"), pid == tid, re.sub(r"-?\d+$", "", comm), library)
            for when, pid, tid, comm, library in samples]


SHOWN = "main thread up to the window shown"


def profile_once(command, title, display, frequency):
    home = tempfile.mkdtemp(prefix="talvoy-profile-")
    data = os.path.join(home, "perf.data")
    started = time.monotonic()
    process = subprocess.Popen(["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-F", str(frequency), "-e",
                                "cpu-clock", "-o", data, "--", command], env=environment(home),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shown, painted = wait_for_paint(display, title, process, started)
    finally:
        stop(process)
    try:
        sample_ms = 1000 / frequency
        sums = collections.Counter()
        for when, name, main, thread, library in perf_samples(data):
            if when > painted:
                continue
            role = "program" if name not in PROCESSES and name != "?" and name != "perf-exec" else PROCESSES.get(name)
            if role is None:
                continue
            sums[(role, "", "")] += sample_ms
            thread_class = "main thread" if main else classify(thread, THREADS, "other threads")
            sums[(role, thread_class, "")] += sample_ms
            if role == "web process" and main:
                sums[(role, thread_class, classify(library, LIBRARIES, "other libraries"))] += sample_ms
            if role == "program" and main and when <= shown:
                sums[(role, SHOWN, "")] += sample_ms
                sums[(role, SHOWN, classify(library, LIBRARIES, "other libraries"))] += sample_ms
        return {"shown": (shown - started) * 1000, "painted": (painted - started) * 1000, "cpu": sums}
    finally:
        shutil.rmtree(home, ignore_errors=True)


def perf_table(results):
    keys = sorted({k for runs in results.values() for r in runs for k in r["cpu"]},
                  key=lambda k: (["program", "web process", "network process"].index(k[0]), k[1] != "", k[1] == SHOWN,
                                 k[1], k[2] != "", k[2]))

    def median(program, key):
        return statistics.median(r["cpu"].get(key, 0) for r in results[program])

    lines = ["| CPU time up to the first paint (ms) | talvoy | bare |", "|---|---|---|",
             f"| window shown (ms after start) | {statistics.median(r['shown'] for r in results['talvoy']):.0f} "
             f"| {statistics.median(r['shown'] for r in results['bare']):.0f} |",
             f"| first paint (ms after start) | {statistics.median(r['painted'] for r in results['talvoy']):.0f} "
             f"| {statistics.median(r['painted'] for r in results['bare']):.0f} |"]
    for key in keys:
        role, thread, library = key
        name = f"**{role}**" if not thread else (f"{role}: {thread}" if not library else f"… {library}")
        talvoy, bare = median("talvoy", key), median("bare", key)
        if max(talvoy, bare) < 5 and library:
            continue
        lines.append(f"| {name} | {talvoy:.0f} | {bare:.0f} |")
    return "\n".join(lines)


# ---- The inspector's timeline ------------------------------------------------------------------

class Socket:
    """A minimal WebSocket client (text frames) for the inspector's loopback server."""

    def __init__(self, port, path):
        self.connection = socket.create_connection(("127.0.0.1", port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.connection.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                                 f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                                 "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self.pending = b""
        while b"\r\n\r\n" not in self.pending:
            self.pending += self._chunk()
        head, self.pending = self.pending.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError(f"the inspector refused the connection: {head[:200]!r}")

    def _chunk(self):
        chunk = self.connection.recv(1 << 16)
        if not chunk:
            raise EOFError
        return chunk

    def _read(self, count):
        while len(self.pending) < count:
            self.pending += self._chunk()
        out, self.pending = self.pending[:count], self.pending[count:]
        return out

    def send(self, message):
        data = json.dumps(message).encode()
        size = len(data)
        head = bytes([0x81]) + (bytes([0x80 | size]) if size < 126 else
                                bytes([0x80 | 126]) + struct.pack(">H", size) if size < 65536 else
                                bytes([0x80 | 127]) + struct.pack(">Q", size))
        mask = os.urandom(4)
        self.connection.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack(">H", self._read(2))[0]
            elif size == 127:
                size = struct.unpack(">Q", self._read(8))[0]
            payload, opcode = self._read(size), first & 0x0F
            if opcode == 8:
                raise EOFError
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return json.loads(message)


class Inspector:
    """The page target of a WebKitGTK program started with WEBKIT_INSPECTOR_HTTP_SERVER."""

    def __init__(self, port, deadline):
        while True:
            try:
                listing = urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=1).read().decode()
                found = re.search(r"/socket/\d+/\d+/WebPage", listing)
                if found:
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("the inspector listed no page")
            time.sleep(0.002)
        self.socket = Socket(port, found.group(0))
        self.target = self.socket.receive()["params"]["targetInfo"]["targetId"]
        self.messages, self.counter, self.received = [], 0, {}
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        try:
            while True:
                message = self.socket.receive()
                if message.get("method") == "Target.dispatchMessageFromTarget":
                    message = json.loads(message["params"]["message"])
                self.received.setdefault(message.get("method"), time.monotonic())
                self.messages.append(message)
        except (EOFError, OSError, ValueError):
            pass

    def call(self, method, **params):
        self.counter += 1
        inner = json.dumps({"id": self.counter, "method": method, "params": params})
        self.socket.send({"id": self.counter, "method": "Target.sendMessageToTarget",
                          "params": {"targetId": self.target, "message": inner}})

    def wait_for(self, method, limit_s=10, required=True):
        deadline = time.monotonic() + limit_s
        while time.monotonic() < deadline:
            for message in self.messages:
                if message.get("method") == method:
                    return message
            time.sleep(0.01)
        if not required:
            return {"params": {}}
        raise RuntimeError(f"the inspector sent no {method}")


TIMELINE_GROUPS = {"EvaluateScript": "script: evaluating the scripts",
                   "FunctionCall": "script: callbacks (events, timers, frames, promises)",
                   "RecalculateStyles": "style", "Layout": "layout", "Paint": "painting (recording the layers)",
                   "Composite": "painting (recording the layers)",
                   "RenderingFrame": "other work in the page's turns (parsing, loading, scheduling)"}


def self_times(record, sums, until, in_script=False):
    start, end = record["startTime"], record.get("endTime", record["startTime"])
    if start > until:
        return
    end = min(end, until)
    children = [c for c in record.get("children", []) if c["startTime"] <= until]
    inner = sum(min(c.get("endTime", c["startTime"]), until) - c["startTime"] for c in children)
    kind = record["type"]
    group = TIMELINE_GROUPS.get(kind)
    if group is None:
        group = "script: callbacks (events, timers, frames, promises)" if in_script else None
    if group is not None:
        sums[group] += max(0.0, end - start - inner) * 1000
    for child in children:
        self_times(child, sums, until, in_script or kind in ("EvaluateScript", "FunctionCall"))


def timeline_once(command, display, port):
    home = tempfile.mkdtemp(prefix="talvoy-timeline-")
    started = time.monotonic()
    process = subprocess.Popen([command], env=dict(environment(home), WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{port}"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        inspector = Inspector(port, started + PAINT_LIMIT_S)
        connected = time.monotonic()
        for method in ("Inspector.enable", "Page.enable", "Timeline.enable", "Inspector.initialized"):
            inspector.call(method)
        # The instruments start together, on one stopwatch, as the inspector's own front end does.
        inspector.call("Timeline.setInstruments", instruments=["ScriptProfiler", "Timeline"])
        inspector.call("Timeline.setAutoCaptureEnabled", enabled=True)
        begun = inspector.wait_for("Timeline.recordingStarted")
        offset = inspector.received["Timeline.recordingStarted"] - begun["params"]["startTime"]
        _, painted = wait_for_paint(display, "Talvoy", process, started)
        time.sleep(0.3)
        inspector.call("Timeline.stop")
        inspector.call("ScriptProfiler.stopTracking")
        samples = inspector.wait_for("ScriptProfiler.trackingComplete", limit_s=5, required=False)
    finally:
        stop(process)
        shutil.rmtree(home, ignore_errors=True)
    until = painted - offset
    sums = collections.Counter()
    for message in inspector.messages:
        if message.get("method") == "Timeline.eventRecorded":
            self_times(message["params"]["record"], sums, until)
    by_script = collections.Counter()
    for trace in samples["params"].get("samples", {}).get("stackTraces", []):
        if trace["timestamp"] > until:
            continue
        url = next((f["url"] for f in trace["stackFrames"] if f.get("url")), "")
        by_script[re.sub(r"-[\w-]{8}\.js$", ".js", url.rsplit("/", 1)[-1]) or "(module loading, built-ins)"] += 1
    return {"painted": (painted - started) * 1000, "connected": (connected - started) * 1000,
            "groups": sums, "scripts": by_script}


def timeline_table(result):
    lines = [f"Inspector connected {result['connected']:.0f} ms after the start; first paint at "
             f"{result['painted']:.0f} ms.", "", "| the page's main thread up to the first paint | ms |", "|---|---|"]
    lines += [f"| {group} | {ms:.0f} |" for group, ms in sorted(result["groups"].items(), key=lambda g: -g[1])]
    lines += ["", "| JavaScript sampled, by script (the innermost frame with a script) | samples (≈ 1 ms each) |",
              "|---|---|"]
    lines += [f"| {script} | {count} |" for script, count in result["scripts"].most_common(8)]
    return "\n".join(lines)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("talvoy")
    parser.add_argument("bare")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--frequency", type=int, default=2000)
    parser.add_argument("--timeline", action="store_true")
    parser.add_argument("--json")
    args = parser.parse_args()
    display = Display()
    results = {"talvoy": [], "bare": []}
    for run in range(args.runs):
        for key, command, title in (("talvoy", args.talvoy, "Talvoy"), ("bare", args.bare, "Bare webview")):
            results[key].append(profile_once(command, title, display, args.frequency))
            print(f"run {run + 1} {key}: first paint {results[key][-1]['painted']:.0f} ms", file=sys.stderr)
    if args.runs:
        print(perf_table(results))
    timeline = None
    if args.timeline:
        timeline = timeline_once(args.talvoy, display, free_port())
        print()
        print(timeline_table(timeline))
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"perf": {k: [{"shown": r["shown"], "painted": r["painted"], "cpu": {"/".join(c): v for c, v in r["cpu"].items()}}
                                    for r in runs] for k, runs in results.items()},
                       "timeline": timeline and {"painted": timeline["painted"], "groups": timeline["groups"],
                                                 "scripts": timeline["scripts"]}}, out, indent=1)


if __name__ == "__main__":
    main()

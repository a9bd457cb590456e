"""Start-up time and memory of `talvoy` beside a bare WebKitGTK window (bare_webview).

Runs both programs alternately, five times each, on the display and session bus it is given
(startup_benchmark.sh provides Xvfb and a private bus). For each run:
  - first paint: from just before the process starts until the window's middle row shows the
    page's colours (read back from the X server every few milliseconds);
  - memory: the proportional set size (PSS, /proc/<pid>/smaps_rollup) of the program and every
    process below it (web process, network process, helpers) once it has settled.
Each run starts in a fresh home folder. Prints the results as a Markdown table and, with
--report, replaces the results block of that file.

    startup_benchmark.py <talvoy> <bare_webview> [--runs N] [--report docs/startup-benchmark.md]
"""
import argparse
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import screenshot  # noqa: E402
from x11 import Display  # noqa: E402

PAINT_LIMIT_S = 60
SETTLE_LIMIT_S = 15


def is_painted(row):
    """The page has drawn: a coloured pixel (both pages are purple there), not a grey of the
    window's background or the toolkit."""
    return any(max(pixel) - min(pixel) > 40 for pixel in row)


def middle_row(display, window):
    """The window's middle row; empty while the window is not on screen yet."""
    try:
        width, height = screenshot.window_size(display, window)
        return screenshot.capture(display, window, (0, height // 2, width, 1)).rows[0]
    except RuntimeError:
        return []


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        found.append(current)
        pending.extend(children.get(current, []))
    return found


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                total += next(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except (OSError, StopIteration):
            pass
    return total


def settled_pss(pid):
    """PSS of the tree once three readings a quarter second apart agree within 1 %."""
    readings = []
    deadline = time.monotonic() + SETTLE_LIMIT_S
    while time.monotonic() < deadline:
        tree = descendants(pid)
        readings.append((pss_kib(tree), len(tree)))
        last = [r[0] for r in readings[-3:]]
        if len(last) == 3 and max(last) - min(last) <= 0.01 * max(last):
            break
        time.sleep(0.25)
    return readings[-1]


def find_window(display, title, process, deadline):
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError(f"{title}: the program ended with status {process.returncode}")
        try:
            return display.find_window(title, timeout=0)
        except RuntimeError:
            time.sleep(0.005)
    raise RuntimeError(f"{title}: no window")


def measure(command, title, display):
    home = tempfile.mkdtemp(prefix="talvoy-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", TALVOY_SECRET_STORE="memory", NO_AT_BRIDGE="1",
               GDK_BACKEND="x11")
    started = time.monotonic()
    process = subprocess.Popen([command], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = started + PAINT_LIMIT_S
        window = find_window(display, title, process, deadline)
        shown_ms = None
        while time.monotonic() < deadline:
            row = middle_row(display, window)
            if row and shown_ms is None:
                shown_ms = (time.monotonic() - started) * 1000
            if is_painted(row):
                break
            time.sleep(0.005)
        else:
            raise RuntimeError(f"{title}: the page did not paint")
        painted_ms = (time.monotonic() - started) * 1000
        pss, processes = settled_pss(process.pid)
        return painted_ms, pss, processes, shown_ms
    finally:
        tree = descendants(process.pid)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        for pid in tree[1:]:  # helpers that outlive the program would weigh on the next run
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(home, ignore_errors=True)


def webkit_version():
    try:
        return subprocess.run(["pkg-config", "--modversion", "webkit2gtk-4.1"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def table(results, runs):
    talvoy, bare = results["talvoy"], results["bare"]
    lines = [f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} on {os.cpu_count()} cores, "
             f"Linux {platform.release()}, WebKitGTK {webkit_version()}, Xvfb 1920x1200x24; "
             f"{runs} runs of each program, alternating.", "",
             "| run | talvoy window shown / first paint (ms) | bare window shown / first paint (ms) "
             "| talvoy PSS (MiB) | bare PSS (MiB) |",
             "|---|---|---|---|---|"]
    for i in range(runs):
        lines.append(f"| {i + 1} | {talvoy[i][3]:.0f} / {talvoy[i][0]:.0f} | {bare[i][3]:.0f} / {bare[i][0]:.0f} "
                     f"| {talvoy[i][1] / 1024:.1f} | {bare[i][1] / 1024:.1f} |")
    shown = [statistics.median(r[3] for r in results[k]) for k in ("talvoy", "bare")]
    paint = [statistics.median(r[0] for r in results[k]) for k in ("talvoy", "bare")]
    pss = [statistics.median(r[1] for r in results[k]) for k in ("talvoy", "bare")]
    lines += ["", "| | talvoy (median) | bare (median) | ratio |", "|---|---|---|---|",
              f"| window shown | {shown[0]:.0f} ms | {shown[1]:.0f} ms | {shown[0] / shown[1]:.2f} |",
              f"| first paint | {paint[0]:.0f} ms | {paint[1]:.0f} ms | {paint[0] / paint[1]:.2f} |",
              f"| PSS of the process tree | {pss[0] / 1024:.1f} MiB | {pss[1] / 1024:.1f} MiB "
              f"| {pss[0] / pss[1]:.2f} |",
              "", f"Processes in the tree: talvoy {talvoy[0][2]}, bare {bare[0][2]}."]
    return "\n".join(lines)


def write_report(path, text):
    begin, end = "<!-- results -->", "<!-- /results -->"
    with open(path) as report:
        content = report.read()
    head, rest = content.split(begin, 1)
    tail = rest.split(end, 1)[1]
    with open(path, "w") as report:
        report.write(f"{head}{begin}\n{text}\n{end}{tail}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("talvoy")
    parser.add_argument("bare")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--report")
    args = parser.parse_args()
    display = Display()
    results = {"talvoy": [], "bare": []}
    for run in range(args.runs):
        for key, command, title in (("talvoy", args.talvoy, "Talvoy"), ("bare", args.bare, "Bare webview")):
            results[key].append(measure(command, title, display))
            painted, pss, processes, shown = results[key][-1]
            print(f"run {run + 1} {key}: window shown {shown:.0f} ms, first paint {painted:.0f} ms, "
                  f"PSS {pss / 1024:.1f} MiB in {processes} processes", file=sys.stderr)
    text = table(results, args.runs)
    print(text)
    if args.report:
        write_report(args.report, text)


if __name__ == "__main__":
    main()

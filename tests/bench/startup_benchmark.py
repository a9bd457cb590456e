"""Start-up time and memory of `talvoy` beside a bare WebKitGTK window (bare_webview).

Runs both programs alternately, five times each, on the display and session bus it is given
(startup_benchmark.sh provides Xvfb and a private bus). For each run:
  - first paint: from just before the process starts until the window's middle row shows the
    page's colours (read back from the X server every few milliseconds);
  - memory: the proportional set size (PSS, /proc/<pid>/smaps_rollup) of the program and every
    process below it (web process, network process, helpers) once it has settled.
Each run starts in a fresh home folder. Prints the results as a Markdown table and, with
--report, replaces the results block of that file; with --json, writes the medians there
(tests/bench/run_all.py reads them).

    startup_benchmark.py <talvoy> <bare_webview> [--runs N] [--report docs/startup-benchmark.md] [--json FILE]

With --against-talvoy the second program is another build of talvoy (a before beside an after:
`startup_benchmark.py after/talvoy before/talvoy --against-talvoy`); the table calls the two
"talvoy" and "before".
"""
import argparse
import json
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
from private_folders import private_folders  # noqa: E402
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


def role(pid, program_pid):
    """Which part of the tree a process is: the program, its web or network process, or other."""
    if pid == program_pid:
        return "program"
    try:
        with open(f"/proc/{pid}/comm") as comm:
            name = comm.read().strip()
    except OSError:
        return "other"
    return {"WebKitWebProces": "web process", "WebKitNetworkPr": "network process"}.get(name, "other")


def per_role(program_pid, read):
    """Sums read(pid) over the program's tree by role."""
    sums = {}
    for pid in descendants(program_pid):
        try:
            value = read(pid)
        except (OSError, StopIteration, IndexError, ValueError):
            continue
        key = role(pid, program_pid)
        sums[key] = sums.get(key, 0) + value
    return sums


def pss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        return next(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def settled_pss(pid):
    """PSS by role once three totals a quarter second apart agree within 1 %."""
    readings = []
    deadline = time.monotonic() + SETTLE_LIMIT_S
    while time.monotonic() < deadline:
        readings.append(per_role(pid, pss_kib))
        last = [sum(r.values()) for r in readings[-3:]]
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


def environment(home):
    """A start of its own: a fresh home and data folders, keys in memory, no accessibility bus."""
    return dict(os.environ, **private_folders(home), TALVOY_SECRET_STORE="memory", NO_AT_BRIDGE="1", GDK_BACKEND="x11")


def wait_for_paint(display, title, process, started):
    """The monotonic times of the window shown (its middle row can be read) and of the first
    paint (that row shows colours)."""
    deadline = started + PAINT_LIMIT_S
    window = find_window(display, title, process, deadline)
    shown = None
    while time.monotonic() < deadline:
        row = middle_row(display, window)
        if row and shown is None:
            shown = time.monotonic()
        if is_painted(row):
            return shown, time.monotonic()
        time.sleep(0.005)
    raise RuntimeError(f"{title}: the page did not paint")


def measure(command, title, display):
    home = tempfile.mkdtemp(prefix="talvoy-bench-")
    started = time.monotonic()
    process = subprocess.Popen([command], env=environment(home), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shown, painted = wait_for_paint(display, title, process, started)
        shown_ms, painted_ms = (shown - started) * 1000, (painted - started) * 1000
        cpu = per_role(process.pid, cpu_ms)
        pss = settled_pss(process.pid)
        return {"shown": shown_ms, "painted": painted_ms, "cpu": cpu, "pss": pss, "total": sum(pss.values())}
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


def median_of(runs, key, part=None):
    return statistics.median((r[key].get(part, 0) if part else r[key]) for r in runs)


def table(results, runs, anchor="bare"):
    talvoy, bare = results["talvoy"], results["bare"]
    lines = [f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} on {os.cpu_count()} cores, "
             f"Linux {platform.release()}, WebKitGTK {webkit_version()}, Xvfb 1920x1200x24; "
             f"{runs} runs of each program, alternating.", "",
             f"| run | talvoy window shown / first paint (ms) | {anchor} window shown / first paint (ms) "
             f"| talvoy PSS (MiB) | {anchor} PSS (MiB) |",
             "|---|---|---|---|---|"]
    for i in range(runs):
        t, b = talvoy[i], bare[i]
        lines.append(f"| {i + 1} | {t['shown']:.0f} / {t['painted']:.0f} | {b['shown']:.0f} / {b['painted']:.0f} "
                     f"| {t['total'] / 1024:.1f} | {b['total'] / 1024:.1f} |")
    rows = [("window shown", "shown", 1, "ms"), ("first paint", "painted", 1, "ms"),
            ("PSS of the process tree", "total", 1024, "MiB")]
    lines += ["", f"| medians | talvoy | {anchor} | ratio |", "|---|---|---|---|"]
    for name, key, scale, unit in rows:
        t, b = median_of(talvoy, key) / scale, median_of(bare, key) / scale
        lines.append(f"| {name} | {t:.{0 if unit == 'ms' else 1}f} {unit} | {b:.{0 if unit == 'ms' else 1}f} {unit} "
                     f"| {t / b:.2f} |")
    lines += ["", "Where it goes (medians by process: CPU time used up to the first paint, and PSS once settled):",
              "", f"| process | talvoy CPU (ms) | {anchor} CPU (ms) | talvoy PSS (MiB) | {anchor} PSS (MiB) |",
              "|---|---|---|---|---|"]
    for part in ("program", "web process", "network process", "other"):
        if not any(part in r["pss"] for r in talvoy + bare):
            continue
        lines.append(f"| {part} | {median_of(talvoy, 'cpu', part):.0f} | {median_of(bare, 'cpu', part):.0f} "
                     f"| {median_of(talvoy, 'pss', part) / 1024:.1f} | {median_of(bare, 'pss', part) / 1024:.1f} |")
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
    parser.add_argument("--json")
    parser.add_argument("--against-talvoy", action="store_true")
    args = parser.parse_args()
    anchor_title = "Talvoy" if args.against_talvoy else "Bare webview"
    display = Display()
    results = {"talvoy": [], "bare": []}
    for run in range(args.runs):
        for key, command, title in (("talvoy", args.talvoy, "Talvoy"), ("bare", args.bare, anchor_title)):
            results[key].append(measure(command, title, display))
            r = results[key][-1]
            print(f"run {run + 1} {key}: window shown {r['shown']:.0f} ms, first paint {r['painted']:.0f} ms, "
                  f"PSS {r['total'] / 1024:.1f} MiB", file=sys.stderr)
    text = table(results, args.runs, "before" if args.against_talvoy else "bare")
    print(text)
    if args.report:
        write_report(args.report, text)
    if args.json:
        with open(args.json, "w") as out:
            json.dump({program: {key: median_of(results[program], key) for key in ("shown", "painted", "total")}
                       for program in ("talvoy", "bare")}, out)


if __name__ == "__main__":
    main()

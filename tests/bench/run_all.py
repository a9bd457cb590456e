"""Runs every speed benchmark of the project in one go and prints one table: each figure of
Talvoy beside its anchor (the plain tool or bare program doing the same work in the same run),
their ratio and the goal.

    run_all.py <build-dir> [--markdown FILE]

Ratios: for start-up and memory Talvoy's figure over the anchor's (lower is better); for
everything else Talvoy's speed over the anchor's (higher is better). The long-session rows
(soak_benchmark.sh) set the program beside itself earlier in the same session: memory after 30
visits of the 3D Studio beside after the first, and memory and the time of a cycle after 100
cycles of the sections beside their values early on (lower is better). A benchmark that cannot
run gives its row with the reason instead of figures, and the others still run.
"""
import argparse
import functools
import json
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Row:
    def __init__(self, figure, ours="", anchor="", ratio=None, goal="", note=""):
        self.figure, self.ours, self.anchor, self.ratio, self.goal, self.note = figure, ours, anchor, ratio, goal, note

    def cells(self):
        ratio = f"{self.ratio:.2f}" if self.ratio is not None else "—"
        ours = self.ours or self.note
        return [self.figure, ours, self.anchor or "—", ratio, self.goal or "—", self.verdict()]

    def verdict(self):
        if self.ratio is None or not self.goal:
            return ""
        bound = float(self.goal.split()[-1])
        met = self.ratio <= bound if self.goal.startswith("≤") else self.ratio >= bound
        return "met" if met else "missed"


def run(command, timeout, env=None, cwd=ROOT):
    """Runs a command, its output captured; raises with the end of its errors when it fails."""
    started = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True, timeout=timeout, cwd=cwd,
                          env={**os.environ, **(env or {})})
    if done.returncode != 0:
        raise RuntimeError(f"{os.path.basename(command[0])} failed: {(done.stderr or done.stdout).strip()[-300:]}")
    print(f"  {' '.join(os.path.basename(c) if i == 0 else c for i, c in enumerate(command[:2]))}: "
          f"{time.monotonic() - started:.0f} s", file=sys.stderr)
    return done.stdout


def google_benchmark(program, pattern, timeout=300):
    """The benchmarks of a Google Benchmark program matching `pattern`, by name."""
    if not os.access(program, os.X_OK):
        raise RuntimeError(f"not built: {os.path.relpath(program, ROOT)}")
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        run([program, f"--benchmark_filter={pattern}", "--benchmark_format=console",
             f"--benchmark_out={out.name}", "--benchmark_out_format=json"], timeout)
        found = json.load(open(out.name))["benchmarks"]
    for entry in found:
        if entry.get("error_occurred"):
            raise RuntimeError(f"{entry['name']}: {entry.get('error_message', 'failed')}")
    return {entry["run_name"]: entry for entry in found}


def guarded(figures):
    """Calls a benchmark step; its failure becomes rows that say why."""
    def wrap(step):
        @functools.wraps(step)
        def call(build):
            try:
                return step(build)
            except (RuntimeError, OSError, subprocess.TimeoutExpired, KeyError, ValueError) as error:
                return [Row(name, note=f"not measured: {error}") for name in figures]
        return call
    return wrap


@guarded(["first paint after start", "window shown", "memory, PSS of the process tree"])
def startup(build):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        run([os.path.join(ROOT, "tests/bench/startup_benchmark.sh"), build, "5"], 600, {"TALVOY_BENCH_JSON": out.name})
        medians = json.load(open(out.name))
    t, b = medians["talvoy"], medians["bare"]
    return [
        Row("first paint after start", f"{t['painted']:.0f} ms", f"bare WebKitGTK window: {b['painted']:.0f} ms",
            t["painted"] / b["painted"], "≤ 1.25"),
        Row("window shown", f"{t['shown']:.0f} ms", f"bare WebKitGTK window: {b['shown']:.0f} ms",
            t["shown"] / b["shown"], "≤ 1.15"),
        Row("memory, PSS of the process tree", f"{t['total'] / 1024:.0f} MiB",
            f"bare WebKitGTK window: {b['total'] / 1024:.0f} MiB", t["total"] / b["total"], "≤ 1.20"),
    ]


@guarded(["200 MB .ipa upload to the loopback fake, end to end"])
def upload(build):
    found = google_benchmark(os.path.join(build, "native/build_upload/build_upload_bench"), "BM_AppleUploadBesideCurl")
    entry = found["BM_AppleUploadBesideCurl/iterations:3/real_time"]
    return [Row("200 MB .ipa upload to the loopback fake, end to end", f"{entry['talvoy_s']:.2f} s",
                f"curl, the same 40 parts over one connection: {entry['curl_s']:.2f} s",
                entry["curl_s"] / entry["talvoy_s"], "≥ 0.90")]


@guarded(["WebP of a 4000 × 3000 JPEG", "folder scan of 100,000 files"])
def project(build):
    found = google_benchmark(os.path.join(build, "native/project/project_bench"),
                             "BM_ToWebpBesideCwebp/photo:1|BM_FolderScanBesideFind", 600)
    webp = next(e for name, e in found.items() if name.startswith("BM_ToWebpBesideCwebp/photo:1"))
    scan = next(e for name, e in found.items() if name.startswith("BM_FolderScanBesideFind"))
    return [
        Row("WebP of a 4000 × 3000 JPEG", f"{webp['ours_s']:.2f} s", f"`cwebp -q 92`: {webp['cwebp_s']:.2f} s",
            webp["cwebp_s"] / webp["ours_s"], "≥ 0.95"),
        Row("folder scan of 100,000 files", f"{scan['ours_s'] * 1000:.0f} ms",
            f"`find` with the same pruning, reading the files: {scan['find_s'] * 1000:.0f} ms",
            scan["find_s"] / scan["ours_s"]),
    ]


@guarded(["`file_sha256` of a 256 MiB file"])
def sha256(build):
    found = google_benchmark(os.path.join(build, "native/base/base_bench"), "BM_FileSha256")
    ours = found["BM_FileSha256/real_time"]["bytes_per_second"] / 1e6
    speed = run(["openssl", "speed", "-evp", "sha256", "-bytes", "1048576", "-seconds", "3"], 120)
    theirs = float(re.search(r"^sha256\s+([\d.]+)k\s*$", speed, re.M).group(1)) / 1000
    return [Row("`file_sha256` of a 256 MiB file", f"{ours:.0f} MB/s",
                f"`openssl speed -evp sha256`, 1 MiB blocks in memory: {theirs:.0f} MB/s", ours / theirs)]


@guarded(["composed 1080 × 1920 film, 900 frames"])
def renderer(build):
    out = run([os.path.join(ROOT, "renderer/bench/compose_benchmark.sh"), build], 600, {"TALVOY_BENCH_NO_REPORT": "1"})
    ours, theirs = map(float, re.search(r"composed render: ([\d.]+) frames/s; ffmpeg encoder ceiling: ([\d.]+)", out).groups())
    return [Row("composed 1080 × 1920 film, 900 frames", f"{ours:.1f} frames/s",
                f"ffmpeg's encoder alone on the same frames: {theirs:.1f} frames/s", ours / theirs)]


@guarded(["MCP endpoint: tools/list latency"])
def mcp(build):
    call = os.path.join(build, "tests/tools/talvoy-call")
    if not os.access(call, os.X_OK):
        raise RuntimeError("not built: talvoy-call")
    out = run(["node", os.path.join(ROOT, "tests/mcp/list_latency_bench.mjs")], 300, {"TALVOY_CALL": call})
    found = json.loads(out.strip().splitlines()[-1])
    return [Row("MCP endpoint: tools/list latency (60 tools)", f"{found['talvoy_ms']:.2f} ms",
                f"Node's HTTP server answering the same bytes: {found['node_ms']:.2f} ms",
                found["node_ms"] / found["talvoy_ms"])]


SOAK_ROWS = ["memory after 30 visits of the 3D Studio, the process tree's own PSS in General",
             "section cycling: memory after 100 cycles of every section",
             "section cycling: time of a cycle of every section"]


def soak(build, kind):
    out = run([os.path.join(ROOT, "tests/bench/soak_benchmark.sh"), build, kind], 3600)
    return json.loads(out.strip().splitlines()[-1])


@guarded(SOAK_ROWS[:1])
def studio_visits(build):
    found = soak(build, "visits")
    return [Row(SOAK_ROWS[0], f"{found['last_kib'] / 1024:.0f} MiB",
                f"the same after the first visit: {found['first_kib'] / 1024:.0f} MiB",
                found["last_kib"] / found["first_kib"], "≤ 1.15")]


@guarded(SOAK_ROWS[1:])
def section_cycles(build):
    found = soak(build, "cycles")
    return [
        Row(SOAK_ROWS[1], f"{found['pss_last_kib'] / 1024:.0f} MiB",
            f"the same after cycle 10: {found['pss10_kib'] / 1024:.0f} MiB",
            found["pss_last_kib"] / found["pss10_kib"], "≤ 1.05"),
        Row(SOAK_ROWS[2], f"{found['late_ms']:.0f} ms (median of the last 10, {found['sections']} sections)",
            f"median of cycles 6 to 15: {found['early_ms']:.0f} ms", found["late_ms"] / found["early_ms"], "≤ 1.10"),
    ]


DESIGNER_ROWS = ["designer: open a design of five screens and export its files, in Chromium",
                 "designer: drag frame rate in Chromium"]


@guarded(DESIGNER_ROWS)
def designer(_build):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        run(["npx", "vitest", "run", "--project", "bench", "tests/designer.bench.browser.ts"], 600,
            {"TALVOY_BENCH": "1", "TALVOY_BENCH_JSON": out.name}, cwd=os.path.join(ROOT, "web"))
        found = json.load(open(out.name))
    ours, bare = found["designer"], found["bare"]
    return [
        Row(DESIGNER_ROWS[0], f"{ours['open_and_export_ms']:.0f} ms (medians: open {ours['open_ms']:.0f}, export {ours['export_ms']:.0f})",
            f"bare canvas page drawing and encoding the same: {bare['open_and_export_ms']:.0f} ms",
            bare["open_and_export_ms"] / ours["open_and_export_ms"], "≥ 0.60"),
        Row(DESIGNER_ROWS[1], f"{ours['drag_fps']:.1f} frames/s",
            f"bare canvas drag loop redrawing the same view: {bare['drag_fps']:.1f} frames/s",
            ours["drag_fps"] / bare["drag_fps"]),
    ]


def markdown(rows):
    lines = ["| figure | Talvoy | anchor | ratio | goal | |", "|---|---|---|---|---|---|"]
    lines += ["| " + " | ".join(row.cells()) + " |" for row in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--markdown", help="also write the table to this file")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    started, load = time.monotonic(), os.getloadavg()[0]
    rows = []
    for step in (startup, upload, project, sha256, renderer, mcp, designer, studio_visits, section_cycles):
        print(f"{step.__name__} …", file=sys.stderr)
        rows += step(build)
    table = markdown(rows)
    header = (f"Run of {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} on {os.cpu_count()} cores, "
              f"load average before {load:.1f} and after {os.getloadavg()[0]:.1f}, {time.monotonic() - started:.0f} s in all.")
    print(header + "\n\n" + table)
    if args.markdown:
        with open(args.markdown, "w") as out:
            out.write(header + "\n\n" + table + "\n")


if __name__ == "__main__":
    main()

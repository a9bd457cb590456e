"""What the page holds at rest: the PSS and the RSS of `talvoy` and of the bare WebKitGTK
window by process and by kind of memory, and the page's JavaScript heap.

Both programs are started alternately (startup_profile.sh's display and bus) and left until their
PSS has settled, as startup_benchmark.py does; then each process's /proc/<pid>/smaps is summed
by kind: the process's own allocations (heap and anonymous memory, where the JavaScript heap, the
DOM, styles and malloc live), memory shared with another process (shared memory, painted tiles
handed to the compositor), and the files mapped by library (WebKit, JavaScriptCore, software
OpenGL, ICU, GLib and GTK, fonts, the program itself, the rest). With --inspector, talvoy is
started once more with WebKit's remote inspector and, at rest, after a garbage collection, the
inspector's memory instrument gives the page's own JavaScript heap.

    memory_profile.py <talvoy> <bare_webview> [--runs N] [--inspector] [--anchor-title TITLE]
                      [--chunks NAME...] [--assets DIR]

--chunks: for each named script of the web build (ThreeStudioPage, EditorWorkspace, ...), a
fresh start of talvoy with the inspector, at rest, imports it as opening its view would and
gives what the JavaScript heap and the web process's own allocations grew by.

--anchor-title Talvoy compares two builds of talvoy (the second one named "before").
A benchmark tool, never a test.
"""
import argparse
import collections
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from startup_benchmark import descendants, environment, role, settled_pss, wait_for_paint  # noqa: E402
from startup_profile import Inspector, free_port, stop  # noqa: E402
from x11 import Display  # noqa: E402

FILES = [("libwebkit2gtk", "WebKit"), ("libjavascriptcoregtk", "JavaScriptCore"),
         ("libLLVM", "software OpenGL (Mesa, LLVM)"), ("swrast_dri", "software OpenGL (Mesa, LLVM)"),
         ("libgallium", "software OpenGL (Mesa, LLVM)"), ("libGL", "software OpenGL (Mesa, LLVM)"),
         ("libEGL", "software OpenGL (Mesa, LLVM)"), ("libicu", "ICU"),
         ("libgtk", "GLib, GTK"), ("libgdk", "GLib, GTK"), ("libglib", "GLib, GTK"), ("libgio", "GLib, GTK"),
         ("libgobject", "GLib, GTK"), ("/fonts/", "fonts"), (".ttf", "fonts"), (".otf", "fonts"),
         ("fontconfig", "fonts"), ("libstdc++", "C and C++ libraries"), ("libc.so", "C and C++ libraries")]


def kind_of(name, program):
    """The kind of one mapping, by the name smaps gives it."""
    if name in ("", "[heap]") or name.startswith("[anon") or name.startswith("[stack"):
        return "own allocations (heap, anonymous)"
    if name.startswith("/memfd:") or name.startswith("/dev/shm") or name.startswith("/SYSV") or "(deleted)" in name:
        return "shared with another process (memfd, shm)"
    if name.startswith("["):
        return "kernel ([vdso], [vvar])"
    if os.path.realpath(name) == program:
        return "files: the program itself"
    return "files: " + next((label for part, label in FILES if part in name), "other libraries and files")


def smaps_pss(pid, program):
    """PSS and RSS in KiB by kind of mapping: {(measure, kind): KiB}. PSS shares each page among
    every process that maps it on the whole machine, so it moves with whatever else runs there (other
    WebKit processes share the libraries' pages); RSS counts what this process has resident,
    whatever else runs."""
    sums, name = collections.Counter(), ""
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if not fields:
                continue
            if "-" in fields[0] and not fields[0].endswith(":"):
                name = " ".join(fields[5:]) if len(fields) > 5 else ""
            elif fields[0] == "Pss:":
                sums[("pss", kind_of(name, program))] += int(fields[1])
            elif fields[0] == "Rss:":
                sums[("rss", kind_of(name, program))] += int(fields[1])
    return sums


def at_rest(command, title, display):
    """PSS and RSS (KiB) by (measure, process, kind) once the tree has settled."""
    home = tempfile.mkdtemp(prefix="talvoy-memory-")
    started = time.monotonic()
    process = subprocess.Popen([command], env=environment(home), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wait_for_paint(display, title, process, started)
        settled_pss(process.pid)
        program = os.path.realpath(command)
        sums = collections.Counter()
        for pid in descendants(process.pid):
            try:
                for (measure, kind), kib in smaps_pss(pid, program).items():
                    sums[(measure, role(pid, process.pid), kind)] += kib
            except OSError:
                continue
        return sums
    finally:
        stop(process)
        shutil.rmtree(home, ignore_errors=True)


def web_process(root):
    return next((pid for pid in descendants(root) if role(pid, root) == "web process"), None)


def own_allocations_kib(pid):
    return sum(kib for (measure, kind), kib in smaps_pss(pid, "").items()
               if measure == "rss" and kind.startswith("own allocations"))


class InspectedTalvoy:
    """talvoy started with WebKit's remote inspector, at rest."""

    def __init__(self, command, display):
        port = free_port()
        self.home = tempfile.mkdtemp(prefix="talvoy-heap-")
        started = time.monotonic()
        self.process = subprocess.Popen([command], env=dict(environment(self.home),
                                                            WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{port}"),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.inspector = Inspector(port, started + 60)
            wait_for_paint(display, "Talvoy", self.process, started)
            settled_pss(self.process.pid)
            for method in ("Inspector.enable", "Heap.enable", "Memory.enable", "Runtime.enable"):
                self.inspector.call(method)
        except BaseException:
            self.close()
            raise

    def categories(self):
        """The page's memory categories (bytes) from the inspector's memory instrument, after a
        garbage collection."""
        self.inspector.call("Heap.gc")
        time.sleep(0.5)
        self.inspector.messages.clear()
        self.inspector.call("Memory.startTracking")
        update = self.inspector.wait_for("Memory.trackingUpdate")
        self.inspector.call("Memory.stopTracking")
        return {c["type"]: c["size"] for c in update["params"]["event"]["categories"]}

    def load(self, script):
        """Imports one script of the page's build, as opening its view would, and waits for it."""
        self.inspector.call("Runtime.evaluate", expression=f"import('./assets/{script}').then(() => 0)")
        time.sleep(2)

    def close(self):
        stop(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


def javascript_heap(command, display):
    talvoy = InspectedTalvoy(command, display)
    try:
        return talvoy.categories()
    finally:
        talvoy.close()


def chunk_costs(command, display, assets, prefixes):
    """What loading each named script (with the scripts it imports) adds to the page at rest: the
    JavaScript heap and the web process's own allocations, each in a fresh start."""
    rows = []
    for prefix in prefixes:
        script = next((name for name in sorted(os.listdir(assets)) if name.startswith(prefix + "-")
                       and name.endswith(".js")), None)
        if script is None:
            raise RuntimeError(f"no script {prefix}-*.js in {assets}")
        talvoy = InspectedTalvoy(command, display)
        try:
            web = web_process(talvoy.process.pid)
            heap, own = talvoy.categories()["javascript"], own_allocations_kib(web)
            talvoy.load(script)
            rows.append((prefix, os.path.getsize(os.path.join(assets, script)),
                         talvoy.categories()["javascript"] - heap, (own_allocations_kib(web) - own) * 1024))
        finally:
            talvoy.close()
    return rows


def table(results, anchor):
    kinds = sorted({k[1:] for runs in results.values() for r in runs for k in r},
                   key=lambda k: (["program", "web process", "network process", "other"].index(k[0]), k[1]))

    def median(program, measure, match):
        return statistics.median(sum(v for k, v in r.items() if k[0] == measure and match(k)) for r in results[program]) / 1024

    lines = [f"| at rest (MiB) | talvoy PSS | {anchor} PSS | talvoy RSS | {anchor} RSS |", "|---|---|---|---|---|"]
    for process in ("program", "web process", "network process", "other"):
        rows = [k for k in kinds if k[0] == process]
        if not rows:
            continue
        cells = [median(p, m, lambda k: k[1] == process) for m in ("pss", "rss") for p in ("talvoy", "anchor")]
        lines.append(f"| **{process}** | " + " | ".join(f"**{c:.1f}**" for c in cells) + " |")
        for kind in rows:
            cells = [median(p, m, lambda k: k[1:] == kind) for m in ("pss", "rss") for p in ("talvoy", "anchor")]
            if max(cells) >= 0.5:
                lines.append(f"| … {kind[1]} | " + " | ".join(f"{c:.1f}" for c in cells) + " |")
    cells = [median(p, m, lambda k: True) for m in ("pss", "rss") for p in ("talvoy", "anchor")]
    lines.append("| **the process tree** | " + " | ".join(f"**{c:.1f}**" for c in cells) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("talvoy")
    parser.add_argument("bare")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--inspector", action="store_true")
    parser.add_argument("--anchor-title", default="Bare webview")
    parser.add_argument("--chunks", nargs="*", default=[],
                        help="scripts of the web build (the name before the hash) whose cost to load is measured")
    parser.add_argument("--assets", help="the web build's assets folder (default: beside the build's talvoy)")
    args = parser.parse_args()
    display = Display()
    results = {"talvoy": [], "anchor": []}
    for run in range(args.runs):
        for key, command, title in (("talvoy", args.talvoy, "Talvoy"), ("anchor", args.bare, args.anchor_title)):
            results[key].append(at_rest(command, title, display))
            pss = sum(v for k, v in results[key][-1].items() if k[0] == "pss")
            print(f"run {run + 1} {key}: PSS {pss / 1024:.1f} MiB", file=sys.stderr)
    if args.runs:
        print(table(results, "before" if args.anchor_title == "Talvoy" else "bare"))
    if args.inspector:
        categories = javascript_heap(args.talvoy, display)
        print("\n| the page's memory at rest, by the inspector (MiB) | talvoy |\n|---|---|")
        for name, size in categories.items():
            print(f"| {name} | {size / 1048576:.1f} |")
    if args.chunks:
        assets = args.assets or os.path.join(os.path.dirname(os.path.realpath(args.talvoy)), "..", "assets",
                                             "web-dist", "assets")
        print("\n| script loaded at rest (with what it imports) | its file (KB) | JavaScript heap (MiB) "
              "| web process's own allocations (MiB) |\n|---|---|---|---|")
        for name, size, heap, own in chunk_costs(args.talvoy, display, assets, args.chunks):
            print(f"| {name} | {size / 1000:.0f} | {heap / 1048576:+.1f} | {own / 1048576:+.1f} |")


if __name__ == "__main__":
    main()

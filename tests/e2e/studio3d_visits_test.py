"""End to end through the real program: the 3D Studio visited 30 times (open a scene, render it,
leave for another section). Each visit gives its graphics context back: at no time are two WebGL
contexts live. The memory of the program's process tree (the PSS of what the program, its web and
network processes allocated themselves), settled in General, comes back after each visit: after
the last it is at most 30 % above the same after the first. No visit logs a warning, an error or
a failed load.

The first visits fill caches of the engine and the graphics driver that a release does not empty
(about a tenth of the tree, more in some runs than in others), and each reading moves by 3 to 4 %
from run to run; a visit that kept 4 MB or more would take the tree past the rule. The goal for
the memory after the visits beside a first visit's (at most 15 % above) is a benchmark's:
tests/bench/run_all.sh, docs/benchmarks.md.

The renders go to talvoy-fakes' object storage through the page proxy, as they go to storage in
production: without one, the in-memory backend keeps each upload in the page for as long as it
lives, and thirty renders' files would count against the rule.

    studio3d_visits_test.py <path of talvoy> <path of talvoy-fakes>
"""
import json
import os
import subprocess
import sys
import time

from webdriver import Session, cleanup, open_project, private_home, program_pids, sign_in_automation_user
from checks import check, summary
from page_proxy import OBJECT_STORAGE_HOST, PageProxy

VISITS = 30
LIMIT_AFTER_FIRST = 1.30
# Memory has settled once no reading fell by more than 1 % for SETTLE_STILL_SECONDS, and at least
# SETTLE_FLOOR_SECONDS after leaving (the page rests 3 s before it asks for its memory's release).
SETTLE_FLOOR_SECONDS = 8
SETTLE_STILL_SECONDS = 12
SETTLE_LIMIT_SECONDS = 240
PROJECTS = [
    {"_id": "p-orbit", "name": "Orbit Notes", "updatedAt": 1766000000000, "status": "draft",
     "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]},
]

# Counts the page's WebGL contexts (a context is live until it is lost or collected) and keeps
# the peak, and records console warnings and errors and every load that fails.
PROBE = """
    if (window.__probe) return true;
    const probe = window.__probe = { contexts: [], peak: 0, problems: [] };
    const seen = new WeakSet();
    probe.live = () => probe.contexts.filter((r) => { const gl = r.deref(); return gl && !gl.isContextLost(); }).length;
    for (const type of [HTMLCanvasElement, window.OffscreenCanvas].filter(Boolean)) {
      const getContext = type.prototype.getContext;
      type.prototype.getContext = function (kind, ...rest) {
        const context = getContext.call(this, kind, ...rest);
        if (context && /webgl/.test(kind) && !seen.has(context)) {
          seen.add(context);
          probe.contexts.push(new WeakRef(context));
          probe.peak = Math.max(probe.peak, probe.live());
        }
        return context;
      };
    }
    for (const level of ["warn", "error"]) {
      const write = console[level].bind(console);
      console[level] = (...args) => {
        probe.problems.push(level + ": " + args.map(String).join(" ").slice(0, 300));
        write(...args);
      };
    }
    const src = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, "src");
    Object.defineProperty(HTMLImageElement.prototype, "src", { ...src, set(value) {
      this.addEventListener("error", () => probe.problems.push("image failed: " + String(value).slice(0, 120)), { once: true });
      src.set.call(this, value);
    } });
    const fetchOriginal = window.fetch.bind(window);
    window.fetch = (input, ...rest) => fetchOriginal(input, ...rest).catch((e) => {
      probe.problems.push("fetch failed: " + String(input.url ?? input).slice(0, 120) + " " + e);
      throw e;
    });
    const open = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (method, url, ...rest) {
      this.addEventListener("error", () => probe.problems.push("request failed: " + String(url).slice(0, 120)));
      return open.call(this, method, url, ...rest);
    };
    window.addEventListener("error", (e) => {
      if (e.target !== window) probe.problems.push("load failed: " + (e.target.src || e.target.href || e.target.tagName));
    }, true);
    return true;
"""


class RenderStorage:
    """talvoy-fakes' object storage, reached by the page through the page proxy; sets the
    program's environment for both."""

    ADDRESS = f"https://{OBJECT_STORAGE_HOST}/talvoy-visits"

    def __init__(self, program, env):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready = json.loads(self.process.stdout.readline())
        self.proxy = PageProxy(ready["connect_to"])
        env["TALVOY_TEST_CONNECT_TO"] = ",".join(ready["connect_to"])
        env["TALVOY_TEST_CA_FILE"] = ready["ca_file"]
        env["TALVOY_TEST_PAGE_PROXY"] = self.proxy.address

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.proxy.close()


def click(session, text, scope="button"):
    return session.wait_for(f"""
        const b = [...document.querySelectorAll({json.dumps(scope)})].find(b => b.textContent.trim() === {json.dumps(text)} && !b.disabled);
        if (b) b.click();
        return Boolean(b);
    """)


def web_processes(home):
    """The WebKitWebProcess processes of the program started with this HOME."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.basename(os.path.realpath(f"/proc/{pid}/exe")) != "WebKitWebProcess":
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"HOME={home}".encode() in f.read().split(b"\0"):
                    found.append(pid)
        except OSError:
            continue
    return found


def tree_pids(binary, home):
    """The program started with this HOME and every process below it (web process, network
    process, helpers)."""
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                children.setdefault(int(stat.read().rsplit(")", 1)[1].split()[1]), []).append(int(pid))
        except (OSError, IndexError, ValueError):
            continue
    found, pending = [], program_pids(binary, home)
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def pss_kib(pids, kinds=("Pss_Anon", "Pss_Shmem")):
    """The processes' proportional set size in KiB, by default of what they allocated themselves
    (anonymous and shared memory). The share of a mapped library file moves with every other
    process that maps it, so on a machine running other WebKit programs the whole PSS moves by
    tens of MiB between two readings with no change in the program; pass ("Pss",) for it all."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.split(":")[0] in kinds)
        except (OSError, ValueError):
            continue
    return total


def tree_pss_kib(binary, home, readings=5, kinds=("Pss_Anon", "Pss_Shmem")):
    """The proportional set size of the program's process tree (of `kinds`, see pss_kib), in KiB;
    the smallest of a few readings a moment apart, so a collection under way does not count."""
    values = []
    for _ in range(readings):
        values.append(pss_kib(tree_pids(binary, home), kinds))
        time.sleep(0.5)
    return min(values)


def settled_pss_kib(binary, home):
    """The tree's memory once it has stopped falling: after leaving, the page rests, asks for its
    memory to be released, and the engine collects its garbage and gives freed pages back, which
    takes seconds on a quiet machine and longer on a loaded one."""
    start = time.monotonic()
    lowest = tree_pss_kib(binary, home, readings=3)
    fell = time.monotonic()
    while True:
        now = time.monotonic()
        still = now - start >= SETTLE_FLOOR_SECONDS and now - fell >= SETTLE_STILL_SECONDS
        if still or now - start >= SETTLE_LIMIT_SECONDS:
            return lowest
        value = tree_pss_kib(binary, home, readings=3)
        if value < 0.99 * lowest:
            fell = time.monotonic()
        lowest = min(lowest, value)


def visit(session, home, first):
    """Opens the 3D Studio and its scene (a new one the first time), renders it and leaves;
    answers what failed, or None."""
    pages = web_processes(home)
    if not click(session, "3D Studio", 'nav[aria-label="Project sections"] button'):
        return "the 3D Studio tab did not open"
    if first:
        if not click(session, "New scene") or not click(session, "Studio iPhone", "[role=dialog] button"):
            return "no new scene"
    else:
        opened = session.wait_for("""
            if (document.querySelector('input[aria-label="Scene name"]')) return "open";
            const card = [...document.querySelectorAll(".studio3d-card-open")].find(c => c.textContent.includes("Studio iPhone"));
            if (card) card.click();
            return card ? "clicked" : null;
        """)
        if not opened:
            return "the scene did not open from the library"
    if not session.wait_for("return document.querySelector('input[aria-label=\"Scene name\"]')?.value === 'Studio iPhone';"):
        return "the editor did not open"
    # Render is offered while the scene loads; before its viewport is there it answers "not ready".
    if not session.wait_for("return !document.querySelector('.studio3d-veil') && Boolean(document.querySelector('.studio3d-canvas canvas'));",
                            seconds=120):
        return "the scene did not finish loading"
    if not click(session, "Render"):
        return "Render was not offered"
    rendered = session.wait_for("""
        const img = document.querySelector('img[alt="Finished 3D render"]');
        if (img && img.complete) return "done";
        return document.querySelector("[role=alert]")?.textContent ?? null;
    """, seconds=240)
    if rendered != "done":
        # A page whose web process ended answers nothing more: the failure says so.
        if web_processes(home) != pages:
            return f"the page's web process {pages} ended during the render (now {web_processes(home)})"
        return f"the render did not finish: {rendered}"
    if not click(session, "General", 'nav[aria-label="Project sections"] button'):
        return "General did not open"
    if not session.wait_for("return !document.querySelector('.studio3d-canvas canvas, input[aria-label=\"Scene name\"]');"):
        return "the studio stayed on the page"
    return None


def main():
    binary, fakes_program = sys.argv[1:3]
    home, env = private_home()
    storage = RenderStorage(fakes_program, env)
    session = Session(binary, env, accept_insecure_certs=True)
    try:
        check("the test user is signed in",
              sign_in_automation_user(session, {"projects": PROJECTS, "objectStorage": RenderStorage.ADDRESS}))

        check("the seeded project opens", open_project(session, "Orbit Notes"))
        session.run(PROBE)
        after_first = None
        failed = None
        # The update check's warning comes from the test's refusing update server, not the studio.
        session.run("window.__probe.problems.length = 0;")
        for n in range(VISITS):
            failed = visit(session, home, first=n == 0)
            if failed:
                failed = f"visit {n + 1}: {failed}"
                break
            if n == 0:
                after_first = settled_pss_kib(binary, home)
            print(f"note: visit {n + 1}: process tree's own PSS {tree_pss_kib(binary, home, 1)} KiB "
                  f"(all of it {tree_pss_kib(binary, home, 1, ('Pss',))} KiB), web process {pss_kib(web_processes(home))} KiB")
        check(f"the studio is visited {VISITS} times", failed is None, failed)
        after_last = settled_pss_kib(binary, home)
        probe = session.run("return { peak: window.__probe.peak, live: window.__probe.live(), "
                            "made: window.__probe.contexts.length, problems: window.__probe.problems };")
        print(f"note: WebGL contexts made {probe['made']}, peak live {probe['peak']}, live now {probe['live']}; "
              f"process tree's own PSS in General after the first visit {after_first} KiB, after the last {after_last} KiB")
        check("no more than one WebGL context is live at any time", probe["peak"] <= 1, probe)
        check("no WebGL context is live after leaving", probe["live"] == 0, probe)
        # Less memory after the last visit than after the first is no fault (collection timing).
        check("the process tree's memory in General after the last visit is at most 30 % above the first",
              bool(after_first) and bool(after_last) and after_last <= LIMIT_AFTER_FIRST * after_first,
              f"{after_first} KiB, then {after_last} KiB")
        problems = [p for p in probe["problems"] if not p.startswith("warn: Update check failed")]
        check("no visit logs a warning, an error or a failed load", problems == [], problems[:10])
    finally:
        session.close()
        storage.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

"""Memory and speed of the real window over a long session, driven through WebKitWebDriver on the
display and session bus it is given (soak_benchmark.sh provides Xvfb and a private bus). Each run
starts in a fresh home folder with one seeded project. Two soaks:

  - visits: the 3D Studio visited N times (open the scene, render it once at its store size, go
    to General), as tests/e2e/studio3d_visits_test.py does. The figure is the process tree's own
    PSS (what the program, its web and network processes allocated: anonymous and shared memory;
    a mapped library's share moves with every other WebKit program on the machine) once settled
    in General after the last visit, beside the same after the first visit.
  - cycles: every section of the project opened in turn, N times. The figures are the tree's
    settled own PSS after the last cycle beside after cycle 10, and the median time of a cycle
    over the last ten cycles beside cycles 6 to 15.

Prints one JSON object (tests/bench/run_all.py reads it) and a line a cycle or visit on stderr.

    soak_benchmark.py <talvoy> <talvoy-fakes> visits|cycles [--count N]

The renders go to talvoy-fakes' object storage, as in the visits test.

A benchmark tool, never a test.
"""
import argparse
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from webdriver import Session, cleanup, open_project, private_home, sign_in_automation_user  # noqa: E402
import studio3d_visits_test  # noqa: E402

PROJECTS = studio3d_visits_test.PROJECTS
SECTION_TABS = 'nav[aria-label="Project sections"] button'

# Opens one section by its tab and answers its label once its page has drawn: the tab is
# current, no loading veil or text is left and two frames have gone by; null when it did not.
OPEN_SECTION = """
    const tab = document.querySelectorAll(%s)[arguments[0]];
    if (!tab) return null;
    tab.click();
    const content = () => document.querySelector(".fr-project-content");
    const ready = () => tab.getAttribute("aria-current") === "page" && content() &&
        !content().querySelector("[data-readiness-veil], [aria-busy=true]") && !content().textContent.includes("Loading…");
    for (const until = Date.now() + 30000; !ready(); await new Promise((r) => setTimeout(r, 10)))
        if (Date.now() > until) return null;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return tab.textContent.trim();
""" % json.dumps(SECTION_TABS)


tree_pss_kib = studio3d_visits_test.tree_pss_kib
settled = studio3d_visits_test.settled_pss_kib


def open_section(session, index):
    return session.run(OPEN_SECTION, index)


def visits(session, binary, home, count):
    session.run(studio3d_visits_test.PROBE)
    first = None
    for n in range(count):
        failed = studio3d_visits_test.visit(session, home, first=n == 0)
        if failed:
            raise RuntimeError(f"visit {n + 1}: {failed}")
        if n == 0:
            first = settled(binary, home)
        print(f"visit {n + 1}: tree PSS {tree_pss_kib(binary, home, 1) / 1024:.0f} MiB", file=sys.stderr)
    last = settled(binary, home)
    return {"visits": count, "first_kib": first, "last_kib": last}


def cycles(session, binary, home, count):
    tabs = session.run(f"return document.querySelectorAll({json.dumps(SECTION_TABS)}).length;")
    times, pss = [], {}
    for n in range(1, count + 1):
        started = time.monotonic()
        for index in range(tabs):
            if open_section(session, index) is None:
                raise RuntimeError(f"cycle {n}: section {index + 1} did not open")
        times.append((time.monotonic() - started) * 1000)
        if n in (10, count):
            pss[n] = settled(binary, home)
        print(f"cycle {n}: {times[-1]:.0f} ms, tree PSS {tree_pss_kib(binary, home, 1) / 1024:.0f} MiB", file=sys.stderr)
    return {"cycles": count, "sections": tabs, "pss10_kib": pss[10], "pss_last_kib": pss[count],
            "early_ms": statistics.median(times[5:15]), "late_ms": statistics.median(times[-10:])}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("talvoy")
    parser.add_argument("fakes")
    parser.add_argument("soak", choices=["visits", "cycles"])
    parser.add_argument("--count", type=int)
    args = parser.parse_args()
    count = args.count or (30 if args.soak == "visits" else 100)
    if args.soak == "cycles" and count < 15:
        parser.error("cycles needs at least 15")
    binary = os.path.realpath(args.talvoy)
    home, env = private_home()
    storage = studio3d_visits_test.RenderStorage(args.fakes, env)
    session = Session(binary, env, accept_insecure_certs=True)
    try:
        seed = {"projects": PROJECTS, "objectStorage": storage.ADDRESS}
        if not sign_in_automation_user(session, seed) or not open_project(session, PROJECTS[0]["name"]):
            raise RuntimeError("the seeded project did not open")
        soak = visits if args.soak == "visits" else cycles
        result = soak(session, binary, home, count)
    finally:
        session.close()
        storage.close()
        cleanup(home)
    result["load_average"] = os.getloadavg()[0]
    print(json.dumps(result))


if __name__ == "__main__":
    main()

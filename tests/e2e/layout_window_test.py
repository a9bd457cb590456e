"""End to end through the real window at 1280 x 800, where the window's own text rendering, not a
test browser's, decides what fits: every project section's bar shows all its sections (none cut,
none under a scroll cue, the bar no wider than its place), nothing in the project header is cut,
a short project name is shown whole in every section's header, and the designer's artboard
headers fit their buttons, also at the default 1480 x 960, where their names are whole. The
screenshots, Splash's at the default size among them, are kept in the given folder.

    layout_window_test.py <path of talvoy> <folder for the screenshots>
"""
import json
import os
import sys

import screenshot
from x11 import Display
from webdriver import Session, cleanup, click_text, private_home, sign_in_automation_user, wait_until
from checks import check, summary

# The sections of a fresh project without connections that show little: nothing in them scrolls.
EMPTY_VIEWS = ("Stores", "3D Studio")

# A name long enough that the header's project part takes its full width, and a short one that
# the header shows whole.
PROJECT = {"_id": "p1", "name": "Garden Planner for Busy Families", "updatedAt": 1, "status": "draft", "locales": ["en-US"],
           "primaryLocale": "en-US", "targets": ["iphone-69-portrait", "play-phone"]}
SHORT_PROJECT = {**PROJECT, "_id": "p2", "name": "Habit Garden"}

# What is cut in the section bar and the project header: a label wider than its box, a box past the
# bar's edge, a bar wider than its place or scrolled sideways.
MEASURE_HEADER = """
    const bar = document.querySelector('nav[aria-label="Project sections"]');
    const header = document.querySelector(".fr-project-header");
    if (!bar || !header) return null;
    const cut = [];
    const edge = bar.getBoundingClientRect();
    if (bar.scrollWidth > bar.clientWidth) cut.push(`the bar scrolls (${bar.scrollWidth - bar.clientWidth} px more than it shows)`);
    for (const tab of bar.querySelectorAll("button")) {
        const box = tab.getBoundingClientRect();
        if (box.right > edge.right + 0.5 || box.left < edge.left - 0.5) cut.push(`${tab.innerText.trim()} (past the bar's edge)`);
        if (tab.scrollWidth > tab.clientWidth + 1) cut.push(`${tab.innerText.trim()} (+${tab.scrollWidth - tab.clientWidth} px)`);
    }
    const place = header.getBoundingClientRect();
    if (edge.right > place.right + 0.5) cut.push(`the bar reaches ${edge.right - place.right} px past the header`);
    for (const cue of document.querySelectorAll(".fr-section-cue")) if (cue.getBoundingClientRect().width > 0) cut.push("a scroll cue shows");
    return { cut, tabs: [...bar.querySelectorAll("button")].map(b => b.innerText.trim()) };
"""

# Each artboard header's controls: none cut, none touching the next.
MEASURE_ARTBOARDS = """
    const headers = [...document.querySelectorAll("[data-artboard-header]")];
    if (headers.length === 0) return null;
    const cut = [];
    for (const header of headers) {
        const items = [...header.querySelectorAll("button, input, span")].filter(el => {
            const box = el.getBoundingClientRect();
            return box.width > 0 && el.children.length === 0 && el.textContent.trim() !== "" && !el.closest(".u-sr-only");
        });
        const frame = header.getBoundingClientRect();
        for (const el of items) {
            const box = el.getBoundingClientRect();
            const name = el.textContent.trim();
            const ellipsis = getComputedStyle(el).textOverflow === "ellipsis" || getComputedStyle(el.parentElement).textOverflow === "ellipsis";
            if (!ellipsis && el.scrollWidth > el.clientWidth + 1) cut.push(`${name} (+${el.scrollWidth - el.clientWidth} px)`);
            if (box.right > frame.right + 0.5) cut.push(`${name} (${Math.round(box.right - frame.right)} px past its header of ${Math.round(frame.width)} px: ${items.map(i => `${i.textContent.trim()} ${Math.round(i.getBoundingClientRect().width)}`).join(", ")})`);
        }
        const buttons = [...header.querySelectorAll("button")].filter(b => b.getBoundingClientRect().width > 0);
        for (let i = 1; i < buttons.length; i++) {
            const a = buttons[i - 1].getBoundingClientRect(), b = buttons[i].getBoundingClientRect();
            if (b.left < a.right + 2 && b.top < a.bottom && a.top < b.bottom) cut.push(`${buttons[i - 1].innerText.trim()} touches ${buttons[i].innerText.trim()}`);
        }
    }
    return { cut, headers: headers.length };
"""

# The project's name in the header, once it is the given one: its text wider than its box means it is cut.
MEASURE_NAME = """
    const name = document.querySelector(".fr-project-header .fr-project-name");
    if (name?.textContent !== %s) return null;
    return { scroll: name.scrollWidth, client: name.clientWidth, ellipsis: getComputedStyle(name).textOverflow };
"""

# The artboard names that do not show whole in their headers.
MEASURE_ARTBOARD_NAMES = """
    const names = [...document.querySelectorAll("[data-artboard-header] button[title='Double-click to rename']")];
    if (names.length === 0) return null;
    return { cut: names.filter(n => n.scrollWidth > n.clientWidth).map(n => `${n.textContent} (${n.clientWidth} of ${n.scrollWidth} px)`), names: names.length };
"""


# The boxes that scroll up and down inside the view, with how far: a view with little in it has none.
MEASURE_SCROLLERS = """
    const found = [];
    for (const el of document.querySelectorAll("main *, main")) {
        const style = getComputedStyle(el);
        if (!["auto", "scroll"].includes(style.overflowY) || el.clientHeight === 0) continue;
        if (style.overflowY === "scroll" || el.scrollHeight > el.clientHeight + 1)
            found.push(`${el.tagName.toLowerCase()}.${[...el.classList].join(".")} (${el.scrollHeight - el.clientHeight} px, ${style.overflowY})`);
    }
    return { found };
"""


def resize(session, width, height):
    session.set_window_rect(width, height)
    return session.wait_for(f"return innerWidth === {width} && innerHeight === {height} ? true : null;")


def shoot(results, name):
    x = Display()
    screenshot.capture(x, x.find_window("Talvoy")).save_png(os.path.join(results, f"{name}.png"))


def settled(session, script):
    """The measurement once two frames have passed with the page's fonts in."""
    return session.wait_for("""
        await document.fonts.ready;
        await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
    """ + script)


def main():
    binary, results = sys.argv[1], sys.argv[2]
    os.makedirs(results, exist_ok=True)
    home, env = private_home()
    session = Session(binary, env)
    try:
        check("the test user is signed in", sign_in_automation_user(session, {"projects": [PROJECT, SHORT_PROJECT]}))
        check("the window takes 1280 x 800", resize(session, 1280, 800))
        check("the project opens", wait_until(lambda: click_text(session, 'nav[aria-label="Projects"] .fr-project-entry', "Garden Planner for Busy Families")))
        first = settled(session, MEASURE_HEADER)
        tabs = (first or {}).get("tabs") or []
        check("the section bar lists the sections", len(tabs) >= 8, first)
        for tab in tabs:
            check(f"{tab} opens", wait_until(lambda: click_text(session, 'nav[aria-label="Project sections"] button', tab)))
            shown = settled(session, MEASURE_HEADER)
            check(f"at 1280 x 800 in {tab}, the section bar and the header cut nothing", shown is not None and shown["cut"] == [], shown)
            if tab in EMPTY_VIEWS:
                scrollers = settled(session, "await new Promise(r => setTimeout(r, 300));" + MEASURE_SCROLLERS)
                check(f"{tab} with nothing in it has no scroll bar", scrollers is not None and scrollers["found"] == [], scrollers)
        shoot(results, "layout-sections-1280")

        check("the short-named project opens", wait_until(lambda: click_text(session, 'nav[aria-label="Projects"] .fr-project-entry', "Habit Garden")))
        for tab in tabs:
            check(f"{tab} of Habit Garden opens", wait_until(lambda: click_text(session, 'nav[aria-label="Project sections"] button', tab)))
            name = settled(session, MEASURE_NAME % json.dumps(SHORT_PROJECT["name"]))
            check(f"at 1280 x 800 in {tab}, the header shows the name Habit Garden whole",
                  name is not None and name["scroll"] <= name["client"], name)
        shoot(results, "layout-short-name-1280")

        check("Store Media opens", wait_until(lambda: click_text(session, 'nav[aria-label="Project sections"] button', "Store Media")))
        for width, height in ((1280, 800), (1480, 960)):
            check(f"the window takes {width} x {height}", resize(session, width, height))
            boards = settled(session, MEASURE_ARTBOARDS)
            check(f"at {width} x {height} every artboard header fits its controls", boards is not None and boards["cut"] == [], boards)
            if width == 1480:
                names = settled(session, MEASURE_ARTBOARD_NAMES)
                check(f"at {width} x {height} every artboard header shows its name whole", names is not None and names["cut"] == [], names)
            shoot(results, f"layout-designer-{width}")
        # The layers panel takes the canvas's width: the artboards and their headers are drawn smaller.
        check("the layers panel opens", wait_until(lambda: click_text(session, "button", "Layers")))
        boards = settled(session, "if (!document.querySelector('section[aria-label=\"Layers\"]')) return null;" + MEASURE_ARTBOARDS)
        check("at 1480 x 960 with the layers panel open every artboard header fits its controls", boards is not None and boards["cut"] == [], boards)
        shoot(results, "layout-designer-layers-1480")

        # Splash at the default size, kept to be looked at.
        check("Splash opens", wait_until(lambda: click_text(session, 'nav[aria-label="Project sections"] button', "Splash")))
        check("Splash shows its preview", settled(session, "return document.querySelector('[data-testid=splash-preview]') ? true : null;"))
        shoot(results, "splash-1480")
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

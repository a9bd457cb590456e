"""End to end through the real program: the window as the user sees it. A screenshot read back
from the X server shows that the page starts at the window's first row (no title band above it),
that the window adds nothing around the page, and that the window buttons are drawn once, over
the page's top left corner. A settings manager of the test's own then sets the desktop's button
layout, and changes it while the window is open: the buttons follow it, on the side it names,
only those it names, their glyphs clear on the dark sidebar. The screenshots are kept in the
given folder.

    window_test.py <path of talvoy> <folder for the screenshots>
"""
import os
import sys

import screenshot
import xsettings
from x11 import Display
from webdriver import Session, cleanup, private_home, wait_until
from checks import check, summary

TOP_ROW = (0, 255, 0)
PAGE = (255, 0, 255)
# The window buttons sit inside this corner of the page: the expanded sidebar's strip left of its toggle.
BUTTON_CORNER = (220, 60)
# The expanded sidebar's colour, and the middle of the buttons' strip (212 px wide).
SIDEBAR = (0x14, 0x03, 0x30)
STRIP_MIDDLE = 106


def wait_for_sign_in(session):
    """Waits until the sign-in view (the start page of a fresh home) is drawn."""
    return session.run("""
        for (let i = 0; i < 500 && document.querySelector("h1") === null; i++)
            await new Promise(r => setTimeout(r, 20));
        await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
        return document.querySelector("h1")?.textContent ?? null;""")


def paint_marker(session, colour=PAGE, top_row=TOP_ROW):
    """Covers the page with one colour whose first row is another, and waits until it is drawn."""
    session.run(f"""
        const cover = document.createElement("div");
        cover.style.cssText = "position: fixed; inset: 0; z-index: 2147483647; background: rgb{colour};"
            + "border-top: 1px solid rgb{top_row};";
        document.body.appendChild(cover);
        await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));""")


def button_groups(image, background):
    """The runs of columns in the buttons' corner where something other than `background` is drawn."""
    return column_groups({px for py in range(1, BUTTON_CORNER[1]) for px in range(BUTTON_CORNER[0])
                          if image.pixel(px, py) != background})


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def glyph_contrasts(image, groups, background):
    """Per button, the contrast of its lightest pixel (its glyph's core) with `background`."""
    base = luminance(background)
    contrasts = []
    for start, end in groups:
        lightest = max(luminance(image.pixel(px, py)) for py in range(1, BUTTON_CORNER[1]) for px in range(start, end + 1))
        contrasts.append(round((max(lightest, base) + 0.05) / (min(lightest, base) + 0.05), 1))
    return contrasts


def check_layouts(session, x, window, results):
    """Sets the desktop's button layout, then changes it while the window is open, and finds the
    buttons where each says."""
    paint_marker(session, SIDEBAR, SIDEBAR)
    manager = xsettings.Manager({"Gtk/DecorationLayout": "menu:minimize,maximize,close"})
    try:
        def on_the_right(image):
            groups = button_groups(image, SIDEBAR)
            return len(groups) == 3 and all(start > STRIP_MIDDLE for start, _ in groups)
        right = capture_when(x, window, on_the_right)
        right.save_png(os.path.join(results, "window-buttons-right.png"))
        groups = button_groups(right, SIDEBAR)
        check("with menu:minimize,maximize,close the three buttons stand at the strip's right end",
              on_the_right(right), groups)
        contrasts = glyph_contrasts(right, groups, SIDEBAR)
        check("each button's glyph has at least 3:1 contrast with the sidebar", all(c >= 3 for c in contrasts), contrasts)

        # Changed while the window is open: close and minimise on the left, no maximise.
        manager.set("Gtk/DecorationLayout", "close,minimize:")

        def on_the_left(image):
            groups = button_groups(image, SIDEBAR)
            return len(groups) == 2 and all(end < STRIP_MIDDLE for _, end in groups)
        left = capture_when(x, window, on_the_left)
        left.save_png(os.path.join(results, "window-buttons-left.png"))
        check("with close,minimize: only close and minimise stand at the strip's left end, followed live",
              on_the_left(left), button_groups(left, SIDEBAR))
    finally:
        manager.close()


def capture_when(x, window, ready):
    """The window's pixels once `ready(image)` holds (the compositor may lag a frame behind), or
    the last capture when it never does."""
    last = [None]

    def capture():
        last[0] = screenshot.capture(x, window)
        return ready(last[0])
    wait_until(capture, seconds=30)
    return last[0]


def column_groups(columns):
    """Runs of neighbouring column numbers (gaps of up to 2 columns join a run)."""
    groups = []
    for column in sorted(columns):
        if groups and column - groups[-1][1] <= 3:
            groups[-1][1] = column
        else:
            groups.append([column, column])
    return groups


def main():
    binary, results = sys.argv[1], sys.argv[2]
    os.makedirs(results, exist_ok=True)
    home, env = private_home()
    session = Session(binary, env)
    try:
        check("the sign-in view is shown", wait_for_sign_in(session) == "Sign in")
        x = Display()
        window = x.find_window("Talvoy")
        check("the window is exactly the page's 1480 x 960, with no frame or band of its own",
              screenshot.window_size(x, window) == (1480, 960), screenshot.window_size(x, window))
        screenshot.capture(x, window).save_png(os.path.join(results, "window.png"))

        paint_marker(session)
        marked = capture_when(x, window, lambda image: image.pixel(image.width // 2, 1) == PAGE)
        marked.save_png(os.path.join(results, "window-marked.png"))
        first_row = set(marked.rows[0][BUTTON_CORNER[0]:])
        check("the page's first row is the window's first row", first_row == {TOP_ROW}, first_row)

        # Anything but the page's colour below its first row is drawn over the page by the window.
        drawn = [(px, py) for py in range(1, marked.height) for px, pixel in enumerate(marked.rows[py])
                 if pixel != PAGE]
        outside = [p for p in drawn if p[0] >= BUTTON_CORNER[0] or p[1] >= BUTTON_CORNER[1]]
        check("nothing but the window buttons is drawn over the page", not outside, outside[:10])
        groups = column_groups({px for px, _ in drawn})
        check("the close, minimise and maximise buttons appear once, at the top left",
              len(groups) == 3, groups)

        check_layouts(session, x, window, results)
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

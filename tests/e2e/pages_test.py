"""The Pages section through the real window, with the in-memory hosted backend: the website gets
its address and is saved as it is typed, "Review and publish" shows the first publication and its
checks, publishing turns the button to "Unpublish" with the live dot, a later edit shows
"Unpublished changes" and "Republish", and the second review lists what changed. Then, with the
app's folder linked through the (scripted) folder dialog, the privacy policy takes an imported
file, "Create file in folder" writes the header and the text exactly, and an edit of that file on
disk is pulled when the window gains the focus again; "Install" in the website's App links group
patches the fixture app's entitlements and Android manifest to the expected bytes.

    pages_test.py <path of talvoy>
"""
import json
import os
import sys

import x11
from webdriver import Session, WebDriverError, cleanup, click_text, private_home, script_dialogs, sign_in_automation_user, wait_until
from checks import check, summary

PROJECT = {"_id": "p1", "name": "Garden", "updatedAt": 1, "status": "draft", "locales": ["en-US"],
           "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]}

PUBLISH_BUTTON = """
    const b = [...document.querySelectorAll(".pages-website .tv-toolbar button, .pages-website > div button")]
        .find(b => ["Publish", "Republish", "Unpublish"].includes(b.textContent.trim()));
    return b ? {label: b.textContent.trim(), disabled: b.disabled, title: b.title || null} : null;
"""


GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "src", "pages", "golden")
GOLDEN_HOST = "planner.talvoy.app"
APP_LINK_FILES = {
    "ios/Runner/Runner.entitlements": "no-key",
    "android/app/src/main/AndroidManifest.xml": "same-line",
}


def golden(name, side, path):
    extension = os.path.splitext(path)[1]
    with open(os.path.join(GOLDEN, f"{name}.{side}{extension}")) as f:
        return f.read()


POLICY = "# Privacy Policy\n\nGarden keeps your plant notes on this device.\n"


def page_file_header(kind_label, project, known):
    answered = ", ".join(f"[{name}]" for name in known) if known else "none yet"
    return "\n".join([
        f"<!-- Talvoy page file: {kind_label} for {project}.",
        "",
        "This file is edited in two places, here and in Talvoy, and the two are kept in step.",
        "Write the whole document as plain Markdown; this comment is removed automatically.",
        "",
        "Square-bracket values are blanks Talvoy fills in when the page is published.",
        "Keep them exactly as they are. Never replace one with a real name, address or email.",
        "When a value you need has no blank yet, write a new one instead of inventing the value:",
        "",
        "- UPPERCASE letters, digits and single spaces inside square brackets",
        "- start with YOUR for anything the developer owns: [YOUR COMPANY LEGAL NAME]",
        "- the same wording every time the same value appears",
        "- never inside a link target, a heading or a code block",
        "",
        f"Blanks this project already answers: {answered}",
        "-->",
    ])


def switch_away_and_back(session, before_return):
    """Gives the keyboard focus to another program's window and then back to the application's,
    as switching apps does; runs `before_return()` while the other window holds the focus. The
    focus goes back only once the page has seen it leave: a focus that leaves and returns at once
    is merged into no change on its way to the page, and no focus event fires."""
    session.run("""
        window.trustedFocusEvents = 0;
        window.addEventListener("focus", e => { if (e.isTrusted) window.trustedFocusEvents += 1; });
    """)
    display = x11.Display()
    talvoy = display.find_window("Talvoy")
    other = display.create_window("Another app")
    try:
        display.focus(other)
        blurred = session.wait_for("return document.hasFocus() ? null : true;")
        check("the page loses the focus to another app's window", blurred)
        before_return()
        display.focus(talvoy)
        focused = session.wait_for("return window.trustedFocusEvents > 0 || null;")
        check("the page gets a real focus event when its window has the focus again", focused)
    finally:
        display.destroy_window(other)


def dialog_text(session):
    return session.run("return document.querySelector('[role=dialog]')?.innerText ?? null;")


def main():
    binary = sys.argv[1]
    home, env = private_home()
    app = os.path.join(home, "projects", "garden")
    os.makedirs(app)
    for path, name in APP_LINK_FILES.items():
        os.makedirs(os.path.dirname(os.path.join(app, path)), exist_ok=True)
        with open(os.path.join(app, path), "w") as f:
            f.write(golden(name, "in", path))
    policy = os.path.join(home, "old-policy.md")
    with open(policy, "w") as f:
        f.write(POLICY)
    script_dialogs(home, env, [[app], [policy]])
    session = Session(binary, env)
    try:
        check("the test user is signed in", sign_in_automation_user(session, {"projects": [PROJECT]}))

        def click(selector, text):

            return click_text(session, selector, text)

        def publish_button():
            try:
                return session.run(PUBLISH_BUTTON)
            except WebDriverError:
                return None

        check("the project opens", wait_until(lambda: click('nav[aria-label="Projects"] .fr-project-entry', "Garden")))
        check("Pages opens", wait_until(lambda: click('nav[aria-label="Project sections"] button', "Pages")))
        title = session.wait_for("return document.querySelector('.pages-website h2')?.textContent;")
        check("the website editor shows", title == "Website", title)

        address = session.wait_for("return document.querySelector('.pages-website .pages-address')?.textContent;")
        check("the site gets an address under the pages domain", address and address.startswith("app-"), address)
        empty = session.wait_for(f"const b = (() => {{{PUBLISH_BUTTON}}})(); return b && b.title ? b : null;")
        check("publishing waits for text", empty and empty["disabled"] and empty["title"] == "Write the texts first", empty)

        heading = session.find('[data-section] input[data-field="heading"]')
        session.click(heading)
        session.type(heading, "Grow anything")
        ready = session.wait_for(f"const b = (() => {{{PUBLISH_BUTTON}}})(); return b && !b.disabled ? b : null;")
        check("the saved site may be published", ready and ready["label"] == "Publish", ready)

        check("Publish opens the review", wait_until(lambda: click(".pages-website button", "Publish")))
        review = session.wait_for("""
            const d = document.querySelector('[role=dialog]');
            return d && !d.innerText.includes("Checking images") ? d.innerText : null;
        """)
        check("the review names the first publication", review and "Your first publication" in review, review)
        check("the review shows the address", review and f"https://{address}" in review, review)
        check("the review lists what to check",
              review and "Check before publishing" in review
              and "Download buttons have no store destination." in review, review)
        check("Publish website", wait_until(lambda: click("[role=dialog] button", "Publish website")))
        closed = session.wait_for("return document.querySelector('[role=dialog]') === null;")
        check("the dialog closes after publishing", closed, dialog_text(session))
        live = session.wait_for(f"const b = (() => {{{PUBLISH_BUTTON}}})(); return b && b.label === 'Unpublish' ? b : null;")
        check("the published, unchanged site offers Unpublish", live is not None, publish_button())
        dot = session.wait_for("return document.querySelector('.pages-website .pages-dot.is-live')?.title;")
        check("the address dot is live", dot == "Live", dot)

        heading = session.find('[data-section] input[data-field="heading"]')
        session.click(heading)
        session.type(heading, " fast")
        changed = session.wait_for(f"""
            const b = (() => {{{PUBLISH_BUTTON}}})();
            const badge = document.querySelector('.pages-website .pages-badge')?.textContent;
            return b && b.label === 'Republish' && !b.disabled && badge ? [b.label, badge] : null;
        """)
        check("an edit after publishing shows Republish and the badge",
              changed == ["Republish", "Unpublished changes"], changed)
        check("Republish opens the review", wait_until(lambda: click(".pages-website button", "Republish")))
        second = session.wait_for("""
            const d = document.querySelector('[role=dialog]');
            return d && !d.innerText.includes("Checking images") ? d.innerText : null;
        """)
        check("the second review lists the changed texts",
              second and "Changes since publishing" in second and "Text and images" in second, second)
        check("Publish website again", wait_until(lambda: click("[role=dialog] button", "Publish website")))
        again = session.wait_for(f"const b = (() => {{{PUBLISH_BUTTON}}})(); return b && b.label === 'Unpublish' ? b : null;")
        check("the republished site offers Unpublish again", again is not None, publish_button())

        documents(session, click, app)
        app_links(session, click, app, address)
    finally:
        session.close()
        cleanup(home)
    return summary()


def documents(session, click, app):
    check("General opens", wait_until(lambda: click('nav[aria-label="Project sections"] button', "General")))
    check("General's Choose links the app folder", wait_until(lambda: click("button", "Choose")))
    linked = session.wait_for(f"return [...document.querySelectorAll('code')].some(c => c.textContent === {json.dumps(app)});")
    check("the linked folder shows", linked)
    session.run("""
        window.__markdownWarnings = [];
        const warn = console.warn.bind(console);
        console.warn = (...args) => {
          if (String(args[0]).includes("Markdown worker")) window.__markdownWarnings.push(args.map(String).join(" "));
          warn(...args);
        };
    """)
    check("Pages opens again", wait_until(lambda: click('nav[aria-label="Project sections"] button', "Pages")))
    check("the privacy policy opens", wait_until(lambda: click('nav[aria-label="Pages"] button', "Privacy Policy")))
    check("More opens", wait_until(lambda: click(".pages-tools button", "More")))
    check("Import file…", wait_until(lambda: click('[role=menu] button', "Import file…")))
    imported = session.wait_for(
        f"return document.querySelector('textarea[aria-label=\"Markdown\"]')?.value === {json.dumps(POLICY)};")
    check("the imported file fills the editor", imported,
          session.run("return document.querySelector('textarea[aria-label=\"Markdown\"]')?.value ?? null;"))
    saved = session.wait_for("return document.querySelector('.pages-website [role=status][aria-label=\"Saved\"]') !== null;")
    check("the imported text is saved", saved)
    # The rendering runs in a worker that the window's own scheme and policy must allow.
    rendered = session.wait_for("""
        return document.querySelector('.pages-document:not([hidden]) h1')?.textContent ?? null;
    """)
    check("the preview shows the imported text formatted", rendered == "Privacy Policy", rendered)
    warnings = session.run("return window.__markdownWarnings;")
    check("the Markdown worker runs in the window", warnings == [], warnings)

    check("More opens again", wait_until(lambda: click(".pages-tools button", "More")))
    label = session.wait_for("""
        const b = [...document.querySelectorAll('[role=menu] button')].find(b => b.textContent.startsWith("Create file in folder"));
        return b ? b.textContent : null;
    """)
    check("Create file in folder names its file", label == "Create file in folderdocs/privacy.md", label)
    session.run("""
        [...document.querySelectorAll('[role=menu] button')].find(b => b.textContent.startsWith("Create file in folder")).click();
    """)
    path = os.path.join(app, "docs", "privacy.md")
    expected = page_file_header("Privacy Policy", "Garden", []) + "\n" + POLICY
    written = wait_until(lambda: os.path.exists(path) and open(path).read() == expected, seconds=30)
    check("the file holds the header and the text exactly", written,
          open(path).read() if os.path.exists(path) else None)
    synced = session.wait_for("return [...document.querySelectorAll('.pages-tools button')].find(b => b.title === 'docs/privacy.md: In sync') ? true : null;")
    check("the file is in sync", synced)

    edited = expected + "\nChanged by a coding agent.\n"
    with open(path, "w") as f:
        f.write(edited)

    def unchanged_while_away():
        text = session.run("return document.querySelector('textarea[aria-label=\"Markdown\"]')?.value;")
        check("nothing is pulled while the window is in the background",
              "Changed by a coding agent." not in text, text)

    switch_away_and_back(session, unchanged_while_away)
    pulled = session.wait_for("""
        return document.querySelector('textarea[aria-label="Markdown"]')?.value.includes("Changed by a coding agent.") || null;
    """, seconds=30)
    check("the changed file is pulled when the window gains the focus", pulled)
    check("the pulled text is not written back", open(path).read() == edited, open(path).read())


def app_links(session, click, app, host):
    check("the website opens again", wait_until(lambda: click('nav[aria-label="Pages"] button', "Website")))
    check("App links opens", wait_until(lambda: click(".tv-section-toggle", "App links")))
    check("Install opens its dialog", wait_until(lambda: click(".pages-website button", "Install")))
    check("Apply the two changes", wait_until(lambda: click("[role=dialog] button", "Apply 2")))
    done = session.wait_for("return document.querySelector('[role=dialog]')?.innerText.includes('Files changed') || null;")
    check("the dialog says the files changed", done, dialog_text(session))
    for path, name in APP_LINK_FILES.items():
        expected = golden(name, "out", path).replace(GOLDEN_HOST, host)
        with open(os.path.join(app, path)) as f:
            written = f.read()
        check(f"{path} holds the expected bytes", written == expected, written)


if __name__ == "__main__":
    sys.exit(main())

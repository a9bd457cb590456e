"""The Pages section through the real window, with the in-memory hosted backend: the website gets
its address and is saved as it is typed, "Review and publish" shows the first publication and its
checks, publishing turns the button to "Unpublish" with the live dot, a later edit shows
"Unpublished changes" and "Republish", and the second review lists what changed.

    pages_test.py <path of talvoy>
"""
import json
import sys

from webdriver import Session, WebDriverError, cleanup, private_home, wait_until
from checks import check, summary

PROJECT = {"_id": "p1", "name": "Garden", "updatedAt": 1, "status": "draft", "locales": ["en-US"],
           "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]}

CLICK_TEXT = """
    const [selector, text] = arguments;
    const label = e => (e.querySelector(".fr-ellipsis") ?? e).textContent.trim();
    const found = [...document.querySelectorAll(selector)].find(e => label(e) === text && !e.disabled);
    if (!found) return false;
    found.click();
    return true;
"""

PUBLISH_BUTTON = """
    const b = [...document.querySelectorAll(".pages-website .tv-toolbar button, .pages-website > div button")]
        .find(b => ["Publish", "Republish", "Unpublish"].includes(b.textContent.trim()));
    return b ? {label: b.textContent.trim(), disabled: b.disabled, title: b.title || null} : null;
"""


def dialog_text(session):
    return session.run("return document.querySelector('[role=dialog]')?.innerText ?? null;")


def main():
    binary = sys.argv[1]
    home, env = private_home()
    session = Session(binary, env)
    try:
        session.run("""
            while (document.readyState !== "complete") await new Promise(r => setTimeout(r, 20));
            localStorage.setItem('talvoy:automation-user', 'true');
            localStorage.setItem('talvoy:test-backend', arguments[0]);
            setTimeout(() => location.reload(), 50);
        """, json.dumps({"projects": [PROJECT]}))

        def click(selector, text):
            try:
                return session.run(CLICK_TEXT, selector, text)
            except WebDriverError:
                return False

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
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

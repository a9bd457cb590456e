"""End to end through the real program: the sidebar lists the projects case- and
accent-insensitively in the window's own collation, also when the program starts under the C
locale (LANG=C.UTF-8, the default of this machine, or LANG unset), where the engine's default
collation sorts by code point.

The signed-in frame is reached through the automation user; its projects come from the
in-memory hosted backend seeded through "talvoy:test-backend".

    sidebar_test.py <path of talvoy>
"""
import json
import sys

from webdriver import Session, cleanup, private_home, reload_page
from checks import check, summary

PROJECTS = [
    {"_id": "p1", "name": "émile", "updatedAt": 1, "status": "draft", "locales": ["en-US"], "primaryLocale": "en-US"},
    {"_id": "p2", "name": "Zoe", "updatedAt": 2, "status": "draft", "locales": ["en-US"], "primaryLocale": "en-US"},
    {"_id": "p3", "name": "adam", "updatedAt": 3, "status": "draft", "locales": ["en-US"], "primaryLocale": "en-US"},
]
EXPECTED = ["adam", "émile", "Zoe"]

# Set empty, the locale variables count as unset; LANG decides.
LOCALE_ENV = {"LC_ALL": "", "LC_COLLATE": "", "LC_CTYPE": "", "LANGUAGE": ""}


READ_SIDEBAR = """
    const entries = document.querySelectorAll('nav[aria-label="Projects"] .fr-project-entry');
    if (entries.length !== 3) return null;
    return {
        names: [...entries].map(e => e.querySelector(".fr-ellipsis")?.textContent),
        collation: new Intl.Collator().resolvedOptions().locale,
        languages: navigator.languages,
    };
"""


def sidebar_names(session):
    """Signs the automation user in with the projects, reloads and reads the sidebar's entries."""
    session.run("""
        while (document.readyState !== "complete") await new Promise(r => setTimeout(r, 20));
        localStorage.setItem('talvoy:automation-user', 'true');
        localStorage.setItem('talvoy:test-backend', arguments[0]);
    """, json.dumps({"projects": PROJECTS}))
    reload_page(session)
    return session.wait_for(READ_SIDEBAR) or {"names": None, "body": session.run("return document.body.innerText.slice(0, 300);")}


def main():
    binary = sys.argv[1]
    for lang in ("C.UTF-8", ""):
        home, env = private_home()
        env.update(LOCALE_ENV)
        env["LANG"] = lang
        session = Session(binary, env)
        try:
            shown = sidebar_names(session)
            check(f"LANG={lang or '(unset)'}: the sidebar lists {EXPECTED}",
                  shown.get("names") == EXPECTED, shown)
        finally:
            session.close()
            cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

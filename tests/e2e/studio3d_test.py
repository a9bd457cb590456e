"""End to end through the real program: the automation user with the in-memory hosted backend
opens a seeded project's 3D Studio, creates a "Studio iPhone" scene and renders it in the
window's own WebGL; the finished PNG's header says 1290 × 2796.

    studio3d_test.py <path of talvoy>
"""
import base64
import json
import struct
import sys

from webdriver import Session, WebDriverError, cleanup, private_home, wait_until
from checks import check, summary

PROJECTS = [
    {"_id": "p-orbit", "name": "Orbit Notes", "updatedAt": 1766000000000, "status": "draft",
     "locales": ["en-US"], "primaryLocale": "en-US", "targets": ["iphone-69-portrait"]},
]


def click(session, text, scope="button"):
    return session.wait_for(f"""
        const b = [...document.querySelectorAll({json.dumps(scope)})].find(b => b.textContent.trim() === {json.dumps(text)} && !b.disabled);
        if (b) b.click();
        return Boolean(b);
    """)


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
        """, json.dumps({"projects": PROJECTS}))

        def project_card():
            try:
                return session.run("""
                    const card = [...document.querySelectorAll(".fr-card-main")].find(c => c.textContent.includes("Orbit Notes"));
                    if (card) card.click();
                    return Boolean(card);
                """)
            except WebDriverError:
                return False
        check("the seeded project opens", wait_until(project_card))
        check("the 3D Studio tab opens", click(session, "3D Studio", 'nav[aria-label="Project sections"] button'))
        check("the empty library offers a new scene", click(session, "New scene"))
        check("the Studio iPhone template is chosen", click(session, "Studio iPhone", "[role=dialog] button"))
        check("the editor opens", session.wait_for(
            "return document.querySelector('input[aria-label=\"Scene name\"]')?.value === 'Studio iPhone';"))
        check("the render starts", click(session, "Render"))
        picture = session.wait_for("""
            const img = document.querySelector('img[alt="Finished 3D render"]');
            if (!img) {
              const alert = document.querySelector("[role=alert]");
              return alert ? { failure: alert.textContent } : null;
            }
            const bytes = new Uint8Array(await (await fetch(img.src)).arrayBuffer());
            let text = "";
            for (let i = 0; i < 24; i += 1) text += String.fromCharCode(bytes[i]);
            return { header: btoa(text) };
        """, seconds=240)
        header = base64.b64decode(picture["header"]) if picture and "header" in picture else b""
        size = struct.unpack(">II", header[16:24]) if len(header) >= 24 else None
        check("the render's PNG header says 1290 × 2796", size == (1290, 2796), picture)
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

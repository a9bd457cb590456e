"""End to end through the real program: the automation user with the in-memory hosted backend
opens a seeded project's 3D Studio, creates a "Studio iPhone" scene and renders it in the
window's own WebGL; the finished PNG's header says 1290 × 2796.

    studio3d_test.py <path of talvoy>
"""
import base64
import json
import struct
import sys

from webdriver import Session, cleanup, open_project, private_home, sign_in_automation_user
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
        check("the test user is signed in", sign_in_automation_user(session, {"projects": PROJECTS}))

        check("the seeded project opens", open_project(session, "Orbit Notes"))
        check("the 3D Studio tab opens", click(session, "3D Studio", 'nav[aria-label="Project sections"] button'))
        check("the empty library offers a new scene", click(session, "New scene"))
        check("the Studio iPhone template is chosen", click(session, "Studio iPhone", "[role=dialog] button"))
        check("the editor opens", session.wait_for(
            "return document.querySelector('input[aria-label=\"Scene name\"]')?.value === 'Studio iPhone';"))
        # The page's security policy lets no script fetch a blob: address, so the picture's bytes
        # are read from the blob the page makes its address for.
        session.run("""
            const make = URL.createObjectURL.bind(URL);
            window.__renderBlobs = new Map();
            URL.createObjectURL = (blob) => { const url = make(blob); window.__renderBlobs.set(url, blob); return url; };
        """)
        check("the render starts", click(session, "Render"))
        picture = session.wait_for("""
            const img = document.querySelector('img[alt="Finished 3D render"]');
            if (!img) {
              const alert = document.querySelector("[role=alert]");
              return alert ? { failure: alert.textContent } : null;
            }
            const blob = window.__renderBlobs.get(img.src);
            if (!blob) return { failure: "no blob behind " + img.src.slice(0, 40) };
            const bytes = new Uint8Array(await blob.slice(0, 24).arrayBuffer());
            let text = "";
            for (let i = 0; i < 24; i += 1) text += String.fromCharCode(bytes[i]);
            // The window's WebGL drew something: more than one colour in a reduced copy.
            const bitmap = await createImageBitmap(blob);
            const small = Object.assign(document.createElement("canvas"), { width: 129, height: 280 });
            const ctx = small.getContext("2d");
            ctx.drawImage(bitmap, 0, 0, 129, 280);
            const data = ctx.getImageData(0, 0, 129, 280).data;
            const colours = new Set();
            for (let i = 0; i < data.length; i += 4) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
            return { header: btoa(text), colours: colours.size };
        """, seconds=240)
        header = base64.b64decode(picture["header"]) if picture and "header" in picture else b""
        size = struct.unpack(">II", header[16:24]) if len(header) >= 24 else None
        check("the render's PNG header says 1290 × 2796", size == (1290, 2796), picture)
        check("the render shows a drawn scene", bool(picture) and picture.get("colours", 0) > 50, picture)
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

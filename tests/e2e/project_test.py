"""The project folder commands through the real window: a page script links a folder chosen in
the (scripted) folder dialog and gets its analysis, and optimize_image takes and answers raw bytes."""
import json
import os
import sys

from webdriver import Session, cleanup, invoke_script, private_home
from checks import check, summary


def main():
    binary = sys.argv[1]
    home, env = private_home()
    app = os.path.join(home, "projects", "app")
    os.makedirs(os.path.join(app, "src"))
    with open(os.path.join(app, "README.md"), "w") as f:
        f.write("# App\n")
    with open(os.path.join(app, "src", "main.ts"), "w") as f:
        f.write("start()\n")
    script = os.path.join(home, "dialogs.json")
    with open(script, "w") as f:
        json.dump({"pick": [[app]]}, f)
    env["TALVOY_TEST_DIALOGS"] = script
    session = Session(binary, env)
    try:
        session.run('while (document.readyState !== "complete") await new Promise(r => setTimeout(r, 20));')

        scanned = session.run(invoke_script("choose_project_folder")).get("ok") or {}
        paths = [(c.get("displayPath"), c.get("category"), c.get("selected")) for c in scanned.get("candidates", [])]
        check("choose_project_folder answers the folder's analysis",
              scanned.get("rootName") == "app" and scanned.get("rootPath") == app and
              paths == [("README.md", "readme", True), ("src/main.ts", "source", True)], scanned)
        listed = os.path.join(home, "data", "com.brenvaltiko.talvoy", "linked-folders.json")
        saved = open(listed, "rb").read() if os.path.exists(listed) else b""
        check("the folder is saved in linked-folders.json", saved == json.dumps([app]).encode(), saved)
        parts = session.run(invoke_script("read_approved_project_files",
                                          json.dumps({"paths": [os.path.join(app, "README.md")]})))
        check("approved files are read in parts",
              parts == {"ok": [{"path": "README.md", "part": 1, "content": "# App\n"}]}, parts)

        images = session.run("""
            const canvas = document.createElement("canvas");
            canvas.width = 320; canvas.height = 240;
            const context = canvas.getContext("2d");
            const pixels = context.createImageData(320, 240);
            let seed = 7;
            for (let i = 0; i < pixels.data.length; i += 4) {
              seed = (seed * 1103515245 + 12345) % 2147483648;
              const x = (i / 4) % 320, y = Math.floor(i / 4 / 320), grain = seed % 12;
              pixels.data[i] = (x * 0.7 + grain) | 0; pixels.data[i + 1] = y + grain; pixels.data[i + 2] = ((x + y) / 3 + grain) | 0; pixels.data[i + 3] = 255;
            }
            context.putImageData(pixels, 0, 0);
            const png = Uint8Array.from(atob(canvas.toDataURL("image/png").split(",")[1]), c => c.charCodeAt(0)).buffer;
            const webp = await window.__TALVOY_BRIDGE__.invoke("optimize_image", png);
            const none = await window.__TALVOY_BRIDGE__.invoke("optimize_image", new TextEncoder().encode("not a picture").buffer);
            let refused;
            try { await window.__TALVOY_BRIDGE__.invoke("optimize_image", {}); } catch (e) { refused = e; }
            return { sent: png.byteLength, isBuffer: webp instanceof ArrayBuffer, size: webp.byteLength,
                     head: String.fromCharCode(...new Uint8Array(webp.slice(0, 4))) + String.fromCharCode(...new Uint8Array(webp.slice(8, 12))),
                     noneIsBuffer: none instanceof ArrayBuffer, noneSize: none.byteLength, refused };""")
        check("optimize_image answers a smaller WebP as an ArrayBuffer",
              images.get("isBuffer") and images.get("head") == "RIFFWEBP" and 0 < images.get("size", 0) < images.get("sent", 0),
              images)
        check("a body that is no picture answers an empty ArrayBuffer",
              images.get("noneIsBuffer") and images.get("noneSize") == 0, images)
        check("a JSON body is refused", images.get("refused") == "Image optimization expects a raw image body", images)
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

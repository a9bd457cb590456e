"""The update check of the program as the Debian package installs it, in a real window: the
built package's files are unpacked into a temporary root (dpkg -x) and that program is started
against the local update server of the updater's window tests. It must show the newer version
with the package manager's instruction, download nothing and write nothing in its folder. The
same program files without the package's marker (the layout an unpacked build or the update
package has) go on to download the offer as before; the server's package is not signed with the
configured key, so the download ends refused and the folder stays as it was. (Installing a
signed package is shown by the updater's own tests with a key of their own.)

    updates_test.py <build folder> [<folder for screenshots>]
"""
import base64
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from webdriver import Session, cleanup, private_home, sign_in_automation_user  # noqa: E402
from checks import check, summary  # noqa: E402
from update_server import OFFERED_VERSION, update_server  # noqa: E402

PROGRAM_FILES = ("talvoy", "clipwright", "talvoy-images.so", "talvoy-web-extension.so")
NOTICE = 'return document.querySelector(".fr-update-notice")?.textContent ?? "";'


def unpacked_package(build_dir, root):
    """Builds the package with cpack and unpacks its files into `root`; answers the program folder."""
    out = os.path.join(root, "cpack")
    made = subprocess.run(["cpack", "-G", "DEB", "-B", out, "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=gzip"],
                          cwd=build_dir, capture_output=True, text=True)
    packages = glob.glob(os.path.join(out, "talvoy_*.deb"))
    if made.returncode != 0 or len(packages) != 1:
        raise SystemExit(f"cpack failed:\n{made.stdout}{made.stderr}")
    subprocess.run(["dpkg-deb", "-x", packages[0], os.path.join(root, "files")], check=True)
    return os.path.join(root, "files", "usr", "lib", "talvoy")


def snapshot(folder):
    """Every name in the folder with its size and change times, and the folder's own times."""
    def times(path):
        info = os.lstat(path)
        return info.st_size, info.st_mtime_ns, info.st_ctime_ns
    names = {name: times(os.path.join(folder, name)) for name in os.listdir(folder)}
    names["."] = times(folder)[1:]
    return names


def save_screenshot(session, folder, name):
    if folder:
        os.makedirs(folder, exist_ok=True)
        png = session._request("GET", session.prefix + "/screenshot")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(base64.b64decode(png))


def run_update_check(label, program, until, screenshots):
    """Starts `program` signed in against a fresh update server and waits until the update
    notice's text satisfies `until`; answers the text, the paths the server was asked for, and
    whether the program folder stayed as it was."""
    folder = os.path.dirname(program)
    before = snapshot(folder)
    home, env = private_home()
    server = update_server(home)
    env.update(server.env)
    session = Session(program, env)
    try:
        check(f"{label}: the test user is signed in", sign_in_automation_user(session, {}))
        # The first check comes 10 s after sign-in; then the download, if any, has to finish.
        text = session.wait_for(f"const text = (() => {{ {NOTICE} }})(); return {until} ? text : null;", seconds=120)
        save_screenshot(session, screenshots, f"{label}.png")
        return text or session.run(NOTICE), list(server.paths), snapshot(folder) == before
    finally:
        session.close()
        server.shutdown()
        cleanup(home)


def main():
    build_dir = sys.argv[1]
    screenshots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="talvoy-package-updates-")
    try:
        packaged = unpacked_package(build_dir, root)
        check("the package puts its marker beside the program",
              os.path.isfile(os.path.join(packaged, "installed-by-package")), os.listdir(packaged))

        text, paths, unchanged = run_update_check(
            "package", os.path.join(packaged, "talvoy"), 'text.includes("is available")', screenshots)
        check("a package install shows the newer version and how the package manager installs it",
              text == f"Talvoy {OFFERED_VERSION} is available"
                      "Update it with your system's software updates or sudo apt install talvoy.", text)
        check("a package install asks for the manifest and never for the package",
              "/latest.json" in paths and "/talvoy.zip" not in paths, paths)
        check("nothing is written in the package's program folder", unchanged)

        unpacked = os.path.join(root, "unpacked")
        os.makedirs(unpacked)
        for name in PROGRAM_FILES:
            shutil.copy2(os.path.join(packaged, name), unpacked)
        text, paths, unchanged = run_update_check(
            "unpacked", os.path.join(unpacked, "talvoy"), 'text.startsWith("Could not update Talvoy.")', screenshots)
        check("an unpacked program downloads the offer and refuses a package the configured key did not sign",
              text.startswith("Could not update Talvoy.") and "/talvoy.zip" in paths, (text, paths))
        check("the refused package leaves the unpacked program folder as it was", unchanged)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

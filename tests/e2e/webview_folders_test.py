"""End to end through the real program: the web context's data and cache folders, and every
file WebKit writes in them, are the user's alone after a first start (folders 0700, files
without group or other bits), and what an earlier install left there with WebKit's own modes is
mended at start.

    webview_folders_test.py <path of talvoy>
"""
import os
import stat
import sys

from webdriver import Session, cleanup, private_home, wait_until
from checks import check, summary

SIGN_IN = 'return document.querySelector("h1")?.textContent === "Sign in";'
IDENTIFIER = "com.brenvaltiko.talvoy"


def modes(folder):
    """{path below the folder: mode} for the folder and everything in it, links not followed."""
    found = {".": stat.S_IMODE(os.lstat(folder).st_mode)}
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            found[os.path.relpath(path, folder)] = stat.S_IMODE(os.lstat(path).st_mode)
    return found


def leave_earlier_install(data, cache):
    """Folders and files as WebKit made them before their modes were kept: 0755 and 0644."""
    for folder in (os.path.join(data, "storage"), cache):
        os.makedirs(folder)
    for file in (os.path.join(data, "storage", "salt"), os.path.join(cache, "hsts-storage.sqlite")):
        open(file, "wb").close()
    for path in (data, os.path.join(data, "storage"), cache):
        os.chmod(path, 0o755)
    for file in (os.path.join(data, "storage", "salt"), os.path.join(cache, "hsts-storage.sqlite")):
        os.chmod(file, 0o644)


def main():
    binary = sys.argv[1]
    home, env = private_home()
    data = os.path.join(env["XDG_DATA_HOME"], IDENTIFIER, "webview")
    cache = os.path.join(env["XDG_CACHE_HOME"], IDENTIFIER, "webview")
    leave_earlier_install(data, cache)
    session = Session(binary, env)
    try:
        check("the window shows the sign-in view", session.wait_for(SIGN_IN))
        session.run('localStorage.setItem("talvoy-probe", "1"); return true;')
        local_storage = os.path.join(data, "localstorage")
        check("WebKit keeps the page's local storage in the data folder", wait_until(
            lambda: os.path.isdir(local_storage) and any(n.endswith(".localstorage") for n in os.listdir(local_storage))))
        check("the cookie database WebKit opened is the one made ahead",
              wait_until(lambda: os.path.getsize(os.path.join(data, "cookies.sqlite")) > 0), data)
        for name, folder in (("data", data), ("cache", cache)):
            found = modes(folder)
            shared = {path: oct(mode) for path, mode in found.items()
                      if (mode != 0o700 if os.path.isdir(os.path.join(folder, path)) else mode & 0o077)}
            check(f"the {name} folder and everything in it is the user's alone", not shared, shared)
            print(f"{name}: {len(found)} folders and files")
        check("WebKit's own files are among them",
              {"cookies.sqlite", "localstorage", "storage", "mediakeys"} <= set(modes(data))
              and {"hsts-storage.sqlite", "WebKitCache"} <= set(modes(cache)), [sorted(modes(data)), sorted(modes(cache))])
        check("the folders that hold them are the program's alone",
              all(stat.S_IMODE(os.stat(os.path.dirname(f)).st_mode) == 0o700 for f in (data, cache)))
    finally:
        session.close()
        cleanup(home)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

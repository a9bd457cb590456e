"""The folders of a home of a test's own. Everything a test starts (the program, talvoy-call, a
keyring daemon, the services a session bus starts) finds its data, settings, caches, state and
runtime sockets through HOME and the XDG base folders; a test that sets only some of them lets the
rest fall through to the caller's (a keyring written into the caller's data folder)."""
import os

# Each variable and its folder inside the private home.
FOLDERS = {
    "XDG_DATA_HOME": "data",
    "XDG_CONFIG_HOME": "config",
    "XDG_CACHE_HOME": "cache",
    "XDG_STATE_HOME": "state",
    "XDG_RUNTIME_DIR": "runtime",
}


def private_folders(home):
    """{variable: path} for HOME and every XDG base folder, all inside `home`. The runtime folder is
    made (private, as the base directory specification asks of it); the others are left to the
    first that writes there."""
    folders = {"HOME": home, **{name: os.path.join(home, folder) for name, folder in FOLDERS.items()}}
    os.makedirs(folders["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return folders

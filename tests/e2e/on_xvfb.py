"""Runs a command on a private Xvfb server (the window tests' display):

    on_xvfb.py [--xvfb PROGRAM] [--screen WIDTHxHEIGHTxDEPTH] -- COMMAND...

The server picks a free display number itself and says which (Xvfb -displayfd), so window tests
started at the same moment each get their own. (xvfb-run -a looks for a number with no lock file
and then starts a server there: two starts in the same instant can pick the same number, and the
one that lost runs its command against the other's server, whose cookie it does not have.) The
server takes connections only with this run's cookie, from a private authority file whose entry
holds for any display number; it ends with the command, whose exit status this answers. Under
a session bus of its own (dbus-run-session), the services that bus starts get this run's folder
as their HOME.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

from private_folders import private_folders

COOKIE_NAME = b"MIT-MAGIC-COOKIE-1"
FAMILY_WILD = 0xFFFF  # an Xauthority entry for any host and, with no number, any display


def authority_entry(cookie):
    def counted(data):
        return struct.pack(">H", len(data)) + data
    return struct.pack(">H", FAMILY_WILD) + counted(b"") + counted(b"") + counted(COOKIE_NAME) + counted(cookie)


def read_display(fd):
    """The number the server writes once it takes connections; None when it ended first."""
    text = b""
    while not text.endswith(b"\n"):
        chunk = os.read(fd, 64)
        if not chunk:
            return None
        text += chunk
    return text.strip().decode()


def private_bus_home(folder):
    """Services the session bus starts from now on (the accessibility bus among them) get a HOME
    and XDG folders of this run's own: their sockets and files stay out of the caller's, shared by
    every window test running beside this one."""
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return
    folders = private_folders(os.path.join(folder, "home"))
    subprocess.run(["dbus-update-activation-environment", *(f"{name}={path}" for name, path in folders.items())],
                   check=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xvfb", default="Xvfb")
    parser.add_argument("--screen", default="1920x1200x24")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="talvoy-xvfb-")
    authority = os.path.join(folder, "Xauthority")
    with open(authority, "wb") as f:
        f.write(authority_entry(os.urandom(16)))
    log = open(os.path.join(folder, "xvfb.log"), "w+")
    ready, told = os.pipe()
    server = subprocess.Popen([options.xvfb, "-displayfd", str(told), "-auth", authority, "-nolisten", "tcp",
                               "-screen", "0", options.screen], pass_fds=(told,), stdout=log, stderr=log)
    os.close(told)
    try:
        display = read_display(ready)
        os.close(ready)
        if display is None:
            log.seek(0)
            print(f"on_xvfb: Xvfb did not start:\n{log.read()[-2000:]}", file=sys.stderr)
            return 1
        env = dict(os.environ, DISPLAY=f":{display}", XAUTHORITY=authority)
        private_bus_home(folder)
        command = subprocess.Popen(options.command, env=env)
        # A test stopped from outside (a time-out) stops its command too, and then the server.
        signal.signal(signal.SIGTERM, lambda *_: command.terminate())
        return command.wait()
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        log.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

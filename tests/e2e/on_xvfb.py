"""Runs a command on a private Xvfb server (the window tests' display):

    on_xvfb.py [--xvfb PROGRAM] [--screen WIDTHxHEIGHTxDEPTH] [--dbus-daemon PROGRAM] -- COMMAND...

The server picks a free display number itself and says which (Xvfb -displayfd), so window tests
started at the same moment each get their own. (xvfb-run -a looks for a number with no lock file
and then starts a server there: two starts in the same instant can pick the same number, and the
one that lost runs its command against the other's server, whose cookie it does not have.) The
server takes connections only with this run's cookie, from a private authority file whose entry
holds for any display number; it ends with the command, whose exit status this answers.

With --dbus-daemon the command also gets a session bus of its own, as dbus-run-session would give
it, whose daemon and the services it starts (the accessibility bus among them) have HOME and every
XDG folder inside this run's folder: their sockets and files stay out of the caller's folders,
shared by every window test running beside this one. The command keeps the caller's.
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


def read_line(fd):
    """The first line written to the pipe, without its end (the display number the server writes
    once it takes connections, the bus daemon's address); None when the writer ended first."""
    text = b""
    while not text.endswith(b"\n"):
        chunk = os.read(fd, 256)
        if not chunk:
            return None
        text += chunk
    return text.strip().decode()


def start_bus(program, env, folder):
    """A session bus of the run's own, its daemon's folders inside `folder`. Answers the daemon
    and its address (None when it did not start)."""
    ready, told = os.pipe()
    daemon = subprocess.Popen([program, "--session", "--nofork", "--nopidfile", f"--print-address={told}"],
                              pass_fds=(told,), env=dict(env, **private_folders(os.path.join(folder, "bus"))))
    os.close(told)
    address = read_line(ready)
    os.close(ready)
    return daemon, address


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xvfb", default="Xvfb")
    parser.add_argument("--screen", default="1920x1200x24")
    parser.add_argument("--dbus-daemon", help="a session bus of the command's own, run by this dbus-daemon")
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
    bus = None
    try:
        display = read_line(ready)
        os.close(ready)
        if display is None:
            log.seek(0)
            print(f"on_xvfb: Xvfb did not start:\n{log.read()[-2000:]}", file=sys.stderr)
            return 1
        env = dict(os.environ, DISPLAY=f":{display}", XAUTHORITY=authority)
        if options.dbus_daemon:
            bus, address = start_bus(options.dbus_daemon, env, folder)
            if address is None:
                print("on_xvfb: the session bus did not start", file=sys.stderr)
                return 1
            env["DBUS_SESSION_BUS_ADDRESS"] = address
        command = subprocess.Popen(options.command, env=env)
        # A test stopped from outside (a time-out) stops its command too, and then the servers.
        signal.signal(signal.SIGTERM, lambda *_: command.terminate())
        return command.wait()
    finally:
        if bus is not None:
            stop(bus)
        stop(server)
        log.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

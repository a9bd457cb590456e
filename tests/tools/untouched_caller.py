"""Runs a test as a caller whose HOME and XDG folders are empty folders this run watches, and fails
it when anything was written there: a test writes only into scratch folders of its own.

    untouched_caller.py COMMAND...

The caller's folders are set explicitly (XDG_DATA_HOME and the rest, not only HOME), so a test
that passes the caller's XDG_DATA_HOME on to what it starts is seen too. A write that was removed
again still shows, as the changed time of the folder it was made in. Answers the command's exit
status, or 1 when it ended with 0 but wrote into the caller's folders."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from private_folders import private_folders  # noqa: E402


def state(root):
    """{path under root: modification time} of every folder and file there."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in [*folders, *files, ""]:
            path = os.path.join(folder, name) if name else folder
            found[os.path.relpath(path, root)] = os.lstat(path).st_mtime_ns
    return found


def written(before, after, folders, root):
    """What the run wrote, each named under the variable whose folder holds it."""
    def named(path):
        absolute = os.path.normpath(os.path.join(root, path))
        holders = [(name, folder) for name, folder in folders.items()
                   if absolute == folder or absolute.startswith(folder + os.sep)]
        name, folder = max(holders, key=lambda holder: len(holder[1]))
        return f"${name}" + absolute[len(folder):]
    made = [named(p) for p in sorted(after) if p not in before]
    changed = [named(p) + " (changed)" for p in sorted(after) if p in before and after[p] != before[p]]
    gone = [named(p) + " (removed)" for p in sorted(before) if p not in after]
    return made + changed + gone


def main():
    command = sys.argv[1:]
    root = tempfile.mkdtemp(prefix="talvoy-caller-")
    try:
        folders = private_folders(os.path.join(root, "home"))
        before = state(root)
        status = subprocess.call(command, env=dict(os.environ, **folders))
        found = written(before, state(root), folders, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if found:
        print("FAIL the test wrote into its caller's home and XDG folders: " + ", ".join(found[:40]), flush=True)
        return status or 1
    print("ok   the test wrote nothing into its caller's home and XDG folders", flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main())

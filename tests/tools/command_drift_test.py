#!/usr/bin/env python3
"""The web interface and the native command table agree: every command the page calls exists in
the table (`talvoy-call --list`), and the argument keys the page sends are exactly the ones the
command reads. The page's calls are the operations table (web/src/native/operations.ts), the raw
commands (web/src/native/rawCommands.ts) and every literal `invokeCommand("name", {...})`."""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import check, summary  # noqa: E402
from private_folders import private_folders  # noqa: E402

WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "src")
ENTRY = re.compile(r'^\s+(\w+): \["(\w+)", (.+)\],$')
LIST = re.compile(r'^\{ (wrap|positional|pick): (.+) \}$')


def shape_keys(shape):
    """The top-level keys an operation's argument shape sends."""
    if shape in ('"none"', '"input"'):
        return [] if shape == '"none"' else ["input"]
    found = LIST.match(shape)
    if not found:
        return None
    kind, value = found.groups()
    return ["input"] if kind == "wrap" else json.loads(value)


def operations():
    """command -> keys from the operations table; an entry this reader cannot read is a failure."""
    text = open(os.path.join(WEB, "native", "operations.ts")).read()
    body = text.split("export const OPERATIONS", 1)[1].split("\n", 1)[1].split("\n};", 1)[0]
    calls, unreadable = {}, []
    for line in body.splitlines():
        entry = ENTRY.match(line)
        keys = shape_keys(entry.group(3)) if entry else None
        if keys is None:
            unreadable.append(line)
        else:
            calls[entry.group(2)] = keys
    check("every line of the operations table is an entry of a known shape", not unreadable, unreadable)
    return calls


def top_level_keys(literal):
    """The keys of an object literal's top level ("{ id, input: x, parts: f(a, b) }")."""
    keys, depth, part = [], 0, ""
    for ch in literal.strip()[1:-1] + ",":
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        if ch == "," and depth == 0:
            name = re.match(r"\s*(\w+)", part)
            if name:
                keys.append(name.group(1))
            part = ""
        else:
            part += ch
    return sorted(keys)


def literal_at(text, start):
    """The balanced {...} starting at `start`."""
    depth = 0
    for i in range(start, len(text)):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        if depth == 0:
            return text[start:i + 1]
    return None


def direct_calls():
    """command -> sorted keys of every invokeCommand call outside tests (None where the arguments
    are not an object literal); plug-in commands ("plugin:...") belong to the shell, not to the
    command table."""
    calls = {}
    sources = glob.glob(os.path.join(WEB, "**", "*.ts"), recursive=True) + \
        glob.glob(os.path.join(WEB, "**", "*.tsx"), recursive=True)
    for path in sources:
        if ".test." in path:
            continue
        text = open(path).read()
        for found in re.finditer(r'invokeCommand(?:<[^(]*?>)?\(\s*"([\w:|-]+)"\s*(,\s*)?', text):
            name = found.group(1)
            if name.startswith("plugin:"):
                continue
            after = found.end()
            if found.group(2) and text[after] != "{":
                keys = None  # the arguments are a value built elsewhere: only the name is checked
            else:
                keys = top_level_keys(literal_at(text, after)) if found.group(2) else []
            calls.setdefault(name, []).append((keys, os.path.relpath(path, WEB)))
    return calls


def raw_commands():
    text = open(os.path.join(WEB, "native", "rawCommands.ts")).read()
    return set(re.findall(r'invokeRaw(?:<[^(]*?>)?\(\s*"(\w+)"', text))


def main():
    call = sys.argv[1]
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, **private_folders(home))
        listed = subprocess.run([call, "--list"], capture_output=True, text=True, env=env, timeout=60)
    native = {e["name"]: sorted(e["args"]) for e in map(json.loads, listed.stdout.splitlines())}
    check("the native table lists its commands", len(native) > 0, listed.stderr[-500:])

    table = operations()
    check("the operations table has entries", len(table) > 0)
    unknown = sorted(c for c in table if c not in native)
    check("every operation's command is in the native table", not unknown, unknown)
    differing = {c: {"web": sorted(k), "native": native[c]} for c, k in table.items()
                 if c in native and sorted(k) != native[c]}
    check("every operation sends exactly the keys its command reads", not differing, differing)

    direct = direct_calls()
    unknown = sorted(c for c in direct if c not in native)
    check("every direct call's command is in the native table", not unknown, unknown)
    differing = {c: [(k, where) for k, where in uses if k is not None and k != native[c]]
                 for c, uses in direct.items() if c in native}
    differing = {c: uses for c, uses in differing.items() if uses}
    check("every direct call sends exactly the keys its command reads", not differing, differing)

    raw = raw_commands()
    check("the raw commands are found", len(raw) > 0)
    unknown = sorted(c for c in raw if c not in native)
    check("every raw command is in the native table", not unknown, unknown)
    reading = {c: native[c] for c in raw if c in native and native[c]}
    check("raw commands read no JSON keys (their body is the bytes)", not reading, reading)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

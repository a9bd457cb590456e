#!/usr/bin/env python3
"""The native domains include one another one way: the graph of includes between the top folders
of native/ has no cycle. An include counts in every spelling the compiler takes: `"asc/guards.h"`,
`<asc/guards.h>` (native/ is a public include folder) and `"../asc/guards.h"` (beside the file
first). A folder inside a domain (platform/secret_service) belongs to its domain. Also shown on a
small tree with a cycle, so the check is seen to fail."""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import check, summary  # noqa: E402

NATIVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "native")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


def included_domain(root, domains, folder, bracket, spelled):
    """The domain an include names, or None: a quoted one is looked for beside the including
    file first, then under root, as the compiler does; one in angle brackets under root only, and
    only when the file is there (<gtk/gtk.h> is the system's GTK, not the gtk domain). A quoted
    include of a file not in the tree (a generated header) goes by its first folder."""
    places = ([folder] if bracket == '"' else []) + [root]
    for place in places:
        path = os.path.normpath(os.path.join(place, spelled))
        if os.path.isfile(path):
            parts = os.path.relpath(path, root).split(os.sep)
            return parts[0] if len(parts) > 1 and parts[0] in domains else None
    first = spelled.split("/")[0]
    return first if bracket == '"' and first in domains else None


def domain_edges(root):
    """{domain: {domains it includes}} for the sources under root."""
    domains = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    edges = {d: set() for d in domains}
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            domain = os.path.relpath(path, root).split(os.sep)[0]
            with open(path, encoding="utf-8", errors="replace") as source:
                for bracket, spelled in INCLUDE.findall(source.read()):
                    included = included_domain(root, domains, folder, bracket, spelled)
                    if included and included != domain:
                        edges[domain].add(included)
    return edges


def find_cycle(edges):
    """One cycle as a list of domains (first repeated at the end), or None."""
    state = {}

    def visit(domain, path):
        state[domain] = "open"
        path.append(domain)
        for target in sorted(edges.get(domain, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target, path)
                if found:
                    return found
        path.pop()
        state[domain] = "done"
        return None

    for domain in sorted(edges):
        if domain not in state:
            found = visit(domain, [])
            if found:
                return found
    return None


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as out:
        out.write(text)


def main():
    edges = domain_edges(NATIVE)
    check("the native domains are found", {"base", "platform", "plugins", "gtk", "asc"} <= set(edges), sorted(edges))
    cycle = find_cycle(edges)
    check("no native domain includes one that includes it back", cycle is None, " -> ".join(cycle or []))

    with tempfile.TemporaryDirectory() as root:
        write(root, "base/result.h", "#pragma once\n")
        write(root, "shell/window.h", '#pragma once\n#include "base/result.h"\n#include "dialogs/picker.h"\n')
        write(root, "dialogs/picker.h", '#pragma once\n#include "base/result.h"\n')
        check("a tree whose includes point one way passes", find_cycle(domain_edges(root)) is None)
        write(root, "shell/gtk.cpp", '#include <dialogs/gtk.h>\n#include "window.h"\n')
        check("a system header named like a domain and an include beside the file are no edges",
              find_cycle(domain_edges(root)) is None, find_cycle(domain_edges(root)))
        for spelling in ('"shell/window.h"', "<shell/window.h>", '"../../shell/window.h"', '"../../shell/../shell/window.h"'):
            write(root, "dialogs/inner/picker_impl.cpp", f"#include {spelling}\n")
            check(f"an include back from a folder inside a domain is a cycle, spelled {spelling}",
                  find_cycle(domain_edges(root)) == ["dialogs", "shell", "dialogs"], find_cycle(domain_edges(root)))
    return summary()


if __name__ == "__main__":
    sys.exit(main())

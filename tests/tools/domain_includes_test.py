#!/usr/bin/env python3
"""The native domains include one another one way, as native/CMakeLists.txt orders them and as
their libraries link. A domain is a folder named by an add_subdirectory of native/CMakeLists.txt
(platform/secret_service and gtk/dialogs are domains of their own), and a file belongs to the
deepest one holding it. Two rules:

- order: a file includes only domains listed above its own (or its own); so none includes one
  that includes it back, and the GTK shell sits above `plugins` and `platform`;
- links: a file includes only domains its target links, directly or through them (DEPS of
  talvoy_domain, TEST_DEPS for a *_test.cpp, BENCH_DEPS for a *_bench.cpp, the image module's
  links for a *_vips.cpp, and those of the program or module whose add_executable or add_library
  names the file, such as app/talvoy_main.cpp).

Every file of native/ that the compiler may read counts (headers of any extension: .h, .hpp, .inc,
.ipp …; a configured `x.h.in` stands for the `x.h` it becomes), and an include counts in every
spelling the compiler resolves: `"asc/guards.h"`, `<asc/guards.h>` (native/ is a public include
folder) and `"../asc/guards.h"` (beside the file first). Each rule is also shown failing on a
small tree."""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import check, summary  # noqa: E402

NATIVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "native")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
SOURCES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inc", ".inl", ".ipp", ".ixx", ".tcc",
           ".tpp")
CONFIGURED = ".in"
# Suffixes of the sources talvoy_domain keeps out of the domain's library (cmake/talvoy.cmake).
TEST, BENCH, VIPS = "_test.cpp", "_bench.cpp", "_vips.cpp"
# The keywords of talvoy_domain's arguments.
DOMAIN_KEYWORDS = ("DEPS", "TEST_DEPS", "BENCH_DEPS", "TESTS_REGISTERED_APART")
# The target that builds every *_vips.cpp into the image module (native/image_module).
IMAGE_WORK = "talvoy_image_work"


def cmake_commands(text):
    """(command, [arguments]) of a CMake file, comments and quotes left out."""
    text = re.sub(r"#[^\n]*", "", text)
    for found in re.finditer(r"(\w+)\s*\(((?:[^()]|\([^()]*\))*)\)", text):
        yield found.group(1).lower(), [a.strip('"') for a in found.group(2).split()]


def sections(arguments, keywords):
    """{keyword: [arguments after it up to the next keyword]}; "" holds those before any."""
    found, current = {"": []}, ""
    for argument in arguments:
        if argument in keywords:
            current = argument
            found.setdefault(current, [])
        else:
            found[current].append(argument)
    return found


class Build:
    """The domains in their listed order, each target's folder, links and sources, read from
    native/CMakeLists.txt and the CMakeLists.txt of every listed folder."""

    def __init__(self, root):
        with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as top:
            self.order = [a[0] for c, a in cmake_commands(top.read()) if c == "add_subdirectory" and a]
        self.folder_of, self.links, self.named_sources, self.domain_targets = {}, {}, {}, {}
        for folder in self.order:
            path = os.path.join(root, folder, "CMakeLists.txt")
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as listed:
                    self._read(folder, cmake_commands(listed.read()))

    def _target(self, name, folder):
        self.folder_of[name] = folder
        self.links.setdefault(name, set())

    def _read(self, folder, commands):
        for command, arguments in commands:
            if command == "talvoy_domain" and arguments:
                name, parts = arguments[0], sections(arguments[1:], DOMAIN_KEYWORDS)
                library = "talvoy_" + name
                for target in (library, "talvoy::" + name, name + "_tests", name + "_bench"):
                    self._target(target, folder)
                self.links[library] |= set(parts.get("DEPS", []))
                self.links["talvoy::" + name] = {library}
                self.links[name + "_tests"] |= {library, *parts.get("TEST_DEPS", [])}
                self.links[name + "_bench"] |= {library, *parts.get("BENCH_DEPS", [])}
                self.domain_targets[folder] = (library, name + "_tests", name + "_bench")
            elif command == "add_library" and len(arguments) >= 3 and arguments[1] == "ALIAS":
                self._target(arguments[0], folder)
                self.links[arguments[0]].add(arguments[2])
            elif command in ("add_library", "add_executable") and arguments:
                self._target(arguments[0], folder)
                for source in arguments[1:]:
                    self.named_sources[f"{folder}/{source}"] = arguments[0]
            elif command == "target_link_libraries" and arguments:
                self.links.setdefault(arguments[0], set()).update(
                    a for a in arguments[1:] if a not in ("PRIVATE", "PUBLIC", "INTERFACE"))

    def domain_of(self, relative):
        """The deepest listed folder holding the file at `relative` (to native/), or None."""
        parts = relative.split(os.sep)[:-1]
        for depth in range(len(parts), 0, -1):
            if "/".join(parts[:depth]) in self.order:
                return "/".join(parts[:depth])
        return None

    def target_of(self, relative):
        """The target whose links decide what the file at `relative` may include."""
        named = self.named_sources.get(relative.replace(os.sep, "/"))
        if named:
            return named
        name = os.path.basename(relative)
        library, tests, bench = self.domain_targets.get(self.domain_of(relative), (None, None, None))
        if name.endswith(TEST):
            return tests
        if name.endswith(BENCH):
            return bench
        if name.endswith(VIPS):
            return IMAGE_WORK if IMAGE_WORK in self.links else library
        return library

    def linked_domains(self, target):
        """The domains whose targets `target` links, directly or through others, its own included."""
        seen, pending = set(), [target]
        while pending:
            name = pending.pop()
            if name in seen:
                continue
            seen.add(name)
            pending.extend(self.links.get(name, ()))
        return {self.folder_of[name] for name in seen if name in self.folder_of}


def included_file(root, folder, bracket, spelled):
    """The file of the tree an include names (relative to root), or None: a quoted one is looked for
    beside the including file first, then under root, as the compiler does; one in angle brackets
    under root only (<gtk/gtk.h> is the system's GTK unless native/gtk/gtk.h exists). A header that
    CMake configures from `x.h.in` is found as `x.h`."""
    for place in ([folder] if bracket == '"' else []) + [root]:
        path = os.path.normpath(os.path.join(place, spelled))
        if os.path.isfile(path) or os.path.isfile(path + CONFIGURED):
            relative = os.path.relpath(path, root)
            return None if relative.startswith("..") else relative
    return None


def read_by_compiler(name):
    return name.endswith(SOURCES) or (name.endswith(CONFIGURED) and name[:-len(CONFIGURED)].endswith(SOURCES))


def faults(root):
    """Every include of the tree under root that breaks a rule, as sentences in the order of their
    files' paths; and the folders holding sources that native/CMakeLists.txt does not list."""
    build = Build(root)
    found, unlisted = [], set()
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not read_by_compiler(name):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            domain = build.domain_of(relative)
            if domain is None:
                unlisted.add(os.path.dirname(relative))
                continue
            owner = build.target_of(relative)
            linked = build.linked_domains(owner)
            with open(path, encoding="utf-8", errors="replace") as source:
                includes = INCLUDE.findall(source.read())
            for bracket, spelled in includes:
                target = included_file(root, folder, bracket, spelled)
                included = build.domain_of(target) if target else None
                if included is None or included == domain:
                    continue
                include = f"{relative} includes {bracket}{spelled}{'>' if bracket == '<' else bracket}"
                if build.order.index(included) > build.order.index(domain):
                    found.append(f"{include}: {included} is listed below {domain}")
                elif included not in linked:
                    found.append(f"{include}: {owner} does not link {included}")
    return sorted(found), sorted(unlisted)


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as out:
        out.write(text)


SMALL_TREE = {
    "CMakeLists.txt": "add_subdirectory(base)\nadd_subdirectory(dialogs)\nadd_subdirectory(shell/ui)\n"
                      "# add_subdirectory(commented)\n",
    "base/CMakeLists.txt": "talvoy_domain(base)\n",
    "dialogs/CMakeLists.txt": "talvoy_domain(dialogs DEPS talvoy::base TEST_DEPS talvoy::shell_ui)\n",
    "shell/ui/CMakeLists.txt": "talvoy_domain(shell_ui\n  DEPS talvoy::dialogs # base through dialogs\n)\n"
                               "add_executable(shell_main window_main.cpp)\n"
                               "target_link_libraries(shell_main PRIVATE talvoy::shell_ui)\n",
    "base/result.h": "#pragma once\n",
    "base/settings.h.in": "#pragma once\n",
    "dialogs/picker.h": '#pragma once\n#include "base/result.h"\n#include <base/settings.h>\n',
    "shell/ui/window.h": '#pragma once\n#include "base/result.h"\n#include "dialogs/picker.h"\n',
    "shell/ui/gtk.cpp": '#include <dialogs/gtk.h>\n#include "window.h"\n#include "../ui/window.h"\n',
    "shell/ui/window_main.cpp": '#include "shell/ui/window.h"\n',
}


def small_tree_faults(changes):
    """The faults of a small tree of three domains (base; dialogs on base; shell/ui on dialogs)
    whose includes keep the rules, with `changes` ({path: text}) written over it."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**SMALL_TREE, **changes}.items():
            write(root, path, text)
        return faults(root)


def small_tree_cases():
    check("a tree whose includes follow the order and the links passes", small_tree_faults({}) == ([], []),
          small_tree_faults({}))

    # An upward include, in a file of each extension and in each spelling.
    for where in ("dialogs/picker.h", "dialogs/picker.hpp", "dialogs/inner/picker.inc", "dialogs/picker.ipp",
                  "dialogs/picker.cpp", "dialogs/picker_vips.cpp", "dialogs/table.h.in"):
        up = "../" * where.count("/")
        for spelled in ('"shell/ui/window.h"', "<shell/ui/window.h>", f'"{up}shell/ui/window.h"',
                        f'"{up}shell/ui/../ui/window.h"'):
            found = small_tree_faults({where: f"#include {spelled}\n"})[0]
            check(f"{where} including {spelled} is an upward include",
                  found == [f"{where} includes {spelled}: shell/ui is listed below dialogs"], found)
    found = small_tree_faults({"dialogs/picker_test.cpp": '#include "shell/ui/window.h"\n'})[0]
    check("a test including a domain listed below its own breaks the order though the test links it",
          found == ['dialogs/picker_test.cpp includes "shell/ui/window.h": shell/ui is listed below dialogs'], found)
    found = small_tree_faults({"CMakeLists.txt": "add_subdirectory(base)\nadd_subdirectory(shell/ui)\n"
                                                 "add_subdirectory(dialogs)\n"})[0]
    check("the order is the one native/CMakeLists.txt lists",
          found == ['shell/ui/window.h includes "dialogs/picker.h": dialogs is listed below shell/ui'], found)

    # Listed above: the including file's target decides, through what it links.
    for where, spelled in (("dialogs/picker.h", "<base/result.h>"), ("shell/ui/more.h", '"base/result.h"'),
                           ("shell/ui/window_main.cpp", '"dialogs/picker.h"')):
        found = small_tree_faults({where: f"#include {spelled}\n"})
        check(f"{where} including {spelled}, linked through another domain, passes", found == ([], []), found)
    found = small_tree_faults({"dialogs/CMakeLists.txt": "talvoy_domain(dialogs)\n"})[0]
    check("includes of a domain listed above that the target does not link fail, a configured header among them",
          found == ['dialogs/picker.h includes "base/result.h": talvoy_dialogs does not link base',
                    "dialogs/picker.h includes <base/settings.h>: talvoy_dialogs does not link base",
                    'shell/ui/window.h includes "base/result.h": talvoy_shell_ui does not link base'], found)
    found = small_tree_faults({"shell/ui/CMakeLists.txt": "talvoy_domain(shell_ui DEPS talvoy::dialogs)\n"
                                                          "add_executable(shell_main window_main.cpp)\n",
                               "shell/ui/window_main.cpp": '#include "dialogs/picker.h"\n'})[0]
    check("a program's own file includes only what the program links",
          found == ['shell/ui/window_main.cpp includes "dialogs/picker.h": shell_main does not link dialogs'], found)
    found = small_tree_faults({"loose/thing.h": "#pragma once\n"})
    check("a folder of sources that native/CMakeLists.txt does not list is named", found == ([], ["loose"]), found)


def main():
    build = Build(NATIVE)
    check("the native domains are found in their order", build.order[:1] == ["base"] and
          {"platform", "plugins", "gtk/shell", "gtk/dialogs", "app"} <= set(build.order), build.order)
    check("the GTK shell and its dialogs are listed below the platform and the plug-ins",
          min(build.order.index("gtk/shell"), build.order.index("gtk/dialogs"))
          > max(build.order.index("platform"), build.order.index("plugins")), build.order)
    found, unlisted = faults(NATIVE)
    check("every native include follows the listed order and the links", not found, "\n  ".join([""] + found))
    check("every native folder of sources is listed in native/CMakeLists.txt", not unlisted, unlisted)
    small_tree_cases()
    return summary()


if __name__ == "__main__":
    sys.exit(main())

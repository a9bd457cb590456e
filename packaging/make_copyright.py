#!/usr/bin/python3
"""Writes the Debian package's copyright file in the machine-readable format: the program's own
licence, then each npm package the web build bundled (the list the build writes, see
web/scripts/bundledPackages.ts) with its licence from its package.json and its copyright
lines from its licence file, then what the programs embed from Debian packages (the fonts the
3D studio makes from Debian's Inter, the header-only C++ libraries compiled in), each from that
package's own copyright file.

  make_copyright.py --bundled web-bundled-packages.json \\
      --embedded 'studio3d/Inter*' /usr/share/doc/fonts-inter-variable/copyright '*' \\
          "The 3D studio's fonts, embedded in the web interface." \\
      --out copyright

--embedded takes the paragraph's Files pattern, the Debian copyright file, the comma-separated
Files patterns of that file whose holders count (a pattern's own paragraph only, not the
paragraphs of single files under it) and a comment."""
import argparse
import json
import os
import re
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
# Licences whose text every Debian system has; the copyright file points there.
COMMON_LICENSES = {"Apache-2.0", "MPL-2.0", "MPL-1.1", "CC0-1.0", "GPL-2", "GPL-3", "LGPL-2.1", "LGPL-3"}
LICENSE_FILE = re.compile(r"^(licen[cs]e|copying)(\..*)?$", re.IGNORECASE)
# "Copyright 2019 Name", "Copyright (c) Name", "(c) 2019 Name", "© Name", "Copyright Name"; not the
# lower-case "copyright" of licence texts, nor their enumerated "(c) You must retain".
COPYRIGHT_LINE = re.compile(r"^\s*(?:(?P<word>Copyright|COPYRIGHT)\s*(?P<sign>\([cC]\)|©)?|\([cC]\)(?=\s*\d)|©)\s*"
                            r"(?P<holder>[0-9A-Z].*)$")
# Licence texts speak of the holder without naming one: "COPYRIGHT HOLDER BE LIABLE",
# "Copyright Holder(s) and the Author(s)", "Copyright [yyyy] [name of copyright owner]".
LICENCE_SENTENCE = re.compile(r"^(?:holders?|holder\(s\)|owners?)\b|\[yyyy\]", re.IGNORECASE)
# Font licences name each font file's notice on one line: "… Foo-Italic.ttf: Copyright 2014 …".
FILE_NOTICE = re.compile(r"\s+\S+\.(?:ttf|otf|woff2?):\s+Copyright\s+")

PROJECT = """Files: *
Copyright: Talvoy
License: proprietary
Comment: The programs talvoy and clipwright, the web interface inside talvoy and the packaging.

License: proprietary
 All rights reserved. The program may be installed and used by anyone who
 obtained it from Talvoy; it may not be sold or changed."""


def field_text(text):
    """A licence or comment text as the continuation lines of a field."""
    lines = [line.rstrip() for line in text.strip("\n").splitlines()]
    return "\n".join(" " + line if line else " ." for line in lines)


def spdx_to_debian(expression):
    """"(MPL-2.0 OR Apache-2.0)" -> "MPL-2.0 or Apache-2.0"; the format writes no brackets
    around a single choice."""
    text = expression.strip()
    if text.startswith("(") and text.endswith(")") and text.count("(") == 1:
        text = text[1:-1]
    return re.sub(r"\b(OR|AND)\b", lambda m: m.group(1).lower(), text)


def license_names(expression):
    return [name for name in re.split(r"[\s()]+|\bor\b|\band\b", expression) if name and name not in {"or", "and"}]


def license_files(folder):
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if LICENSE_FILE.match(name) and os.path.isfile(os.path.join(folder, name)))


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def statement_holders(line):
    """The holders a copyright statement names; none for any other line. A statement gives a
    year or a sign (©, (c)), or is a plain "Copyright" followed by a name: a licence's
    all-capitals "COPYRIGHT" without either is one of its disclaimers."""
    match = COPYRIGHT_LINE.match(line)
    if not match:
        return []
    dated = match.group("sign") or not match.group("word") or match.group("holder")[:1].isdigit()
    if not dated and match.group("word") != "Copyright":
        return []
    holders = (holder.strip() for holder in FILE_NOTICE.split(match.group("holder")))
    return [holder for holder in holders if holder and not LICENCE_SENTENCE.search(holder)]


def copyright_lines(texts):
    holders = []
    for text in texts:
        for line in text.splitlines():
            for holder in statement_holders(line):
                if holder not in holders:
                    holders.append(holder)
    return holders


def author_name(author):
    if isinstance(author, dict):
        return author.get("name", "")
    return re.sub(r"\s*[<(].*$", "", author or "").strip()


def licence_body(text):
    """A licence file without its title and copyright lines: the text shared by every package
    under that licence."""
    paragraphs = re.split(r"\n\s*\n", text.strip())
    while paragraphs:
        lines = [line.strip() for line in paragraphs[0].splitlines() if line.strip()]
        title = len(lines) == 1 and len(lines[0]) < 60 and not lines[0].endswith(".")
        notices = all(statement_holders(line) or line.lower().startswith("all rights reserved") for line in lines)
        if not (title or notices):
            break
        paragraphs.pop(0)
    return "\n\n".join(paragraphs)


def npm_package(folder):
    with open(os.path.join(folder, "package.json"), encoding="utf-8") as f:
        meta = json.load(f)
    name, version = meta.get("name", os.path.basename(folder)), meta.get("version", "")
    licence = meta.get("license")
    if isinstance(licence, dict):
        licence = licence.get("type")
    if not licence:
        sys.exit(f"make_copyright: {name} names no licence in its package.json")
    texts = [read(path) for path in license_files(folder)]
    holders = [h for h in copyright_lines(texts) or [author_name(meta.get("author"))] if h] or [f"the {name} authors"]
    return {"name": name, "version": version, "license": spdx_to_debian(licence), "holders": holders, "texts": texts}


def deb_paragraphs(text):
    """The paragraphs of a machine-readable copyright file as dictionaries of raw field text."""
    paragraphs = []
    for block in re.split(r"\n\s*\n(?=\S)", text.strip()):
        fields, key = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def embedded_paragraph(files, copyright_path, sections, comment, texts):
    """The paragraph of something embedded from a Debian package: the holders of the paragraphs
    of its copyright file whose Files name one of `sections`, their licence, and the texts of
    that licence's names into `texts`."""
    paragraphs = deb_paragraphs(read(copyright_path))
    chosen = [p for p in paragraphs if set(p.get("Files", "").split()) & set(sections)]
    licences = {p["License"].splitlines()[0].strip() for p in chosen}
    if not chosen or len(licences) != 1:
        sys.exit(f"make_copyright: {copyright_path} has no single licence for {', '.join(sections)}: {licences}")
    licence = licences.pop()
    holders = []
    for paragraph in chosen:
        holders += [line.strip() for line in paragraph["Copyright"].splitlines()
                    if line.strip() and line.strip() not in holders]
    wanted = set(license_names(licence))
    for paragraph in paragraphs:
        if "License" in paragraph and "Files" not in paragraph:
            name, _, body = paragraph["License"].partition("\n")
            if name.strip() in wanted:
                texts.setdefault(name.strip(), "\n".join(line[1:] if line.startswith(" ") else line
                                                          for line in body.splitlines()).replace("\n.\n", "\n\n"))
    package = os.path.basename(os.path.dirname(copyright_path))
    holders_field = "\n ".join(holders)
    return (f"Files: {files}\n"
            f"Copyright: {holders_field}\n"
            f"License: {licence}\n"
            f"Comment: {comment}\n"
            f" From Debian's {package} ({copyright_path}).")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundled", required=True, help="JSON list of the bundled package folders")
    parser.add_argument("--embedded", nargs=4, action="append", default=[],
                        metavar=("FILES", "DEBIAN_COPYRIGHT", "SECTIONS", "COMMENT"))
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.bundled, encoding="utf-8") as f:
        folders = json.load(f)

    texts = {}  # licence name -> text
    embedded = [embedded_paragraph(files, path, sections.split(","), comment, texts)
                for files, path, sections, comment in args.embedded]
    packages = sorted((npm_package(folder) for folder in folders), key=lambda p: p["name"])
    out = [f"Format: {FORMAT}\nUpstream-Name: Talvoy\nUpstream-Contact: Talvoy <support@talvoy.app>", PROJECT]
    for package in packages:
        holders = "\n ".join(package["holders"])
        out.append(f"Files: web/node_modules/{package['name']}/*\n"
                   f"Copyright: {holders}\n"
                   f"License: {package['license']}\n"
                   f"Comment: {package['name']} {package['version']}, bundled into the web interface.")
        names = license_names(package["license"])
        if len(names) == 1 and package["texts"]:
            texts.setdefault(names[0], licence_body(package["texts"][0]))
    out += embedded

    used = sorted({name for p in packages for name in license_names(p["license"])} |
                  {name for paragraph in embedded
                   for name in license_names(re.search(r"^License: (.*)$", paragraph, re.M).group(1))})
    for name in used:
        if name in COMMON_LICENSES:
            body = (f"On Debian systems, the complete text of this licence is in\n"
                    f"/usr/share/common-licenses/{name}.")
        elif name in texts:
            body = texts[name]
        else:
            sys.exit(f"make_copyright: no text for the licence {name}: no bundled package under it alone ships one")
        out.append(f"License: {name}\n{field_text(body)}")

    with open(args.out + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n\n".join(out) + "\n")
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()

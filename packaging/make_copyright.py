#!/usr/bin/python3
"""Writes the Debian package's copyright file in the machine-readable format: the program's own
licence, then each npm package the web build bundled (the list the build writes, see
web/scripts/bundledPackages.ts) with its licence from its package.json and its copyright
lines from its licence file, then the fonts the 3D studio makes from Debian's Inter.

  make_copyright.py --bundled web-bundled-packages.json \\
      --font-copyright /usr/share/doc/fonts-inter-variable/copyright --out copyright"""
import argparse
import json
import os
import re
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
# Licences whose text every Debian system has; the copyright file points there.
COMMON_LICENSES = {"Apache-2.0", "MPL-2.0", "MPL-1.1", "CC0-1.0", "GPL-2", "GPL-3", "LGPL-2.1", "LGPL-3"}
LICENSE_FILE = re.compile(r"^(licen[cs]e|copying)(\..*)?$", re.IGNORECASE)
# "Copyright 2019 Name", "Copyright (c) Name", "(c) 2019 Name", "© Name"; not the lower-case
# "copyright" of licence texts, nor their enumerated "(c) You must retain".
COPYRIGHT_LINE = re.compile(r"^\s*(?:(?:Copyright|COPYRIGHT)\s*(?:\([cC]\)|©)?|\([cC]\)(?=\s*\d)|©)\s*(?P<holder>[0-9A-Z].*)$")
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


def copyright_lines(texts):
    holders = []
    for text in texts:
        for line in text.splitlines():
            match = COPYRIGHT_LINE.match(line)
            if not match:
                continue
            for holder in FILE_NOTICE.split(match.group("holder")):
                holder = holder.strip()
                # Licence texts: "Copyright [yyyy] [name of copyright owner]", "Copyright Holder(s)".
                template = "[yyyy]" in holder or holder.startswith(("Holder", "Owner"))
                if holder and not template and holder not in holders:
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
        notices = all(COPYRIGHT_LINE.match(line) or line.lower().startswith("all rights reserved") for line in lines)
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


def font_paragraph(copyright_path, texts):
    paragraphs = deb_paragraphs(read(copyright_path))
    main = next(p for p in paragraphs if p.get("Files", "").strip() == "*")
    for paragraph in paragraphs:
        if "License" in paragraph and "Files" not in paragraph:
            name, _, body = paragraph["License"].partition("\n")
            texts.setdefault(name.strip(), "\n".join(line[1:] if line.startswith(" ") else line
                                                      for line in body.splitlines()).replace("\n.\n", "\n\n"))
    copyright_field = main["Copyright"].replace("\n", "\n ")
    return (f"Files: studio3d/Inter*\n"
            f"Copyright: {copyright_field}\n"
            f"License: {main['License'].splitlines()[0].strip()}\n"
            f"Comment: The 3D studio's fonts, made at build time from Debian's fonts-inter-variable\n"
            f" ({copyright_path}) and embedded in the web interface.")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundled", required=True, help="JSON list of the bundled package folders")
    parser.add_argument("--font-copyright", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.bundled, encoding="utf-8") as f:
        folders = json.load(f)

    texts = {}  # licence name -> text
    font = font_paragraph(args.font_copyright, texts)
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
    out.append(font)

    used = sorted({name for p in packages for name in license_names(p["license"])} |
                  set(license_names(re.search(r"^License: (.*)$", font, re.M).group(1))))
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

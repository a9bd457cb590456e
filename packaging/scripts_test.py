#!/usr/bin/python3
"""The packaging scripts on small fixtures: make_copyright.py on a node_modules folder with an MIT
package, an OFL font package and an Apache package that names no holder, plus a header library's
Debian copyright file; make_update.py on stand-in program files."""
import base64
import importlib.util
import json
import os
import platform
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
TESTDATA = HERE / "testdata"


def load(name):
    spec = importlib.util.spec_from_file_location(name, HERE / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


make_copyright = load("make_copyright")

HEADER_LIBRARY_COPYRIGHT = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: demo-json

Files: *
Copyright: 2013-2022 Jane Lib
License: Expat

Files: include/demo/detail/dtoa.hpp
Copyright: 2009 Other Person
License: Expat

Files: tests/thirdparty/*
Copyright: Test Suite Authors
License: Expat

License: Expat
 Permission is hereby granted, free of charge, to any person obtaining a copy.
 .
 THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR NOTHING.

License: MIT
 The Debian file's own MIT wording.
"""


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


class CopyrightHolders(unittest.TestCase):
    def test_only_copyright_statements_name_holders(self):
        cases = [
            ("COPYRIGHT HOLDER BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY,", []),
            ("COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER", []),
            ("Copyright Holder(s) and the Author(s) or with their explicit written", []),
            ("Copyright Holder. This restriction only applies to the primary font name as", []),
            ("Copyright [yyyy] [name of copyright owner]", []),
            ("copyright notice and this permission notice", []),
            ("(c) You must retain, in the Source form of any Derivative Works", []),
            ("COPYRIGHT (C) 2019 ACME CORP", ["2019 ACME CORP"]),
            ("Copyright JS Foundation and other contributors", ["JS Foundation and other contributors"]),
            ("Copyright (c) Meta Platforms, Inc. and affiliates.", ["Meta Platforms, Inc. and affiliates."]),
            ("Copyright © 2020 Name", ["2020 Name"]),
            ("(c) 2019 Name", ["2019 Name"]),
            ("© Name", ["Name"]),
            ("Copyright 2014 The Demo Authors Demo-Italic.ttf: Copyright 2014 The Demo Authors",
             ["2014 The Demo Authors", "2014 The Demo Authors"]),
        ]
        for line, holders in cases:
            with self.subTest(line=line):
                self.assertEqual(make_copyright.statement_holders(line), holders)

    def test_the_file_names_real_holders_and_the_embedded_libraries(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            modules = root / "node_modules"
            mit, apache = modules / "demo-mit", modules / "demo-apache"
            font = modules / "@fontsource-variable/demo-font"
            write(mit / "package.json", json.dumps({"name": "demo-mit", "version": "1.0.0", "license": "MIT"}))
            mit_text = (TESTDATA / "MIT.txt").read_text()
            write(mit / "LICENSE", f"MIT License\n\nCopyright (c) 2020 Jane Doe\n\n{mit_text}")
            write(font / "package.json", json.dumps({"name": "@fontsource-variable/demo-font", "version": "5.0.0",
                                                     "license": "OFL-1.1"}))
            notice = "Copyright 2014 The Demo Project Authors (https://example.org)"
            write(font / "LICENSE", f"{notice} Demo-Italic.ttf: {notice}\n\n" + (TESTDATA / "OFL-1.1.txt").read_text())
            write(apache / "package.json", json.dumps({"name": "demo-apache", "version": "2.0.0",
                                                       "license": "Apache-2.0",
                                                       "author": "Ann Author <ann@example.org>"}))
            write(apache / "LICENSE", "Copyright [yyyy] [name of copyright owner]\n\nApache License text.")
            write(root / "bundled.json", json.dumps([str(mit), str(font), str(apache)]))
            library = root / "doc/demo-json-dev/copyright"
            write(library, HEADER_LIBRARY_COPYRIGHT)

            out = root / "copyright"
            subprocess.run([sys.executable, HERE / "make_copyright.py", "--bundled", root / "bundled.json",
                            "--embedded", "demo/*", library, "*,include/demo/detail/dtoa.hpp", "Compiled into talvoy.",
                            "--out", out], check=True)
            paragraphs = make_copyright.deb_paragraphs(out.read_text(encoding="utf-8"))

        files = {p["Files"]: p for p in paragraphs if "Files" in p}
        holders = {name: [line.strip() for line in p["Copyright"].splitlines()] for name, p in files.items()}
        self.assertEqual(holders["web/node_modules/demo-mit/*"], ["2020 Jane Doe"])
        self.assertEqual(holders["web/node_modules/@fontsource-variable/demo-font/*"],
                         ["2014 The Demo Project Authors (https://example.org)"])
        self.assertEqual(holders["web/node_modules/demo-apache/*"], ["Ann Author"])
        self.assertEqual(holders["demo/*"], ["2013-2022 Jane Lib", "2009 Other Person"])
        self.assertEqual(files["demo/*"]["License"], "Expat")
        self.assertIn("From Debian's demo-json-dev", files["demo/*"]["Comment"])

        licences = {p["License"].partition("\n")[0]: p["License"]
                    for p in paragraphs if "Files" not in p and "License" in p}
        self.assertEqual(sorted(licences), ["Apache-2.0", "Expat", "MIT", "OFL-1.1", "proprietary"])
        self.assertIn("/usr/share/common-licenses/Apache-2.0", licences["Apache-2.0"])
        self.assertIn("Permission is hereby granted", licences["MIT"])  # the package's text, not the Debian file's
        self.assertIn("SIL OPEN FONT LICENSE", licences["OFL-1.1"])

    def test_an_embedded_section_with_two_licences_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            write(root / "bundled.json", "[]")
            write(root / "copyright", HEADER_LIBRARY_COPYRIGHT.replace("2009 Other Person\nLicense: Expat",
                                                                       "2009 Other Person\nLicense: MIT"))
            run = subprocess.run([sys.executable, HERE / "make_copyright.py", "--bundled", root / "bundled.json",
                                  "--embedded", "demo/*", root / "copyright", "*,include/demo/detail/dtoa.hpp", "x",
                                  "--out", root / "out"], capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("has no single licence", run.stderr)
            self.assertFalse((root / "out").exists())


class UpdatePackage(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = Path(self.tmp.name)
        for name, mode in (("talvoy", 0o755), ("talvoy-images.so", 0o755), ("clipwright", 0o755), ("NOTES", 0o600)):
            write(self.root / "build" / name, f"{name} bytes")
            os.chmod(self.root / "build" / name, mode)
        machine = platform.machine()
        self.key = "linux-" + {"amd64": "x86_64", "arm64": "aarch64"}.get(machine.lower(), machine)
        self.zip_name = f"talvoy-0.5.0-{self.key}.zip"

    def tearDown(self):
        self.tmp.cleanup()

    def make(self, names, *extra):
        return subprocess.run([sys.executable, HERE / "make_update.py", "--version", "0.5.0",
                               "--url-base", "https://download.example.org/", "--out", self.root / "dist", *extra,
                               *[self.root / "build" / name for name in names]], capture_output=True, text=True)

    def test_the_program_and_its_image_module_are_required_once(self):
        for names in (["talvoy", "clipwright"], ["talvoy-images.so", "clipwright"],
                      ["talvoy", "talvoy-images.so", "talvoy"]):
            with self.subTest(names=names):
                run = self.make(names)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn("talvoy-images.so", run.stderr)
                self.assertFalse((self.root / "dist").exists())

    def test_the_zip_is_reproducible_and_latest_json_needs_the_matching_signature(self):
        names = ["talvoy", "talvoy-images.so", "clipwright", "NOTES"]
        first = self.make(names)
        self.assertEqual(first.returncode, 0, first.stderr)
        trusted = f"version:0.5.0 platform:{self.key} file:{self.zip_name}"
        self.assertIn(f'-t "{trusted}"', first.stdout)
        self.assertFalse((self.root / "dist/latest.json").exists())
        archive = self.root / "dist" / self.zip_name
        zip_bytes = archive.read_bytes()
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(z.namelist(), names)
            modes = {info.filename: (info.external_attr >> 16) & 0o777 for info in z.infolist()}
            self.assertEqual(modes, {"talvoy": 0o755, "talvoy-images.so": 0o755, "clipwright": 0o755, "NOTES": 0o644})
            self.assertEqual(z.read("talvoy-images.so"), b"talvoy-images.so bytes")

        signature = self.root / "zip.minisig"
        signature.write_text("untrusted comment: x\nRWQ=\ntrusted comment: version:0.4.0\nRWQ=\n")
        refused = self.make(names, "--signature", signature)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("trusted comment must be", refused.stderr)

        signature.write_text(f"untrusted comment: x\nRWQ=\ntrusted comment: {trusted}\nRWQ=\n")
        signed = self.make(names, "--signature", signature)
        self.assertEqual(signed.returncode, 0, signed.stderr)
        self.assertEqual(archive.read_bytes(), zip_bytes)
        latest = json.loads((self.root / "dist/latest.json").read_text())
        self.assertEqual(latest["version"], "0.5.0")
        entry = latest["platforms"][self.key]
        self.assertEqual(entry["url"], f"https://download.example.org/{self.zip_name}")
        self.assertEqual(base64.b64decode(entry["signature"]), signature.read_bytes())


if __name__ == "__main__":
    unittest.main()

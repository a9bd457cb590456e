#!/usr/bin/env python3
"""Build files that once drove the program's memory up, in a Downloads folder beside readable
builds: an .ipa whose classic end record says 1 entry while its ZIP64 record lists a million
real ones, an .ipa that really holds a million entries, and an .aab whose manifest is 4 million
tiny protobuf fields. find_local_builds and pick_build_file answer every one, the readable builds
are still listed, and the process's peak memory (VmHWM, read from /proc while it still runs)
stays under 64 MB.

    hostile_archives_test.py <talvoy-call>
"""
import json
import os
import shutil
import sys
import tempfile
import time
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))
from checks import check, summary  # noqa: E402
from tools_test import Caller, private_env  # noqa: E402
from make_corpus import zip64_archive  # noqa: E402

PEAK_LIMIT_KB = 64 * 1024


def pb_varint(value):
    out = bytearray()
    while True:
        out.append((value & 0x7F) | (0x80 if value > 0x7F else 0))
        value >>= 7
        if not value:
            return bytes(out)


def pb_bytes(field, data):
    return pb_varint(field << 3 | 2) + pb_varint(len(data)) + data


def many_field_manifest(fields):
    """A manifest naming its package, followed by `fields` two-byte varint fields."""
    attribute = pb_bytes(2, b"package") + pb_bytes(3, b"com.example.fields")
    return pb_bytes(1, pb_bytes(3, b"manifest") + pb_bytes(4, attribute)) + b"\x78\x00" * fields


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def main():
    call = sys.argv[1]
    home = tempfile.mkdtemp(prefix="talvoy-hostile-archives-")
    try:
        downloads = os.path.join(home, "Downloads")
        os.makedirs(downloads)
        files = {
            "Smuggled.ipa": zip64_archive(1_000_000, classic_entries=1, folder=b""),
            "Crowded.ipa": zip64_archive(1_000_000, classic_entries=0xFFFF, folder=b""),
        }
        for name, data in files.items():
            with open(os.path.join(downloads, name), "wb") as f:
                f.write(data)
        write_zip(os.path.join(downloads, "Fields.aab"),
                  [("base/manifest/AndroidManifest.xml", many_field_manifest(4_000_000))])
        write_zip(os.path.join(downloads, "Good.ipa"), [("Payload/Good.app/Info.plist", (
            b'<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIdentifier</key>'
            b"<string>com.example.good</string></dict></plist>"))])
        now = time.time()
        order = ["Good.ipa", "Fields.aab", "Crowded.ipa", "Smuggled.ipa"]  # newest first
        for age, name in enumerate(order):
            os.utime(os.path.join(downloads, name), (now - 60 * age, now - 60 * age))
        check("the bundle of 4 million fields is small", os.path.getsize(os.path.join(downloads, "Fields.aab")) < 64_000,
              os.path.getsize(os.path.join(downloads, "Fields.aab")))

        env = private_env(home)
        script = os.path.join(home, "dialogs.json")
        picks = ["Smuggled.ipa", "Crowded.ipa", "Fields.aab"]
        with open(script, "w") as f:
            json.dump({"pick": [[os.path.join(downloads, name)] for name in picks]}, f)
        env["TALVOY_TEST_DIALOGS"] = script
        caller = Caller(call, env)
        scan = caller.send({"command": "find_local_builds", "args": {"input": {"downloads": True}}})
        chosen = [caller.send({"command": "pick_build_file", "args": {"kind": name[-3:], "root": None}})
                  for name in picks]
        again = caller.send({"command": "find_local_builds", "args": {"input": {"downloads": True}}})
        peak = peak_kb(caller.process.pid)
        status, _, err = caller.close()

        listed = [(b["fileName"], b.get("appId")) for b in scan.get("ok", [])]
        check("a scan lists the readable builds, the smuggled count without identity, and leaves out the crowded one",
              listed == [("Good.ipa", "com.example.good"), ("Fields.aab", "com.example.fields"),
                         ("Smuggled.ipa", None)], scan)
        check("a second scan answers the same", again == scan, again)
        check("choosing each answers its refusal or its identity",
              [c.get("error", c.get("ok", {}).get("appId")) for c in chosen]
              == [None, "The build file's archive lists too many entries", "com.example.fields"]
              and chosen[0].get("ok", {}).get("fileName") == "Smuggled.ipa", chosen)
        # The sanitizer build's shadow memory and quarantine say nothing of the program's own peak.
        if "--sanitized" not in sys.argv[2:]:
            check("the process stays under 64 MB at its peak", 0 < peak < PEAK_LIMIT_KB, "%d kB" % peak)
        check("the process ends normally", status == 0, [status, err[-2000:]])
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Build files that once drove the program's memory up, each set in a Downloads folder beside a
readable build:
- archives: an .ipa whose classic end record says 1 entry while its ZIP64 record lists a million
  real ones, an .ipa that really holds a million entries, and an .aab whose manifest is 4 million
  tiny protobuf fields;
- property lists: .ipa files of a few hundred bytes whose binary Info.plist references one string
  150,000 times (150 MB once libplist has copied it at every reference) or 199,000 times
  (1.59 GB), beside one whose strings come to 1.5 MB once expanded, which is still read.
find_local_builds and pick_build_file answer every one (the property lists within a second,
stretched by the load setting), the readable builds are still listed, and the process's peak
memory (VmHWM, read from /proc while it still runs) stays under 64 MB.

    hostile_archives_test.py <talvoy-call> [--sanitized]
"""
import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))
from checks import check, summary  # noqa: E402
from make_corpus import archive, pb_bytes, shared_string_plist, zip64_archive  # noqa: E402
from tools_test import Caller, peak_kb, private_env  # noqa: E402
from webdriver import scaled  # noqa: E402

PEAK_LIMIT_KB = 64 * 1024
SANITIZED = "--sanitized" in sys.argv[2:]
GOOD_PLIST = (b'<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIdentifier</key>'
              b"<string>com.example.good</string></dict></plist>")


def many_field_manifest(fields):
    """A manifest naming its package, followed by `fields` two-byte varint fields."""
    attribute = pb_bytes(2, b"package") + pb_bytes(3, b"com.example.fields")
    return pb_bytes(1, pb_bytes(3, b"manifest") + pb_bytes(4, attribute)) + b"\x78\x00" * fields


def ipa(plist):
    return archive([("Payload/App.app/Info.plist", plist)])


class Scan:
    """One talvoy-call over a fresh Downloads folder holding `files` (name → bytes, newest first):
    a scan, a choice of each of `picks`, a second scan; every answer timed, the peak read before
    the process ends."""

    def __init__(self, call, files, picks):
        home = tempfile.mkdtemp(prefix="talvoy-hostile-archives-")
        try:
            downloads = os.path.join(home, "Downloads")
            os.makedirs(downloads)
            now = time.time()
            for age, (name, data) in enumerate(files.items()):
                path = os.path.join(downloads, name)
                with open(path, "wb") as f:
                    f.write(data)
                os.utime(path, (now - 60 * age, now - 60 * age))
            env = private_env(home)
            script = os.path.join(home, "dialogs.json")
            with open(script, "w") as f:
                json.dump({"pick": [[os.path.join(downloads, name)] for name in picks]}, f)
            env["TALVOY_TEST_DIALOGS"] = script
            caller = Caller(call, env)
            self.seconds = []
            scan_line = {"command": "find_local_builds", "args": {"input": {"downloads": True}}}
            self.scan = self.timed(caller, scan_line)
            self.chosen = [self.timed(caller, {"command": "pick_build_file", "args": {"kind": name[-3:], "root": None}})
                           for name in picks]
            self.again = self.timed(caller, scan_line)
            self.peak = peak_kb(caller.process.pid)
            self.status, _, self.err = caller.close()
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def timed(self, caller, line):
        start = time.monotonic()
        answer = caller.send(line)
        self.seconds.append(round(time.monotonic() - start, 3))
        return answer

    def listed(self):
        return [(b["fileName"], b.get("appId")) for b in self.scan.get("ok", [])]

    def check_ends_within_memory(self, what):
        check(what + ": a second scan answers the same", self.again == self.scan, self.again)
        # The sanitizer build's shadow memory and quarantine say nothing of the program's own peak.
        if not SANITIZED:
            check(what + ": the process stays under 64 MB at its peak", 0 < self.peak < PEAK_LIMIT_KB,
                  "%d kB" % self.peak)
        check(what + ": the process ends normally", self.status == 0, [self.status, self.err[-2000:]])


def archives(call):
    fields = archive([("base/manifest/AndroidManifest.xml", many_field_manifest(4_000_000))])
    check("the bundle of 4 million fields is small", len(fields) < 64_000, len(fields))
    files = {"Good.ipa": ipa(GOOD_PLIST), "Fields.aab": fields,
             "Crowded.ipa": zip64_archive(1_000_000, classic_entries=0xFFFF, folder=b""),
             "Smuggled.ipa": zip64_archive(1_000_000, classic_entries=1, folder=b"")}
    run = Scan(call, files, ["Smuggled.ipa", "Crowded.ipa", "Fields.aab"])
    check("a scan lists the readable builds, the smuggled count without identity, and leaves out the crowded one",
          run.listed() == [("Good.ipa", "com.example.good"), ("Fields.aab", "com.example.fields"),
                           ("Smuggled.ipa", None)], run.scan)
    check("choosing each answers its refusal or its identity",
          [c.get("error", c.get("ok", {}).get("appId")) for c in run.chosen]
          == [None, "The build file's archive lists too many entries", "com.example.fields"]
          and run.chosen[0].get("ok", {}).get("fileName") == "Smuggled.ipa", run.chosen)
    run.check_ends_within_memory("archives")


def property_lists(call):
    shared, vast = ipa(shared_string_plist(150_000, 1_000)), ipa(shared_string_plist(199_000, 8_000))
    check("the .ipa files that expand to 150 MB and 1.59 GB are a few hundred bytes",
          len(shared) < 500 and len(vast) < 500, [len(shared), len(vast)])
    files = {"Good.ipa": ipa(GOOD_PLIST), "Expanded.ipa": ipa(shared_string_plist(1_500, 1_000, "com.example.expanded")),
             "Shared.ipa": shared, "Vast.ipa": vast}
    run = Scan(call, files, ["Shared.ipa", "Vast.ipa", "Expanded.ipa"])
    check("a scan lists the readable builds and leaves out the shared strings",
          run.listed() == [("Good.ipa", "com.example.good"), ("Expanded.ipa", "com.example.expanded")], run.scan)
    refused = {"error": "The build's Info.plist holds too many values to read"}
    check("choosing each answers its refusal or its identity",
          run.chosen[:2] == [refused, refused]
          and run.chosen[2].get("ok", {}).get("appId") == "com.example.expanded", run.chosen)
    check("every scan and choice answers within a second", max(run.seconds) < scaled(1), run.seconds)
    print("     sizes %s bytes, answers %s s, peak %d kB" % ([len(shared), len(vast)], run.seconds, run.peak))
    run.check_ends_within_memory("property lists")


def main():
    call = sys.argv[1]
    archives(call)
    property_lists(call)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

"""Crash safety of App Store and Google Play build uploads: talvoy-call is killed (SIGKILL) while
the fake holds one request of the upload, then a new talvoy-call with --resume finishes the job.
The key lives in a keyring on a private session bus, so it survives the kill.

    build_upload_crash_test.py <talvoy-call> <talvoy-fakes>
"""
import json
import os
import plistlib
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tools_test import (  # noqa: E402
    Caller, Fakes, KEY_ID, logged, main_on_private_bus, new_p8_key, private_env, save_key, unlock_keyring, wait_for_held)
from checks import check  # noqa: E402

APP = {"id": "6446000001", "name": "Tide", "bundle_id": "com.example.tide", "sku": "TIDE1"}
# Where the first run is killed: the request the fake holds.
KILL_POINTS = {
    "after the upload's creation": "POST:/v1/buildUploadFiles",
    "after the reservation": "PUT:/parts/*/0",
    "after a part": "PUT:/parts/*/1",
    "with the commit unanswered": "PATCH:/v1/buildUploadFiles/*",
    "during the polls": "GET:/v1/buildUploads/*",
}


PACKAGE = "com.example.tide"
PLAY_API = "androidpublisher.googleapis.com"
# Where a Google Play upload is killed: the n-th request of the Play fake held unanswered (1 is the
# token, 2 the edit, 3 the session start, 4 and 5 the two chunks, 6 the track read, 7 its write,
# 8 the validation, 9 the commit), with the request that must be the one held.
PLAY_KILL_POINTS = {
    "after the session start": (4, "PUT", "/bundles"),
    "after a chunk": (5, "PUT", "/bundles"),
    "before the commit": (9, "POST", ":commit"),
}


def kill_and_finish(call, env, fakes, first, name, job):
    """Kills the first talvoy-call, then checks that a resuming one brings the job to its end."""
    first.process.kill()
    first.process.communicate(timeout=30)
    second = Caller(call, env, "--secret-service", "--resume", *fakes.mapping_args())
    ended = second.send({"wait_job": job, "timeout_ms": 90000})
    check(f"{name}: the resumed job completes", ended.get("ok", {}).get("status") == "completed", ended)
    second.close()


def protobuf_field(number, payload):
    def varint(n):
        out = b""
        while True:
            byte, n = n & 0x7F, n >> 7
            out += bytes([byte | (0x80 if n else 0)])
            if not n:
                return out
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def write_aab(path):
    attribute = (protobuf_field(1, b"http://schemas.android.com/apk/res/android") + protobuf_field(2, b"package")
                 + protobuf_field(3, PACKAGE.encode()))
    manifest = protobuf_field(1, protobuf_field(3, b"manifest") + protobuf_field(4, attribute))
    with zipfile.ZipFile(path, "w") as aab:
        aab.writestr("base/manifest/AndroidManifest.xml", manifest)
        aab.writestr("base/dex/classes.dex", os.urandom(12 * 1024 * 1024), zipfile.ZIP_STORED)


def rsa_key(home):
    path = os.path.join(home, "play-key.pem")
    subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path],
                   check=True, capture_output=True)
    with open(path) as f:
        return f.read()


def kill_and_resume_play(call, fakes_program, home, name, point):
    nth, method, path_end = point
    env = private_env(home)
    os.makedirs(os.path.join(home, "Downloads"))
    build = os.path.join(home, "Downloads", "Tide.aab")
    write_aab(build)
    pem = rsa_key(home)
    state = os.path.join(home, "state.json")
    log = os.path.join(home, "requests.jsonl")
    with open(state, "w") as f:
        json.dump({"google_play": {"keys": [pem], "apps": {PACKAGE: {
            "details": {"defaultLanguage": "en-US"},
            "tracks": [{"track": "internal", "releases": [{"versionCodes": ["1"], "status": "completed"}]}],
            "bundles": [{"versionCode": 1}]}}}}, f)
    fakes = Fakes(fakes_program, env, "--state", state, "--log", log)
    try:
        first = Caller(call, env, "--secret-service", *fakes.mapping_args())
        key_file = json.dumps({"type": "service_account", "client_email": "ci@example.iam.gserviceaccount.com",
                               "private_key": pem, "token_uri": "https://oauth2.googleapis.com/token"})
        saved = first.send({"command": "save_google_play_credential", "args": {"input": {
            "label": "Play", "serviceAccountJson": key_file}}})
        credential = saved.get("ok", {}).get("id", "")
        found = first.send({"command": "find_local_builds", "args": {"input": {"downloads": True}}})
        check(f"{name}: the bundle in Downloads is found", [b.get("fileName") for b in found.get("ok", [])] == ["Tide.aab"],
              found)
        check(f"{name}: the fake takes the hold", fakes.control({"hold_nth": nth, "host": PLAY_API}) == {"ok": True})
        started = first.send({"command": "start_build_upload", "args": {"input": {
            "credentialId": credential, "store": "google_play", "app": PACKAGE, "path": build}}})
        job = started.get("ok", {}).get("id", "")
        check(f"{name}: the upload job starts", bool(job), started)
        check(f"{name}: the fake holds a request", wait_for_held(log))
        kill_and_finish(call, env, fakes, first, name, job)
    finally:
        fakes.close()

    requests = logged(log)
    held = [(r["method"], r["path"]) for r in requests if r.get("held")]
    check(f"{name}: the held request is the one named", len(held) == 1 and held[0][0] == method
          and held[0][1].endswith(path_end), held)
    commits = [r for r in requests if r["path"].endswith(":commit") and r.get("status") == 200]
    check(f"{name}: one edit is committed", len(commits) == 1, [(r["method"], r["path"]) for r in requests])
    writes = [json.loads(r["body"]) for r in requests if r["method"] == "PUT" and r["path"].endswith("/tracks/internal")]
    drafts = [rel for rel in (writes[-1]["releases"] if writes else []) if rel.get("status") == "draft"]
    check(f"{name}: the track gets one new draft beside its live release",
          writes and drafts == [{"versionCodes": ["2"], "status": "draft"}]
          and writes[-1]["releases"][0] == {"versionCodes": ["1"], "status": "completed"}, writes)


def write_ipa(path):
    plist = plistlib.dumps({"CFBundleShortVersionString": "1.0", "CFBundleVersion": "3",
                            "CFBundleIdentifier": "com.example.tide"})
    with zipfile.ZipFile(path, "w") as ipa:
        ipa.writestr("Payload/Tide.app/Info.plist", plist)
        ipa.writestr("Payload/Tide.app/Tide", os.urandom(12 * 1024 * 1024), zipfile.ZIP_STORED)


def kill_and_resume(call, fakes_program, home, name, hold):
    env = private_env(home)
    os.makedirs(os.path.join(home, "Downloads"))
    write_ipa(os.path.join(home, "Downloads", "Tide.ipa"))
    pem = new_p8_key(home, KEY_ID)
    state = os.path.join(home, "state.json")
    log = os.path.join(home, "requests.jsonl")
    with open(state, "w") as f:
        json.dump({"app_store_connect": {"keys": [{"key_id": KEY_ID, "pem": pem}], "apps": [APP]}}, f)
    fakes = Fakes(fakes_program, env, "--state", state, "--log", log, "--hold-once", hold)
    try:
        first = Caller(call, env, "--secret-service", *fakes.mapping_args())
        credential = save_key(first, pem).get("ok", {}).get("id", "")
        found = first.send({"command": "find_local_builds", "args": {"input": {"downloads": True}}})
        check(f"{name}: the build in Downloads is found", [b.get("fileName") for b in found.get("ok", [])] == ["Tide.ipa"],
              found)
        started = first.send({"command": "start_build_upload", "args": {"input": {
            "credentialId": credential, "store": "apple", "app": APP["id"],
            "path": os.path.join(home, "Downloads", "Tide.ipa")}}})
        job = started.get("ok", {}).get("id", "")
        check(f"{name}: the upload job starts", bool(job), started)
        check(f"{name}: the fake holds {hold}", wait_for_held(log))
        kill_and_finish(call, env, fakes, first, name, job)
    finally:
        fakes.close()

    requests = logged(log)
    calls = [(r["method"], r["path"], r.get("status")) for r in requests]
    creations = [c for c in calls if c[:2] == ("POST", "/v1/buildUploads")]
    commits = [i for i, c in enumerate(calls) if c[0] == "PATCH" and c[1].startswith("/v1/buildUploadFiles/") and c[2] == 200]
    check(f"{name}: one build upload is created", len(creations) == 1, calls)
    check(f"{name}: one file is committed", len(commits) == 1, calls)
    check(f"{name}: no part is sent after the commit",
          commits and not any(c[0] == "PUT" for c in calls[commits[0]:]), calls)
    check_parts_once(name, calls, calls[commits[0]][1].rsplit("/", 1)[1] if commits else None)


def check_parts_once(name, calls, committed):
    """Per file, how often each part arrived: never twice, and the committed file's every part once."""
    arrived = {}
    for method, path, status in calls:
        if method == "PUT" and path.startswith("/parts/") and status == 200:
            file_id, index = path.split("/")[2:4]
            arrived.setdefault(file_id, {}).setdefault(int(index), 0)
            arrived[file_id][int(index)] += 1
    twice = {f: parts for f, parts in arrived.items() if any(n > 1 for n in parts.values())}
    check(f"{name}: no file gets a part twice", not twice, twice)
    parts = arrived.get(committed, {})
    check(f"{name}: the committed file got each of its parts once",
          parts and sorted(parts) == list(range(len(parts))) and set(parts.values()) == {1}, arrived)


def on_bus(call, fakes_program, home):
    unlock_keyring()
    for index, (name, hold) in enumerate(KILL_POINTS.items()):
        case_home = os.path.join(home, f"case-{index}")
        os.makedirs(case_home)
        kill_and_resume(call, fakes_program, case_home, name, hold)
    for index, (name, point) in enumerate(PLAY_KILL_POINTS.items()):
        case_home = os.path.join(home, f"play-{index}")
        os.makedirs(case_home)
        kill_and_resume_play(call, fakes_program, case_home, name, point)


def main():
    return main_on_private_bus(__file__, on_bus, "talvoy-upload-crash-")


if __name__ == "__main__":
    sys.exit(main())

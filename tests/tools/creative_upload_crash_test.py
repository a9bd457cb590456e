"""Crash safety of creative uploads into the App Store asset library: talvoy-call is killed
(SIGKILL) while the fake holds one request of the upload, then a new talvoy-call makes the same
call, which ends with one reserved and committed asset. The key lives in a keyring on a private
session bus, so it survives the kill.

    creative_upload_crash_test.py <talvoy-call> <talvoy-fakes>
"""
import base64
import hashlib
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tools_test import (  # noqa: E402
    Caller, Fakes, KEY_ID, logged, main_on_private_bus, new_p8_key, private_env, save_key, unlock_keyring, wait_for_held)
from checks import check  # noqa: E402

APP_ID = "6446000001"
PART_SIZE = 4096
CREATIVE = os.urandom(10 * 1024)  # three parts of 4 KiB
ASSETS = "/v1/appAssetLibraryImages"
# Where the first run is killed: ("hold-once", pattern) is held unanswered; ("apply-and-hold", n)
# lets the fake make the n-th request's change and then holds its answer.
KILL_POINTS = {
    "reserved with its answer held": ("apply-and-hold", 4),  # after the library, the list, the download
    "after a part": ("hold-once", "PUT:/assets/*/1"),
    "before the commit": ("hold-once", "PATCH:" + ASSETS + "/*"),
}


def upload_call(credential):
    return {"command": "upload_asc_creative", "args": {"input": {
        "credentialId": credential, "appId": APP_ID, "url": "https://exports.example-cdn.net/exports/shot.png",
        "fileName": "shot.png", "checksum": hashlib.sha256(CREATIVE).hexdigest(), "category": "CREATIVE_ASSETS",
        "video": False}}}


def kill_and_call_again(call, fakes_program, home, name, point):
    env = private_env(home)
    pem = new_p8_key(home, KEY_ID)
    state = os.path.join(home, "state.json")
    log = os.path.join(home, "requests.jsonl")
    with open(state, "w") as f:
        json.dump({"app_store_connect": {
            "keys": [{"key_id": KEY_ID, "pem": pem}], "asset_part_size": PART_SIZE,
            "creatives": [{"path": "/exports/shot.png", "base64": base64.b64encode(CREATIVE).decode()}]}}, f)
    kind, where = point
    extra = ["--hold-once", where] if kind == "hold-once" else []
    fakes = Fakes(fakes_program, env, "--state", state, "--log", log, *extra)
    try:
        first = Caller(call, env, "--secret-service", *fakes.mapping_args())
        credential = save_key(first, pem).get("ok", {}).get("id", "")
        check(f"{name}: the key is saved", credential.startswith("asc:"))
        if kind == "apply-and-hold":
            held = fakes.control({"hold_nth": where, "host": "api.appstoreconnect.apple.com", "apply": True})
            check(f"{name}: the fake takes the hold", held == {"ok": True}, held)
        first.process.stdin.write(json.dumps(upload_call(credential)) + "\n")
        first.process.stdin.flush()
        check(f"{name}: the fake holds a request", wait_for_held(log))
        first.process.kill()
        first.process.communicate(timeout=30)

        second = Caller(call, env, "--secret-service", *fakes.mapping_args())
        answer = second.send(upload_call(credential))
        state_of = answer.get("ok", {}).get("data", {}).get("attributes", {}).get("state")
        check(f"{name}: the next call answers the processed asset", state_of == "COMPLETE", answer)
        second.close()
        staging = os.path.join(home, "data", "com.brenvaltiko.talvoy", "asc-recovery", "creative-uploads")
        kept = sorted(os.path.splitext(n)[1] for n in os.listdir(staging)) if os.path.isdir(staging) else []
        check(f"{name}: only the journal stays in the recovery folder", kept == [".json"], kept)
    finally:
        fakes.close()

    requests = logged(log)
    calls = [(r["method"], r["path"], r.get("status")) for r in requests]
    held = [(r["method"], r["path"]) for r in requests if r.get("held")]
    if kind == "apply-and-hold":
        check(f"{name}: the held request is the reservation", held == [("POST", ASSETS)], held)
    reservations = [c for c in calls if c[:2] == ("POST", ASSETS)]
    commits = [i for i, c in enumerate(calls) if c[0] == "PATCH" and c[2] == 200]
    check(f"{name}: one asset is reserved", len(reservations) == 1, calls)
    check(f"{name}: one commit is accepted", len(commits) == 1, calls)
    check(f"{name}: no part is sent after the commit",
          commits and not any(c[0] == "PUT" for c in calls[commits[0]:]), calls)
    check(f"{name}: no part is refused", not any(c[0] == "PUT" and c[2] != 200 and c[2] is not None for c in calls), calls)
    # The second call starts with its own read of the asset library; from there it reads the
    # asset again and sends every part of that reservation, each once.
    starts = [i for i, c in enumerate(calls) if c[:2] == ("GET", f"/v1/apps/{APP_ID}/assetLibrary")]
    check(f"{name}: each call reads the asset library once", len(starts) == 2, calls)
    resumed = calls[starts[-1]:]
    parts = {}
    for method, path, status in resumed:
        if method == "PUT" and path.startswith("/assets/"):
            parts[path] = parts.get(path, 0) + 1
            check(f"{name}: {path} is taken", status == 200, resumed)
    expected = -(-len(CREATIVE) // PART_SIZE)
    check(f"{name}: after the resume every part arrives once",
          len(parts) == expected and set(parts.values()) == {1}
          and len({p.split("/")[2] for p in parts}) == 1, resumed)


def on_bus(call, fakes_program, home):
    unlock_keyring()
    for index, (name, point) in enumerate(KILL_POINTS.items()):
        case_home = os.path.join(home, f"case-{index}")
        os.makedirs(case_home)
        kill_and_call_again(call, fakes_program, case_home, name, point)


def main():
    return main_on_private_bus(__file__, on_bus, "talvoy-creative-crash-")


if __name__ == "__main__":
    sys.exit(main())

"""Crash safety of App Store publishing through the asset library: talvoy-call runs a publish job
against talvoy-fakes and is killed (SIGKILL) when the fake receives request N of the job, and,
separately, right after the fake applied request N without answering it, for every N of a clean
run; a new talvoy-call with --resume then finishes the job. The same matrix for the restore that
the retry of a failed publish runs: it ends cancelled with the page as it was before. The key lives in a keyring on a
private session bus, so it survives the kill. Rows are read back with the sqlite3 command.

    asc_publish_crash_test.py <talvoy-call> <talvoy-fakes> [N ...]

The cases run side by side on TALVOY_TEST_THREADS workers (crash_workers.py).
"""
import base64
import hashlib
import json
import os
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from build_upload_crash_test import wait_for_held  # noqa: E402
from tools_test import KEY_ID, Caller, Fakes, new_p8_key, private_env, save_key  # noqa: E402
from checks import check  # noqa: E402
from crash_workers import main_on_workers  # noqa: E402

APP = {"id": "6446000001", "name": "Tide", "bundle_id": "com.example.tide", "sku": "TIDE1"}
API_HOST = "api.appstoreconnect.apple.com"
IMAGE_HOST = "is1-ssl.mzstatic.com"
W, H = 12, 20


def png(shade):
    """A solid 12 x 20 RGB PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes([shade]) * (W * 3) for _ in range(H))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def reference_data():
    return {
        "placementTypes": [{"placementTypeId": "APP_SCREENSHOT",
                            "specMappings": [{"placementGroupId": "G67", "specs": ["s67"]}]}],
        "placementProfileGroups": [{"placementProfileGroupId": "G67",
                                    "displayClassId": "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY",
                                    "platform": "IPHONE_APP_STORE"}],
        "imageSpecs": [{"specId": "s67", "dimensions": {"minWidth": W, "maxWidth": W, "minHeight": H, "maxHeight": H}}],
        "features": [{"featureId": "APP_STORE_VERSIONS", "placementPolicies": [
            {"placementType": "APP_SCREENSHOT", "groupLimits": [{"groupIds": ["G67"], "maxCount": 10}]}]}],
    }


def english_listing(pem):
    """The key, the app and its editable version with one English localization."""
    return {
        "keys": [{"key_id": KEY_ID, "pem": pem}], "apps": [APP],
        "versions": [{"id": "v1", "app_id": APP["id"], "version_string": "1.0",
                      "app_store_state": "PREPARE_FOR_SUBMISSION"}],
        "app_infos": [{"id": "ai-1", "app_id": APP["id"]}],
        "app_info_localizations": [{"id": "ail-en", "app_info_id": "ai-1",
                                    "attributes": {"locale": "en-US", "name": "Tide", "subtitle": "Tables"}}],
        "version_localizations": [{"id": "vl-en", "version_id": "v1", "attributes": {
            "locale": "en-US", "description": "A tide table app.", "keywords": "tide,sea",
            "supportUrl": "https://tide.example/help"}}],
    }


def state(pem):
    """One English localization with two phone screenshots placed from the library."""
    old = [png(10), png(11)]
    new = [png(60), png(61)]
    listing = {
        **english_listing(pem),
        "placements": [{"id": f"p{i}", "localization_id": "vl-en", "image_id": f"img-{i}",
                        "attributes": {"placementType": "APP_SCREENSHOT", "placementGroup": "G67"}} for i in range(2)],
        "library_images": [{"id": f"img-{i}", "attributes": {
            "fileName": f"old{i}.png",
            "imageAsset": {"width": W, "height": H, "templateUrl": f"https://{IMAGE_HOST}/img-{i}/{{w}}x{{h}}bb.{{f}}"}}}
            for i in range(2)],
        "reference_data": reference_data(),
        "images": [{"path": f"/img-{i}/{W}x{H}bb.png", "base64": base64.b64encode(old[i]).decode()} for i in range(2)],
        "creatives": [{"path": f"/render/new{i}.png", "base64": base64.b64encode(new[i]).decode()} for i in range(2)],
    }
    return {"app_store_connect": listing}, new


def texts():
    return {"locale": "en-US", "name": "Tide", "subtitle": "Tables", "description": "A tide table app.",
            "promotionalText": "Spring tides", "keywords": "tide,sea", "supportUrl": "https://tide.example/help",
            "marketingUrl": "", "whatsNew": ""}


def start_job(caller, credential, new):
    """Binds, pulls, plans and starts the publish; answers the job id."""
    bound = caller.send({"command": "bind_asc_project", "args": {"input": {"projectId": "p1", "credentialId": credential}}})
    check("the project is bound", "ok" in bound, bound)
    pulled = caller.send({"command": "pull_asc_project", "args": {"input": {
        "credentialId": credential, "appId": APP["id"], "versionId": "v1"}}})
    fingerprint = pulled.get("ok", {}).get("fingerprint", "")
    artifacts = [{"locale": "en-US", "displayType": "APP_IPHONE_67",
                  "url": f"https://exports.example-cdn.net/render/new{i}.png", "fileName": f"new{i}.png",
                  "checksum": hashlib.sha256(new[i]).hexdigest(), "order": i, "width": W, "height": H}
                 for i in range(2)]
    plan = caller.send({"command": "plan_asc_publish", "args": {"input": {
        "projectId": "p1", "credentialId": credential, "appId": APP["id"], "versionId": "v1",
        "expectedRemoteFingerprint": fingerprint,
        "locales": [{"listing": texts(), "appInfoLocalizationId": "ail-en", "versionLocalizationId": "vl-en"}],
        "artifacts": artifacts}}})
    check("the plan is made", "ok" in plan, plan)
    return plan.get("ok", {}).get("id", "")


def begin(call, fakes_program, home, *fake_args):
    """talvoy-fakes seeded with the listing and a key; answers the environment, the log, the fakes
    and the key."""
    env = private_env(home)
    pem = new_p8_key(home, KEY_ID)
    seeded, _ = state(pem)
    state_file = os.path.join(home, "state.json")
    log = os.path.join(home, "requests.jsonl")
    with open(state_file, "w") as f:
        json.dump(seeded, f)
    return env, log, Fakes(fakes_program, env, "--state", state_file, "--log", log, *fake_args), pem


def plan_publish(call, env, fakes, pem):
    """A first talvoy-call with the key saved and the publish planned."""
    first = Caller(call, env, "--secret-service", *fakes.mapping_args())
    credential = save_key(first, pem).get("ok", {}).get("id", "")
    _, new = state(pem)
    return first, credential, start_job(first, credential, new)


def check_held(name, held):
    check(f"{name}: the fake holds the request", held)
    return True


def finish(call, env, fakes, caller, killed, home, job, credential, log, what, status):
    """Kills `caller` when `killed` and resumes in a new process; waits for the job's final
    `status` and for its folder to go. Answers the page as pulled then and the log's length
    before that pull."""
    runner = caller
    if killed:
        caller.process.kill()
        caller.process.communicate(timeout=30)
        fakes.control({"release": True})
        runner = Caller(call, env, "--secret-service", "--resume", *fakes.mapping_args())
    ended = runner.send({"wait_job": job, "timeout_ms": 120000})
    check(what, ended.get("ok", {}).get("status") == status, ended)
    wait_until_gone(job_folder(home, job))
    done = line_count(log)
    pulled = runner.send({"command": "pull_asc_project", "args": {"input": {
        "credentialId": credential, "appId": APP["id"], "versionId": "v1"}}}).get("ok", {})
    runner.close()
    return pulled, done


def line_count(log):
    with open(log) as f:
        return sum(1 for _ in f)


def job_folder(home, job):
    return os.path.join(home, "data", "com.brenvaltiko.talvoy", "asc-recovery", job)


def wait_until_gone(folder, deadline_seconds=30):
    """The job removes its folder right after its final row: give it the time before the process ends."""
    deadline = time.monotonic() + deadline_seconds
    while os.path.exists(folder) and time.monotonic() < deadline:
        time.sleep(0.05)


def row(home, job):
    db = os.path.join(home, "data", "com.brenvaltiko.talvoy", "native-jobs.sqlite3")
    out = subprocess.run(["sqlite3", db, f"SELECT status, phase, recovery_available FROM native_jobs WHERE id = '{job}'"],
                         capture_output=True, text=True, check=True)
    return out.stdout.strip()


def publish(call, fakes_program, home, name, hold=None):
    """One run: killed at `hold` (N, apply) and resumed, or clean. Answers how many requests the
    job made."""
    env, log, fakes, pem = begin(call, fakes_program, home)
    try:
        first, credential, plan = plan_publish(call, env, fakes, pem)
        before = line_count(log)
        if hold:
            fakes.control({"hold_nth": hold[0], "host": API_HOST, "apply": hold[1]})
        started = first.send({"command": "execute_asc_publish", "args": {"input": {"planId": plan}}})
        job = started.get("ok", {}).get("id", "")
        held = hold and check_held(name, wait_for_held(log))
        pulled, done = finish(call, env, fakes, first, held, home, job, credential, log,
                              f"{name}: the job completes", "completed")
    finally:
        fakes.close()

    with open(log) as f:
        requests = [json.loads(line) for line in f]
    shots = [s.get("fileName") for s in pulled.get("screenshots", [])]
    check(f"{name}: the page shows the planned screenshots in order", shots == ["new0.png", "new1.png"], shots)
    promo = [l["listing"]["promotionalText"] for l in pulled.get("localizations", [])]
    check(f"{name}: the page shows the planned texts", promo == ["Spring tides"], promo)
    # A held request took effect only when the fake applied it first.
    applied = hold[1] if hold else False
    reservations = [r for r in requests if r["method"] == "POST" and r["path"] == "/v1/appAssetLibraryImages"
                    and (r.get("status") == 201 or (r.get("held") and applied))]
    check(f"{name}: each artifact is uploaded into the library once", len(reservations) == 2, len(reservations))
    folder = job_folder(home, job)
    check(f"{name}: no journal is left", not os.path.exists(folder),
          os.path.exists(folder) and [(n, open(os.path.join(folder, n)).read()[:300]) for n in os.listdir(folder)])
    check(f"{name}: the row reads completed", row(home, job) == "completed|verifying|0", row(home, job))
    return done - before


def restore(call, fakes_program, home, name, hold=None):
    """A publish stopped once its groups were applied (its texts' patch held, the process killed
    and the row marked failed as the job records a failure), then retried: the restore, killed at
    `hold` (N, apply) and resumed by a new start, must end cancelled with the page as it was.
    Answers how many requests the restore made."""
    env, log, fakes, pem = begin(call, fakes_program, home, "--hold-once", "PATCH:/v1/appStoreVersionLocalizations/*")
    try:
        first, credential, plan = plan_publish(call, env, fakes, pem)
        job = first.send({"command": "execute_asc_publish", "args": {"input": {"planId": plan}}}).get("ok", {}).get("id", "")
        check(f"{name}: the publish reaches its texts", wait_for_held(log))
        first.process.kill()
        first.process.communicate(timeout=30)
        db = os.path.join(home, "data", "com.brenvaltiko.talvoy", "native-jobs.sqlite3")
        subprocess.run(["sqlite3", db, "UPDATE native_jobs SET status = 'failed', progress = 1, cancellable = 0, "
                        f"error = 'Could not update', recovery_available = 1 WHERE id = '{job}'"], check=True)
        fakes.control({"release": True})
        before = line_count(log)

        second = Caller(call, env, "--secret-service", *fakes.mapping_args())
        if hold:
            fakes.control({"hold_nth": hold[0], "host": API_HOST, "apply": hold[1]})
        retried = second.send({"command": "retry_job", "args": {"input": {"jobId": job}}})
        check(f"{name}: the retry is accepted", retried.get("ok", {}).get("status") == "queued", retried)
        held = hold and check_held(name, wait_for_held_after(log, before))
        pulled, done = finish(call, env, fakes, second, held, home, job, credential, log,
                              f"{name}: the restore ends cancelled", "cancelled")
    finally:
        fakes.close()
    with open(log) as f:
        requests = [json.loads(line) for line in f][before:]
    shots = [s.get("fileName") for s in pulled.get("screenshots", [])]
    check(f"{name}: the page shows the screenshots of before", shots == ["old0.png", "old1.png"], shots)
    names = [l["listing"]["promotionalText"] for l in pulled.get("localizations", [])]
    check(f"{name}: the page shows the texts of before", names == [""], names)
    published = [r["path"] for r in requests if (r["method"], r["path"]) in
                 (("POST", "/v1/appAssetLibraryImages"), ("POST", "/v1/appStoreVersionLocalizations"))]
    check(f"{name}: nothing is published again", not published, published)
    folder = job_folder(home, job)
    check(f"{name}: the journal is gone", not os.path.exists(folder))
    check(f"{name}: the row reads cancelled", row(home, job) == "cancelled|rolling_back|0", row(home, job))
    return done - before


def wait_for_held_after(log, start, deadline_seconds=60):
    """Whether the fake logged a held request after line `start`."""
    deadline = time.monotonic() + deadline_seconds
    while time.monotonic() < deadline:
        with open(log) as f:
            for index, line in enumerate(f):
                try:
                    if index >= start and json.loads(line).get("held"):
                        return True
                except json.JSONDecodeError:
                    break
        time.sleep(0.05)
    return False


def run_case(call, fakes_program, root, case):
    """One case in a worker: a clean run or one killed at (N, apply); answers its request count."""
    run = publish if case["kind"] == "publish" else restore
    hold = (case["n"], case["apply"]) if "n" in case else None
    return run(call, fakes_program, os.path.join(root, case["home"]), case["name"], hold)


def killed_cases(kind, points):
    prefix = "" if kind == "publish" else f"{kind} "
    return [{"kind": kind, "n": n, "apply": apply, "home": f"{kind}-{n}-{int(apply)}",
             "name": f"{prefix}killed {'after answer' if apply else 'at request'} {n}"}
            for n in points for apply in (False, True)]


def run_cases(workers, only):
    counts = workers.run([{"kind": "publish", "home": "clean", "name": "clean run"},
                          {"kind": "restore", "home": "restore-clean", "name": "clean restore"}])
    publish_count, restore_count = (c or 0 for c in counts)
    check(f"a clean run makes requests ({publish_count})", publish_count > 0, publish_count)
    check(f"a clean restore makes requests ({restore_count})", restore_count > 0, restore_count)
    restore_points = [n for n in only if n <= restore_count] if only else range(1, restore_count + 1)
    workers.run(killed_cases("publish", only or range(1, publish_count + 1))
                + killed_cases("restore", restore_points))


def main():
    return main_on_workers(__file__, "talvoy-publish-crash-", run_case, run_cases)


if __name__ == "__main__":
    sys.exit(main())

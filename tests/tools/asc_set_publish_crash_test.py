"""Crash safety of the screenshot-set road of App Store publishing. The fake holds a classic listing
(screenshot sets, no asset library) and a job that a screenshot-set publish left behind when the
program stopped: its stored plan was made against that listing (the snapshot and its fingerprint
are composed here), its row still reads "running", and its recovery folder holds a complete copy
(artifacts, backups, "manifest.json"). The set publish had already uploaded one screenshot.

talvoy-call --resume runs the job: it restores the recorded state, publishes again and verifies.
It is killed (SIGKILL) when the fake receives request N (of its API, image, export and upload
hosts) and, separately, right after the fake applied request N without answering it, for every N
of a clean run; a new talvoy-call --resume
finishes the job. A kill while the folder holds "manifest.json" must end "completed" with the page
as planned; a kill after the restore removed the copy and before the new one was complete finds no
manifest, so the next start runs the library road, which refuses a plan made in the classic model:
the job ends "failed" with the page as it was before. Either way every set holds each screenshot
once and nothing is left half done. Rows are read back with the sqlite3 command.

    asc_set_publish_crash_test.py <talvoy-call> <talvoy-fakes> [N ...]

The cases run side by side on TALVOY_TEST_THREADS workers (crash_workers.py).
"""
import base64
import hashlib
import json
import os
import sqlite3
import sys
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from asc_publish_crash_test import (APP, IMAGE_HOST, H, W, english_listing, job_folder, killed_cases,  # noqa: E402
                                    line_count, png, row, wait_until_gone)
from tools_test import KEY_ID, Caller, Fakes, new_p8_key, private_env, save_key, wait_for_held  # noqa: E402
from checks import check  # noqa: E402
from crash_workers import main_on_workers  # noqa: E402

TYPE = "APP_IPHONE_67"
OLD = [png(10), png(11)]
NEW = [png(60), png(61)]
STRAY = png(90)  # uploaded by the publish that stopped


def listing_before():
    """The English texts as the page shows them before publishing."""
    return {"locale": "en-US", "name": "Tide", "subtitle": "Tables", "description": "A tide table app.",
            "promotionalText": "", "keywords": "tide,sea", "supportUrl": "https://tide.example/help",
            "marketingUrl": "", "whatsNew": ""}


def listing_planned():
    return dict(listing_before(), description="Tide tables for every coast.", promotionalText="Spring tides")


def shot_url(name):
    return f"https://{IMAGE_HOST}/shots/{name}/{W}x{H}bb.png"


def fake_state(pem):
    """The classic listing: one English localization whose phone set holds the two old screenshots
    and the one the stopped publish uploaded."""
    shots = [("old0", "old0.png"), ("old1", "old1.png"), ("stray", "new0.png")]
    listing = {
        **english_listing(pem),
        "screenshot_sets": [{"id": "set-67", "localization_id": "vl-en",
                             "attributes": {"screenshotDisplayType": TYPE}}],
        "screenshots": [{"id": id, "set_id": "set-67", "attributes": {
            "fileName": name, "imageAsset": {"width": W, "height": H,
                                             "templateUrl": f"https://{IMAGE_HOST}/shots/{id}/{{w}}x{{h}}bb.{{f}}"}}}
            for id, name in shots],
        "images": [{"path": f"/shots/{id}/{W}x{H}bb.png", "base64": base64.b64encode(data).decode()}
                   for (id, _), data in zip(shots, OLD + [STRAY])],
        "creatives": [{"path": f"/render/new{i}.png", "base64": base64.b64encode(NEW[i]).decode()} for i in range(2)],
    }
    return {"app_store_connect": listing}


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def snapshot():
    """The classic pull the plan was made from, with its fingerprint: the SHA-256 of the compact
    JSON of the localizations and of the screenshots' identity and place."""
    localizations = [{"listing": listing_before(), "appInfoLocalizationId": "ail-en", "versionLocalizationId": "vl-en"}]
    screenshots = [{"id": f"old{i}", "setId": "set-67", "locale": "en-US", "displayType": TYPE,
                    "fileName": f"old{i}.png", "width": W, "height": H, "downloadUrl": shot_url(f"old{i}"), "order": i}
                   for i in range(2)]
    hashed = [{k: s[k] for k in ("id", "setId", "locale", "displayType", "fileName", "width", "height", "order")}
              for s in screenshots]
    fingerprint = hashlib.sha256(compact({"localizations": localizations, "screenshots": hashed}).encode()).hexdigest()
    return {"appId": APP["id"], "versionId": "v1", "fingerprint": fingerprint, "pulledAt": 1797000000000,
            "localizations": localizations, "screenshots": screenshots}


def artifacts():
    return [{"locale": "en-US", "displayType": TYPE, "url": f"https://exports.example-cdn.net/render/new{i}.png",
             "fileName": f"new{i}.png", "checksum": hashlib.sha256(NEW[i]).hexdigest(), "order": i,
             "width": W, "height": H} for i in range(2)]


def artifact_name(artifact):
    return f"artifact-{artifact['locale']}-{artifact['displayType']}-{artifact['order']}.png"


def interrupted_job(home, credential):
    """Stores the plan and the running job of the stopped publish and writes its complete copy."""
    remote = snapshot()
    plan_id, job_id = str(uuid.uuid4()), str(uuid.uuid4())
    now = int(time.time() * 1000)
    plan = {"id": plan_id, "operations": [], "warnings": [], "remoteFingerprint": remote["fingerprint"],
            "expiresAt": now + 900000, "keptScreenshotSets": []}
    request = {"projectId": "p1", "credentialId": credential, "appId": APP["id"], "versionId": "v1",
               "expectedRemoteFingerprint": remote["fingerprint"],
               "locales": [{"listing": listing_planned(), "appInfoLocalizationId": "ail-en",
                            "versionLocalizationId": "vl-en"}],
               "artifacts": artifacts()}
    db = os.path.join(home, "data", "com.brenvaltiko.talvoy", "native-jobs.sqlite3")
    with sqlite3.connect(db) as connection:
        connection.execute("INSERT INTO asc_publish_plans (id, payload, expires_at, created_at) VALUES (?, ?, ?, ?)",
                           (plan_id, compact({"plan": plan, "input": request, "remote": remote}), plan["expiresAt"], now))
        connection.execute("INSERT INTO native_jobs (id, type, status, phase, progress, retry_count, cancellable, "
                           "payload, error, recovery_available, created_at, updated_at) "
                           "VALUES (?, 'asc_publish', 'running', 'reserving', 0.25, 0, 0, ?, NULL, 1, ?, ?)",
                           (job_id, compact({"planId": plan_id}), now, now))
    connection.close()
    folder = job_folder(home, job_id)
    os.makedirs(folder)
    for artifact, data in zip(artifacts(), NEW):
        with open(os.path.join(folder, artifact_name(artifact)), "wb") as f:
            f.write(data)
    for shot, data in zip(remote["screenshots"], OLD):
        with open(os.path.join(folder, f"backup-en-US-{TYPE}-{shot['order']}.png"), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "manifest.json"), "w") as f:
        f.write(json.dumps(remote, indent=2))
    return job_id


def page(fakes):
    """The set's file names in set order, every screenshot of the fake, and the texts."""
    listing = fakes.control({"app_store_listing": True})["listing"]
    sets = [s["id"] for s in listing["screenshot_sets"] if s["localization_id"] == "vl-en"
            and s["attributes"].get("screenshotDisplayType") == TYPE]
    names = [[shot["attributes"].get("fileName") for shot in listing["screenshots"] if shot["set_id"] == set_id]
             for set_id in sets]
    texts = [(l["attributes"].get("description"), l["attributes"].get("promotionalText") or "")
             for l in listing["version_localizations"] if l["id"] == "vl-en"]
    return names, len(listing["screenshots"]), texts


def run(call, fakes_program, home, name, hold=None):
    """One case: clean, or killed at `hold` (N, apply) and resumed. Answers how many requests the
    first run made until it ended or was killed."""
    env = private_env(home)
    pem = new_p8_key(home, KEY_ID)
    state_file, log = os.path.join(home, "state.json"), os.path.join(home, "requests.jsonl")
    with open(state_file, "w") as f:
        json.dump(fake_state(pem), f)
    fakes = Fakes(fakes_program, env, "--state", state_file, "--log", log)
    try:
        setup = Caller(call, env, "--secret-service", *fakes.mapping_args())
        credential = save_key(setup, pem).get("ok", {}).get("id", "")
        check(f"{name}: the key is saved", credential.startswith("asc:"), credential)
        setup.close()
        job = interrupted_job(home, credential)
        folder = job_folder(home, job)
        before = line_count(log)
        if hold:
            fakes.control({"hold_nth": hold[0], "host": "api.appstoreconnect.apple.com", "apply": hold[1]})
        runner = Caller(call, env, "--secret-service", "--resume", *fakes.mapping_args())
        copy_complete, killed_at = True, before
        if hold:
            check(f"{name}: the fake holds the request", wait_for_held(log, start=before))
            # The runner waits for the held answer: the folder stays as it is until the kill.
            copy_complete = os.path.exists(os.path.join(folder, "manifest.json"))
            runner.process.kill()
            runner.process.communicate(timeout=30)
            killed_at = line_count(log)
            fakes.control({"release": True})
            runner = Caller(call, env, "--secret-service", "--resume", *fakes.mapping_args())
        ended = runner.send({"wait_job": job, "timeout_ms": 120000}).get("ok", {})
        requests = line_count(log) - before
        with open(log) as f:
            resumed_writes = [(r["method"], r["path"]) for r in map(json.loads, f.readlines()[killed_at:])
                              if r["method"] != "GET"]
        if copy_complete:
            wait_until_gone(folder)
        runner.close()
        names, total, texts = page(fakes)
    finally:
        fakes.close()

    if copy_complete:
        check(f"{name}: the job completes", ended.get("status") == "completed", ended)
        check(f"{name}: the row reads completed", row(home, job) == "completed|verifying|0", row(home, job))
        check(f"{name}: the set holds the planned screenshots once, in order", names == [["new0.png", "new1.png"]],
              names)
        check(f"{name}: the page shows the planned texts",
              texts == [("Tide tables for every coast.", "Spring tides")], texts)
        check(f"{name}: no recovery copy is left", not os.path.exists(folder),
              os.path.exists(folder) and sorted(os.listdir(folder)))
    else:
        # Without a complete copy the next start runs the library road, which refuses the plan
        # made in the classic model before it changes anything.
        check(f"{name}: the job fails", ended.get("status") == "failed", ended)
        recovery = int(os.path.exists(folder))
        check(f"{name}: the row reads failed, with recovery as the folder says",
              row(home, job) == f"failed|validating|{recovery}", row(home, job))
        check(f"{name}: the next start changes nothing", not resumed_writes, resumed_writes)
        check(f"{name}: the set holds the screenshots of before once, in order",
              names == [["old0.png", "old1.png"]], names)
        check(f"{name}: the page shows the texts of before", texts == [("A tide table app.", "")], texts)
        check(f"{name}: no manifest is left", not os.path.exists(os.path.join(folder, "manifest.json")))
    check(f"{name}: no screenshot is left outside the set", total == len(names[0]) if names else False, total)
    return requests


def run_case(call, fakes_program, root, case):
    hold = (case["n"], case["apply"]) if "n" in case else None
    return run(call, fakes_program, os.path.join(root, case["home"]), case["name"], hold)


def run_cases(workers, only):
    count = workers.run([{"home": "clean", "name": "clean run"}])[0] or 0
    check(f"a clean run makes requests ({count})", count > 0, count)
    workers.run(killed_cases("set", [n for n in only if n <= count] if only else range(1, count + 1)))


def main():
    return main_on_workers(__file__, "talvoy-set-publish-crash-", run_case, run_cases)


if __name__ == "__main__":
    sys.exit(main())

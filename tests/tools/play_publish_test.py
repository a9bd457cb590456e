"""A Google Play publishing job killed at every one of its requests and resumed by a new process.

    play_publish_test.py <talvoy-call> <talvoy-fakes>

Runs on a private session bus with an unlocked keyring, so the key outlives the killed process.
The fake holds the n-th request of a publish; the runner is killed with SIGKILL and started again
with --resume. Every run must end completed with exactly one commit and the store holding the
plan; a cancel accepted while the job is cancellable ends it cancelled with no commit.
"""
import base64
import json
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tools_test import main_on_private_bus, unlock_keyring, Caller, Fakes, logged, wait_for_held  # noqa: E402
from checks import check  # noqa: E402

PACKAGE = "com.example.app"
API = "androidpublisher.googleapis.com"
TOKEN_URI = "https://oauth2.googleapis.com/token"
# Two renderings: each run publishes the other one, so every run replaces the screenshot set.
SHOTS = ["https://storage.example.net/shot0.png", "https://storage.example.net/shot1.png"]


def png(width, height, level):
    """A flat grey RGB PNG, written by hand."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes([level]) * (3 * width) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def rsa_key(home):
    path = os.path.join(home, "play-key.pem")
    subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path],
                   check=True, capture_output=True)
    with open(path) as f:
        return f.read()


def commits(lines):
    return sum(1 for r in lines if r["path"].endswith(":commit") and r.get("status") == 200)


def listing(caller, credential):
    pulled = caller.send({"command": "pull_play_project", "args": {"input": {
        "credentialId": credential, "packageName": PACKAGE}}})
    return pulled.get("ok", {})


def plan_and_start(caller, credential, title, shot, hold=None):
    """Pulls, plans a new title with one screenshot, arms the hold and starts the job."""
    pull = listing(caller, credential)
    plan = caller.send({"command": "plan_play_publish", "args": {"input": {
        "projectId": "p1", "credentialId": credential, "packageName": PACKAGE,
        "expectedRemoteFingerprint": pull.get("fingerprint", ""),
        "locales": [{"locale": "en-US", "title": title, "shortDescription": "Short", "fullDescription":
                     "A long enough description.", "video": "", "releaseNotes": "Notes for " + title}],
        "artifacts": [{"locale": "en-US", "url": SHOTS[shot], "fileName": "shot.png", "checksum": "", "order": 0,
                       "imageType": "phoneScreenshots"}]}}})
    if hold:
        hold()
    started = caller.send({"command": "execute_play_publish", "args": {"input": {"planId": plan["ok"]["id"]}}})
    return started.get("ok", {}).get("id", ""), started


def run_on_bus(call, fakes_program, home):
    env = dict(os.environ)
    unlock_keyring()
    pem = rsa_key(home)
    state = os.path.join(home, "state.json")
    log = os.path.join(home, "requests.jsonl")
    with open(state, "w") as f:
        json.dump({"google_play": {"keys": [pem], "apps": {PACKAGE: {
            "details": {"defaultLanguage": "en-US"},
            "listings": [{"language": "en-US", "title": "Example", "shortDescription": "Short",
                          "fullDescription": "A long enough description.", "video": ""}],
            "tracks": [{"track": "production", "releases": [{"versionCodes": ["3"], "status": "completed"}]}]}},
            "files": [{"host": "storage.example.net", "path": "/shot%d.png" % i,
                       "base64": base64.b64encode(png(320, 640, 64 + 128 * i)).decode()} for i in (0, 1)]}}, f)
    fakes = Fakes(fakes_program, env, "--state", state, "--log", log)

    try:
        setup = Caller(call, env, "--secret-service", *fakes.mapping_args())
        key_file = json.dumps({"type": "service_account", "client_email": "ci@example.iam.gserviceaccount.com",
                               "private_key": pem, "token_uri": TOKEN_URI})
        saved = setup.send({"command": "save_google_play_credential", "args": {"input": {
            "label": "Play", "serviceAccountJson": key_file}}})
        credential = saved.get("ok", {}).get("id", "")
        check("the service-account key is saved", credential.startswith("google_play:"), saved)
        bound = setup.send({"command": "bind_play_project", "args": {"input": {
            "projectId": "p1", "credentialId": credential}}})
        check("the project is bound", bound == {"ok": None}, bound)

        # One undisturbed run tells how many requests a publish makes.
        marks = []
        job, started = plan_and_start(setup, credential, "Title 0", 0, hold=lambda: marks.append(len(logged(log))))
        done = setup.send({"wait_job": job, "timeout_ms": 60000})
        check("an undisturbed publish completes", done.get("ok", {}).get("status") == "completed", [started, done])
        during = logged(log)[marks[0]:]
        run_requests = len(during)
        check("the undisturbed run commits once", commits(during) == 1, during)
        status, _, err = setup.close()
        check("the set-up runner ends with 0", status == 0, err)

        cases = [(n, False) for n in range(1, run_requests + 1)]
        cases.append((run_requests, True))  # the commit takes effect, its answer never arrives
        for turn, (n, apply) in enumerate(cases):
            title = "Title %d%s" % (n, " applied" if apply else "")
            first_run = Caller(call, env, "--secret-service", *fakes.mapping_args())
            start = len(logged(log))
            job, started = plan_and_start(first_run, credential, title, (turn + 1) % 2, hold=lambda: fakes.control(
                {"hold_nth": n, "host": API, "apply": apply}))
            held = wait_for_held(log, start=start)
            first_run.process.kill()
            first_run.process.communicate(timeout=30)
            fakes.control({"release": True})
            check("request %d%s of the publish is held and the runner killed" % (n, " (applied)" if apply else ""),
                  held and first_run.process.returncode == -9, [started, first_run.process.returncode])

            second = Caller(call, env, "--secret-service", "--resume", *fakes.mapping_args())
            ended = second.send({"wait_job": job, "timeout_ms": 90000})
            now = listing(second, credential)
            second.close()
            lines = logged(log)[start:]
            landed = commits(lines) + (1 if apply else 0)
            texts = {l["listing"]["locale"]: l["listing"] for l in now.get("localizations", [])}
            phone = [i for i in now.get("images", []) if i["imageType"] == "phoneScreenshots"]
            check("killed at request %d%s: completed, one commit, the store holds the plan" %
                  (n, " (applied)" if apply else ""),
                  ended.get("ok", {}).get("status") == "completed" and landed == 1
                  and texts.get("en-US", {}).get("title") == title
                  and texts["en-US"].get("releaseNotes") == "Notes for " + title and len(phone) == 1,
                  [ended, landed, texts, phone])
            fakes.control({"release": True})

        # A cancel while the job validates: it stops without a commit.
        runner = Caller(call, env, "--secret-service", *fakes.mapping_args())
        start = len(logged(log))
        job, _ = plan_and_start(runner, credential, "Cancelled", (len(cases) + 1) % 2, hold=lambda: fakes.control(
            {"hold_nth": 4, "host": API}))  # token, artifact, edit, then the listings read
        check("the listings read of the cancelled run is held", wait_for_held(log, start=start))
        cancelled = runner.send({"command": "cancel_job", "args": {"input": {"jobId": job}}})
        fakes.control({"release": True})
        ended = runner.send({"wait_job": job, "timeout_ms": 60000})
        runner.close()
        lines = logged(log)[start:]
        check("a cancel accepted while validating ends cancelled with no commit",
              cancelled.get("ok", {}).get("status") == "cancelled"
              and ended.get("ok", {}).get("status") == "cancelled" and commits(lines) == 0,
              [cancelled, ended, [r["path"] for r in lines]])
        check("the cancelled run deleted its edit", any(r["method"] == "DELETE" for r in lines), lines)
    finally:
        fakes.close()


def main():
    return main_on_private_bus(__file__, run_on_bus, "talvoy-play-", timeout=900)


if __name__ == "__main__":
    sys.exit(main())

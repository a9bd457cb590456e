"""The test tools against each other: talvoy-call answering calls through the real command table,
talvoy-fakes serving the store fakes it reaches through the host mapping.

    tools_test.py <case> <talvoy-call> <talvoy-fakes>
"""
import base64
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from asc_keys import new_p8_key  # noqa: E402
from checks import check, summary  # noqa: E402
from private_folders import private_folders  # noqa: E402

KEY_ID = "2X9R4HXF34"
ISSUER_ID = "57246542-96fe-1a63-e053-0824d011072a"
APPS = [
    {"id": "6446000001", "name": "Tide", "bundle_id": "com.example.tide", "sku": "TIDE1"},
    {"id": "6446000002", "name": "Moon", "bundle_id": "com.example.moon", "sku": "MOON1"},
]


def private_env(home):
    """The caller's environment with HOME and every XDG folder inside `home`, and no test dialogs or
    opener of the caller's."""
    env = dict(os.environ, **private_folders(home))
    env.pop("TALVOY_TEST_DIALOGS", None)
    env.pop("TALVOY_TEST_OPENER", None)
    return env


def private_bus_env(home):
    """`private_env(home)` with nothing of the caller's display, session bus or keyring, for a
    process started inside a private session bus (dbus-run-session)."""
    env = private_env(home)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    return env


def unlock_keyring():
    """Inside a private session bus: starts its keyring with the secrets component, unlocked."""
    subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="talvoy-test", text=True,
                   check=True, capture_output=True)


def run_on_private_bus(script, args, home, timeout):
    """Runs `script` again with `args` inside a private session bus, with `home` as its private home
    (nothing of the caller's keyring, display or bus is reachable). Answers its exit status."""
    env = private_bus_env(home)
    return subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(script), *args], env=env,
                          timeout=timeout).returncode


def main_on_private_bus(script, on_bus, prefix, timeout=600):
    """A crash test's main: run `script` again as "on_bus CALL FAKES HOME" on a private session bus
    (`run_on_private_bus`), where `on_bus(call, fakes_program, home)` runs the cases; the outer run
    checks that it ended cleanly."""
    if sys.argv[1] == "on_bus":
        on_bus(*sys.argv[2:5])
        return summary()
    call, fakes_program = sys.argv[1:3]
    home = tempfile.mkdtemp(prefix=prefix)
    try:
        status = run_on_private_bus(script, ["on_bus", call, fakes_program, home], home, timeout)
        check("the runs on the private bus end cleanly", status == 0, status)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return summary()


class Fakes:
    """talvoy-fakes running until closed; `ready` is its first line."""

    def __init__(self, program, env, *args):
        self.process = subprocess.Popen([program, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=env, text=True)
        self.ready = json.loads(self.process.stdout.readline())

    def control(self, line):
        """Sends a control line and answers the fake's acknowledgement, once the line is in force."""
        self.process.stdin.write(json.dumps(line) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def mapping_args(self):
        args = []
        for mapping in self.ready["connect_to"]:
            args += ["--connect-to", mapping]
        return args + ["--ca-file", self.ready["ca_file"]]

    def close(self):
        self.process.stdin.close()
        return self.process.wait(timeout=30)


def peak_kb(pid):
    """The peak resident size (VmHWM) of a running process, in kB; -1 when it cannot be read."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


class Caller:
    """talvoy-call driven one line at a time: `send` answers the next line that is not an event."""

    def __init__(self, program, env, *args):
        self.process = subprocess.Popen([program, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, text=True)
        self.events = []

    def send(self, line):
        self.process.stdin.write((line if isinstance(line, str) else json.dumps(line)) + "\n")
        self.process.stdin.flush()
        while True:
            answer = json.loads(self.process.stdout.readline())
            if "event" not in answer:
                return answer
            self.events.append(answer)

    def close(self):
        out, err = self.process.communicate(timeout=30)
        return self.process.returncode, out, err


def save_key(caller, pem):
    return caller.send({"command": "save_asc_credential", "args": {"input": {
        "label": "Team", "keyType": "team", "keyId": KEY_ID, "issuerId": ISSUER_ID, "privateKeyPem": pem}}})


def store_session(call, fakes_program, home):
    """Saves a key, lists apps (once refused by a control line) and creates a version against the
    fake, then reads its log."""
    env = private_env(home)
    pem = new_p8_key(home, KEY_ID)
    state = os.path.join(home, "state.json")
    log = os.path.join(home, "requests.jsonl")
    with open(state, "w") as f:
        json.dump({"app_store_connect": {"keys": [{"key_id": KEY_ID, "pem": pem}], "apps": APPS}}, f)
    fakes = Fakes(fakes_program, env, "--state", state, "--log", log)
    check("talvoy-fakes maps the App Store Connect host to a loopback port",
          any(m.startswith("api.appstoreconnect.apple.com:443:127.0.0.1:") for m in fakes.ready["connect_to"])
          and os.path.exists(fakes.ready["ca_file"]), fakes.ready)
    caller = Caller(call, env, *fakes.mapping_args())
    try:
        saved = save_key(caller, pem)
        credential = saved.get("ok", {}).get("id", "")
        check("the key is saved through the credential command", credential.startswith("asc:"), saved)
        refused = fakes.control({"answer_next": {"status": 409}, "host": "api.appstoreconnect.apple.com",
                                 "match": "GET:/v1/apps"})
        lost = fakes.control({"answer_next": {"status": 409}, "host": "nowhere.example", "match": "GET:/v1/apps"})
        check("a control line makes the fake answer the next matching request with a status, and an unserved "
              "host is refused", refused == {"ok": True} and "no fake serves nowhere.example" in lost.get("error", ""),
              [refused, lost])
        once = caller.send({"command": "list_asc_apps", "args": {"input": {"credentialId": credential}}})
        check("that request gets the status", once == {"error": "App Store Connect 409: answered so by the test"}, once)
        apps = caller.send({"command": "list_asc_apps", "args": {"input": {"credentialId": credential}}})
        check("list_asc_apps answers the fake's apps", apps == {"ok": [
            {"id": "6446000001", "name": "Tide", "bundleId": "com.example.tide", "platform": "IOS"},
            {"id": "6446000002", "name": "Moon", "bundleId": "com.example.moon", "platform": "IOS"}]}, apps)
        created = caller.send({"command": "create_asc_version", "args": {"input": {
            "credentialId": credential, "appId": "6446000002", "versionString": "2.0", "copyright": "2026 Example"}}})
        check("create_asc_version answers the new editable version",
              created.get("ok", {}).get("versionString") == "2.0" and created["ok"].get("editable") is True, created)
        status, _, err = caller.close()
        check("talvoy-call ends with 0 once every line was handled", status == 0, err)
    finally:
        if caller.process.poll() is None:
            caller.process.kill()
        fakes.close()

    requests = logged(log)
    seen = [(r["method"], r["host"], r["path"], r.get("status")) for r in requests]
    check("the fake's log holds the three requests in order", seen == [
        ("GET", "api.appstoreconnect.apple.com", "/v1/apps", 409),
        ("GET", "api.appstoreconnect.apple.com", "/v1/apps", 200),
        ("POST", "api.appstoreconnect.apple.com", "/v1/appStoreVersions", 201)], seen)
    body = json.loads(requests[-1]["body"]) if requests else {}
    check("the logged creation carries the version and its app",
          body.get("data", {}).get("attributes", {}).get("versionString") == "2.0"
          and body["data"]["relationships"]["app"]["data"]["id"] == "6446000002", body)
    with open(log) as f:
        text = f.read()
    check("no bearer token reaches the request log", "Bearer" not in text and "eyJ" not in text)


def failures(call, _fakes_program, home):
    """Command failures answer their exact text and the run goes on; a broken line ends it."""
    env = private_env(home)
    lines = [
        {"command": "no_such_command"},
        {"command": "pull_asc_project", "args": {"input": {"projectId": "p"}}},
        {"command": "pull_asc_project", "args": {"input": {"credentialId": "play:1", "appId": "1", "versionId": "v/1"}}},
        {"command": "pull_asc_project", "args": {"input": {"credentialId": "play:1", "appId": "1", "versionId": "v1"}}},
        {"command": "download_asc_screenshot", "args": {"input": ["play:1", "http://a.example/x.png"]}},
        {"command": "list_asc_apps", "args": {}},
        {"command": "optimize_image", "args": {}},
        {"wait_job": "no-such-job", "timeout_ms": 100},
        {"wait_event": "quit-requested", "timeout_ms": 20},
        {"command": "list_jobs"},
    ]
    text = "\n".join(json.dumps(line) for line in lines) + "\n\n{\"command\": \"list_jobs\"\nnever read\n"
    run = subprocess.run([call], input=text, capture_output=True, text=True, env=env, timeout=60)
    answers = [json.loads(line) for line in run.stdout.splitlines()]
    check("one answer per call, in order, with the page's exact failure texts", answers == [
        {"error": "Command no_such_command not found"},
        {"error": "invalid args `input` for command `pull_asc_project`: missing field `credentialId`"},
        {"error": "Invalid App Store Connect resource ID"},
        {"error": "Invalid App Store Connect credential"},
        {"error": "Invalid App Store Connect credential"},
        {"error": "invalid args `input` for command `list_asc_apps`: command list_asc_apps missing required key input"},
        {"error": "Image optimization expects a raw image body"},
        {"error": "Job not found"},
        {"error": "no event quit-requested within 20 ms"},
        {"ok": []},
    ], answers)
    check("a broken line ends the run with 2 and names its number",
          run.returncode == 2 and "line 12 cannot be read" in run.stderr, [run.returncode, run.stderr])

    store = os.path.join(env["XDG_DATA_HOME"], "com.brenvaltiko.talvoy", "native-jobs.sqlite3")
    with sqlite3.connect(store) as db:
        db.execute("INSERT INTO native_jobs (id, type, status, phase, progress, retry_count, cancellable, payload, "
                   "created_at, updated_at) VALUES ('done', 'asc_publish', 'completed', 'p', 1, 0, 0, '{}', 5, 6), "
                   "('busy', 'asc_publish', 'running', 'p', 0.5, 0, 1, '{}', 7, 8)")
    waits = [{"wait_job": "done", "timeout_ms": 100}, {"wait_job": "busy", "timeout_ms": 50}]
    waited = subprocess.run([call], input="\n".join(json.dumps(w) for w in waits), capture_output=True, text=True,
                            env=env, timeout=60)
    answers = [json.loads(line) for line in waited.stdout.splitlines()]
    check("wait_job answers a finished job's record and names a job that stays running", answers == [
        {"ok": {"id": "done", "type": "asc_publish", "status": "completed", "phase": "p", "progress": 1,
                "retryCount": 0, "cancellable": False, "createdAt": 5, "updatedAt": 6, "recoveryAvailable": False}},
        {"error": "job busy is still running after 50 ms"}], answers)

    raw = subprocess.run([call], input=json.dumps({"command": "optimize_image", "raw_base64": "iVBORw0K",
                                                   "headers": {"x-export-name": "aGk="}}) + "\n",
                         capture_output=True, text=True, env=env, timeout=60)
    # A PNG signature without a picture: the image command reads the bytes and keeps nothing of them.
    check("a raw body reaches a raw-body command", raw.stdout == '{"ok_base64":""}\n'
          and raw.returncode == 0, [raw.stdout, raw.stderr])

    bad = subprocess.run([call, "--connect-to", "api.appstoreconnect.apple.com:443"], input="", capture_output=True,
                         text=True, env=env, timeout=60)
    check("a broken option fails start-up with 1 and its text",
          bad.returncode == 1 and "invalid host mapping `api.appstoreconnect.apple.com:443`" in bad.stderr,
          [bad.returncode, bad.stderr])
    missing_image_module(call, home)


def list_commands(call, _fakes_program, home):
    run = subprocess.run([call, "--list"], capture_output=True, text=True, env=private_env(home), timeout=60)
    entries = [json.loads(line) for line in run.stdout.splitlines()]
    names = {e["name"] for e in entries}
    check("--list names all 119 commands once each", len(entries) == 119 and len(names) == 119, len(entries))
    check("every entry has exactly a name, a mode, whether it is built and the keys it reads",
          all(set(e) == {"name", "mode", "built", "args"} and e["mode"] in ("sync", "async")
              and isinstance(e["built"], bool) and isinstance(e["args"], list) for e in entries), entries[:3])
    by_name = {e["name"]: e for e in entries}
    check("every command is built",
          by_name["list_asc_apps"] == {"name": "list_asc_apps", "mode": "async", "built": True, "args": ["input"]}
          and all(e["built"] for e in entries),
          [by_name.get("list_asc_apps"), [e["name"] for e in entries if not e["built"]]])
    check("nothing is started for a listing", not os.path.exists(os.path.join(home, "data")))


def nested_binary_plist(levels):
    """`levels` nested one-element arrays around an integer, with three-byte offsets and references."""
    body, offsets = bytearray(b"bplist00"), []
    for i in range(levels):
        offsets.append(len(body))
        body += b"\xa1" + (i + 1).to_bytes(3, "big")
    offsets.append(len(body))
    body += b"\x10\x07"
    table = len(body)
    body += b"".join(o.to_bytes(3, "big") for o in offsets)
    return bytes(body + bytes(6) + b"\x03\x03" + len(offsets).to_bytes(8, "big") + bytes(8) + table.to_bytes(8, "big"))


def nested_xml_plist(levels, closed=True):
    """`levels` nested arrays; left unclosed, a million levels stay below the 8 MiB entry cap."""
    closing = b"</array>" * levels + b"</plist>" if closed else b""
    return b'<?xml version="1.0"?><plist version="1.0">' + b"<array>" * levels + b"<true/>" + closing


def write_ipa(path, info_plist):
    import zipfile
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("Payload/App.app/Info.plist", info_plist)


def hostile_builds(call, _fakes_program, home):
    """Crafted Info.plists answer a failure for their build; the scan goes on and the process stays up."""
    env = private_env(home)
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    hostile = {"Deep.ipa": (nested_binary_plist(100_000), "The build's Info.plist is nested too deeply to read"),
               "Deeper.ipa": (nested_binary_plist(1_000_000), "The build's Info.plist holds too many values to read"),
               "DeepXml.ipa": (nested_xml_plist(100_000), "The build's Info.plist is nested too deeply to read"),
               "DeeperXml.ipa": (nested_xml_plist(1_000_000, closed=False), "The build's Info.plist is nested too deeply to read")}
    for name, (plist, _) in hostile.items():
        write_ipa(os.path.join(downloads, name), plist)
    write_ipa(os.path.join(downloads, "Good.ipa"), b'<?xml version="1.0"?><plist version="1.0"><dict>'
              b"<key>CFBundleIdentifier</key><string>com.example.good</string></dict></plist>")
    script = os.path.join(home, "dialogs.json")
    with open(script, "w") as f:
        json.dump({"pick": [[os.path.join(downloads, name)] for name in hostile]}, f)
    env["TALVOY_TEST_DIALOGS"] = script
    lines = [{"command": "find_local_builds", "args": {"input": {"downloads": True}}}]
    lines += [{"command": "pick_build_file", "args": {"kind": "ipa", "root": None}} for _ in hostile]
    lines += [{"command": "find_local_builds", "args": {"input": {"downloads": True, "kind": "ipa"}}}]
    run = subprocess.run([call], input="\n".join(json.dumps(line) for line in lines) + "\n", capture_output=True,
                         text=True, env=env, timeout=120)
    answers = [json.loads(line) for line in run.stdout.splitlines()]
    check("the process answers every call and ends normally", run.returncode == 0 and len(answers) == len(lines),
          [run.returncode, run.stderr[-2000:]])
    found = [[(b["fileName"], b.get("appId")) for b in a.get("ok", [])] for a in answers[:1] + answers[-1:]]
    check("a scan answers the readable build and leaves the crafted ones out, twice",
          found == [[("Good.ipa", "com.example.good")]] * 2, answers[:1] + answers[-1:])
    check("choosing a crafted build answers the failure of that file",
          answers[1:-1] == [{"error": error} for _, error in hostile.values()], answers[1:-1])


def logged(log):
    """The fake's log records written so far. A reader may see the end of a file that is still
    being written as a cut line or as zero bytes, so reading stops at the first line that is not
    yet whole JSON."""
    records = []
    with open(log, errors="replace") as f:
        for line in f:
            try:
                records.append(json.loads(line) if line.endswith("\n") else None)
            except json.JSONDecodeError:
                records.append(None)
            if records[-1] is None:
                return records[:-1]
    return records


def wait_for_held(log, deadline_seconds=60, start=0):
    """Whether a request logged after record `start` is held, within the deadline."""
    return wait_until(lambda: any(r.get("held") for r in logged(log)[start:]), deadline_seconds)


def killed(call, fakes_program, home):
    """On a private session bus with a keyring unlocked for the test (the second half runs there)."""
    status = run_on_private_bus(__file__, ["killed_on_bus", call, fakes_program, home], home, timeout=110)
    check("the run on the private bus ends cleanly", status == 0, status)


def killed_on_bus(call, fakes_program, home):
    """A talvoy-call killed while its call waits on a held request; the key outlives it in the keyring."""
    env = dict(os.environ)
    unlock_keyring()
    pem = new_p8_key(home, KEY_ID)
    state = os.path.join(home, "state.json")
    log = os.path.join(home, "requests.jsonl")
    with open(state, "w") as f:
        json.dump({"app_store_connect": {"keys": [{"key_id": KEY_ID, "pem": pem}], "apps": APPS[:1]}}, f)
    fakes = Fakes(fakes_program, env, "--state", state, "--log", log, "--hold", "GET:/v1/apps/*/appStoreVersions")
    try:
        first = Caller(call, env, "--secret-service", *fakes.mapping_args())
        saved = save_key(first, pem)
        credential = saved.get("ok", {}).get("id", "")
        check("the key is saved in the Secret Service", credential.startswith("asc:"), saved)
        first.process.stdin.write(json.dumps({"command": "list_asc_versions", "args": {"input": {
            "credentialId": credential, "appId": APPS[0]["id"]}}}) + "\n")
        first.process.stdin.flush()
        check("the versions request is held at the fake", wait_for_held(log))
        first.process.kill()
        first.process.communicate(timeout=30)
        check("talvoy-call is killed in the middle of the call", first.process.returncode == -9,
              first.process.returncode)

        second = Caller(call, env, "--secret-service", "--resume", *fakes.mapping_args())
        listed = second.send({"command": "list_credentials"})
        check("a new process lists the saved credential",
              [c.get("id") for c in listed.get("ok", [])] == [credential], listed)
        apps = second.send({"command": "list_asc_apps", "args": {"input": {"credentialId": credential}}})
        check("its key is still readable: the apps come from the fake",
              [a.get("id") for a in apps.get("ok", [])] == [APPS[0]["id"]], apps)
        status, _, err = second.close()
        check("the second run ends with 0", status == 0, err)
    finally:
        fakes.close()


VIDEO_ID = "5b0f6f0e-4d7c-4a0e-9a55-2f1c3e8b7d10"
STORAGE = "https://talvoy-media.r2.cloudflarestorage.com"


def jpeg_frames(folder, count):
    os.makedirs(folder)
    subprocess.run(["ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=180x320:rate=30",
                    "-frames:v", str(count), os.path.join(folder, "f%03d.jpg")], check=True)
    frames = []
    for i in range(1, count + 1):
        with open(os.path.join(folder, "f%03d.jpg" % i), "rb") as f:
            frames.append(base64.b64encode(f.read()).decode())
    return frames


def film(seconds, scenes=None):
    card = {"kind": "card", "url": "", "duration": seconds, "trimStart": 0, "volume": 1, "motion": "none",
            "transition": "cut"}
    return {"width": 180, "height": 320, "fps": 30, "store": "apple", "scenes": scenes or [card], "music": None}


def renderers_of(film_path):
    """Process ids of renderers started with this film."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if film_path.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def wait_until(condition, deadline_seconds=60):
    deadline = time.monotonic() + deadline_seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def kill(caller):
    caller.process.kill()
    caller.process.communicate(timeout=30)
    return caller.process.returncode == -9


def video_killed(call, fakes_program, home):
    """talvoy-call killed during a source download, a frame stream and a finish; a restart sweeps."""
    env = private_env(home)
    work = os.path.join(home, "data", "com.brenvaltiko.talvoy", "asc-recovery")
    job = os.path.join(work, "video-exports", VIDEO_ID)
    result = os.path.join(work, "video-results", VIDEO_ID + ".mp4")
    frames = jpeg_frames(os.path.join(home, "frames"), 90)
    log = os.path.join(home, "requests.jsonl")
    fakes = Fakes(fakes_program, env, "--log", log, "--hold", "GET:/held/*")
    try:
        first = Caller(call, env, *fakes.mapping_args())
        video = {"kind": "video", "url": STORAGE + "/held/clip.mp4", "duration": 1, "trimStart": 0, "volume": 1,
                 "motion": "none", "transition": "cut"}
        first.process.stdin.write(json.dumps({"command": "start_creative_stream", "args": {
            "id": VIDEO_ID, "input": film(1, [video])}}) + "\n")
        first.process.stdin.flush()
        check("the source download is held at the fake", wait_for_held(log))
        check("talvoy-call is killed during the download", kill(first))

        second = Caller(call, env, *fakes.mapping_args())
        other = "0d6f7a7e-5c4b-4a39-8f2e-1b3c5d7e9f00"
        check("a new process sweeps before its first job folder",
              second.send({"command": "cancel_creative_video", "args": {"id": other}}) == {"ok": None}
              and sorted(os.listdir(os.path.join(work, "video-exports"))) == [other])
        cache = os.path.join(work, "video-source-cache")
        check("no cache entry holds a partial body",
              all(name.endswith(".part") for name in os.listdir(cache)) if os.path.isdir(cache) else True)
        check("a stream starts", second.send({"command": "start_creative_stream", "args": {
            "id": VIDEO_ID, "input": film(3)}}) == {"ok": None})
        for frame in frames[:30]:
            second.send({"command": "push_creative_frame", "raw_base64": frame, "headers": {"x-video-id": VIDEO_ID}})
        film_path = os.path.join(job, "film.json")
        renderer = renderers_of(film_path)
        check("its renderer runs", len(renderer) == 1, renderer)
        check("talvoy-call is killed during the stream", kill(second))
        check("the orphaned renderer ends once its input closes", wait_until(lambda: not renderers_of(film_path)))

        third = Caller(call, env, *fakes.mapping_args())
        third.send({"command": "cancel_creative_video", "args": {"id": other}})
        check("the stream's job folder is swept", not os.path.exists(job))
        third.send({"command": "prepare_creative_video", "args": {"id": VIDEO_ID}})
        third.send({"command": "start_creative_stream", "args": {"id": VIDEO_ID, "input": film(3)}})
        for frame in frames:
            third.send({"command": "push_creative_frame", "raw_base64": frame, "headers": {"x-video-id": VIDEO_ID}})
        third.process.stdin.write(json.dumps({"command": "finish_creative_stream", "args": {"id": VIDEO_ID}}) + "\n")
        third.process.stdin.flush()
        check("talvoy-call is killed during the finish", kill(third))
        check("the renderer of the finish ends", wait_until(lambda: not renderers_of(film_path)))

        fourth = Caller(call, env, *fakes.mapping_args())
        fourth.send({"command": "cancel_creative_video", "args": {"id": other}})
        check("no job folder survives the sweep", sorted(os.listdir(os.path.join(work, "video-exports"))) == [other])
        if os.path.exists(result):
            probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                    "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", result],
                                   capture_output=True, text=True)
            check("a result that exists is whole", probe.stdout.strip() == "90", probe.stdout + probe.stderr)
        status, _, err = fourth.close()
        check("the last run ends with 0", status == 0, err)
    finally:
        fakes.close()


def missing_image_module(call, home):
    """A copy of the program without the image module beside it answers picture calls with a failure."""
    alone = os.path.join(home, "alone")
    os.makedirs(alone)
    copy = shutil.copy(call, os.path.join(alone, "talvoy-call"))
    png = base64.b64encode(bytes.fromhex(
        "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
        "1f15c4890000000a49444154789c63000100000500010d0a2db40000000049454e44ae426082")).decode()
    line = json.dumps({"command": "optimize_image", "raw_base64": png}) + "\n"
    run = subprocess.run([copy], input=line, capture_output=True, text=True, env=private_env(home), timeout=60)
    answer = json.loads(run.stdout.splitlines()[0]) if run.stdout else {}
    error = answer.get("error", "")
    check("without the image module a picture call fails with the reason",
          error.startswith("The image library could not be loaded: ") and "talvoy-images.so" in error, answer)


CASES = {"store_session": store_session, "failures": failures, "list": list_commands, "killed": killed,
         "video_killed": video_killed, "hostile_builds": hostile_builds}


def main():
    case, call, fakes_program = sys.argv[1:4]
    if case == "killed_on_bus":  # the home folder belongs to the outer run
        killed_on_bus(call, fakes_program, sys.argv[4])
        return summary()
    home = tempfile.mkdtemp(prefix="talvoy-tools-")
    try:
        CASES[case](call, fakes_program, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

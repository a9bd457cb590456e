"""Crash safety of the Google Ads campaign operations: talvoy-call is killed while a create
mutate has been applied by the fake but its answer never comes, and a new process finishes the
operation with the same input. The credential lives in a keyring on a private session bus.

    google_ads_killed_test.py <talvoy-call> <talvoy-fakes>
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tools_test import Caller, Fakes, logged, main_on_private_bus, unlock_keyring, wait_until  # noqa: E402
from checks import check  # noqa: E402

DEVELOPER_TOKEN = "AbCdEfGhIjKlMnOpQrStUv"
CLIENT_ID = "1234-abc.apps.googleusercontent.com"
CLIENT_SECRET = "GOCSPX-client-secret"
CUSTOMER = "1234567890"


def draft(operation_id, credential):
    return {"operationId": operation_id, "projectId": "p1", "credentialId": credential, "customerId": CUSTOMER,
            "appId": "6446000001", "name": "Demo " + operation_id[:8], "budgetMicros": 5000000,
            "targetCpaMicros": 1500000, "locationIds": ["2276"], "languageIds": ["1000"],
            "headlines": ["Sleep better", "Track tides"], "descriptions": ["Tide times", "Offline charts"],
            "images": [{"assetId": "a1", "name": "Square", "mimeType": "image/png", "dataBase64": "iVBORw==",
                        "width": 1200, "height": 1200}]}


def update(operation_id, credential, campaign):
    fields = {k: v for k, v in draft(operation_id, credential).items() if k not in ("appId",)}
    fields.update({"loginCustomerId": None, "campaignResourceName": campaign["resourceName"],
                   "budgetResourceName": campaign["budgetResourceName"],
                   "adGroupResourceName": campaign["adGroupResourceName"],
                   "currentAdResourceName": campaign["adResourceName"], "appId": "6446000001", "status": "PAUSED",
                   "replaceAd": True})
    return fields


def read_answer(caller):
    while True:
        answer = json.loads(caller.process.stdout.readline())
        if "event" not in answer:
            return answer


def curl(fakes, *args):
    mapping = []
    for m in fakes.ready["connect_to"]:
        mapping += ["--connect-to", m]
    run = subprocess.run(["curl", "-s", "--cacert", fakes.ready["ca_file"], *mapping, *args], capture_output=True,
                         text=True, timeout=30)
    return run.stdout


def opened_urls(opened):
    """The URLs the recording opener wrote whole (each ends its line)."""
    if not os.path.exists(opened):
        return []
    with open(opened) as f:
        return [line.strip() for line in f if line.endswith("\n")]


def connect(caller, fakes, opened):
    """connect_google_ads with the test as the browser: the fake's consent page redirects to us."""
    caller.process.stdin.write(json.dumps({"command": "connect_google_ads", "args": {"input": {
        "label": "Ads", "developerToken": DEVELOPER_TOKEN,
        "oauthClientJson": json.dumps({"installed": {"client_id": CLIENT_ID, "client_secret": CLIENT_SECRET}})}}})
        + "\n")
    caller.process.stdin.flush()
    check("the consent page is opened", wait_until(lambda: opened_urls(opened)))
    consent = (opened_urls(opened) or [""])[-1]
    redirect = curl(fakes, "-o", "/dev/null", "-w", "%{redirect_url}", consent)
    page = curl(fakes, redirect)
    check("the loopback listener answers the redirect with the success page",
          "Google authorization was received" in page, page)
    answer = read_answer(caller)
    return answer.get("ok", {}).get("id", "")


def creates(log, service):
    """How many create operations of this service the fake applied."""
    return sum(json.loads(r["body"]).get("operations", [{}])[0].get("create") is not None
               for r in log if r["path"].endswith("/" + service + ":mutate"))


def stage(call, fakes_program, home, env, name, lost, run_update=False):
    folder = os.path.join(home, name)
    os.makedirs(folder)
    state = os.path.join(folder, "state.json")
    log = os.path.join(folder, "requests.jsonl")
    opened = os.path.join(folder, "opened")
    with open(state, "w") as f:
        json.dump({"google_ads": {"developer_token": DEVELOPER_TOKEN,
                                  "oauth_client": {"client_id": CLIENT_ID, "client_secret": CLIENT_SECRET},
                                  "customers": [{"id": CUSTOMER, "descriptive_name": "Sandbox"}]}}, f)
    env = dict(env, TALVOY_TEST_OPENER=opened)
    fakes = Fakes(fakes_program, env, "--state", state, "--log", log, "--lose-answer", lost)
    service, _, after = lost.partition(":")
    try:
        first = Caller(call, env, "--secret-service", *fakes.mapping_args())
        credential = connect(first, fakes, opened)
        check(name + ": the account is connected", credential.startswith("google_ads:"), credential)
        operation = "1a2b3c4d-0000-4000-8000-%012d" % len(name)
        line = {"command": "create_google_ads_campaign", "args": {"input": draft(operation, credential)}}
        if run_update:
            made = first.send(line)
            campaign = made.get("ok", {}).get("campaign", {})
            line = {"command": "update_google_ads_campaign",
                    "args": {"input": update("0f8e2c1a-0000-4000-8000-000000000001", credential, campaign)}}
        first.process.stdin.write(json.dumps(line) + "\n")
        first.process.stdin.flush()
        seen = int(after or 0) + 1
        check(name + ": the " + service + " mutate is applied and its answer held",
              wait_until(lambda: sum(r["path"].endswith("/" + service + ":mutate") for r in logged(log)) >= seen))
        first.process.kill()
        first.process.communicate(timeout=30)

        second = Caller(call, env, "--secret-service", *fakes.mapping_args())
        finished = second.send(line)
        check(name + ": a new process finishes the operation", "ok" in finished, finished)
        again = second.send(line)
        check(name + ": the finished operation answers the same result", again == finished)
        second.close()
    finally:
        fakes.close()
    log = logged(log)
    if run_update:
        removals = sum('"remove"' in r["body"] for r in log if r["path"].endswith("/adGroups:mutate"))
        check(name + ": one new ad group, the old one removed once",
              creates(log, "adGroups") == 2 and removals == 1 and creates(log, "adGroupAds") == 2,
              [creates(log, "adGroups"), removals])
    else:
        counts = [creates(log, s) for s in ("campaignBudgets", "campaigns", "adGroups", "adGroupAds")]
        check(name + ": one budget, campaign, ad group and ad", counts == [1, 1, 1, 1], counts)


def on_bus(call, fakes_program, home):
    env = dict(os.environ)
    unlock_keyring()
    for service in ("campaignBudgets", "campaigns", "campaignCriteria", "adGroups", "assets", "adGroupAds"):
        stage(call, fakes_program, home, env, "create-" + service, service)
    stage(call, fakes_program, home, env, "update-new-ad-group", "adGroups:1", run_update=True)


def main():
    return main_on_private_bus(__file__, on_bus, "talvoy-google-ads-", timeout=280)


if __name__ == "__main__":
    sys.exit(main())

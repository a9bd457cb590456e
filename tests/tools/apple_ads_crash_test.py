"""Apple Ads campaign creation and update killed in the middle and run again with the same
operation: talvoy-call keeps its credential in the Secret Service of a private session bus, and
talvoy-fakes applies a step's request and never answers it, so the process dies after Apple made
the change but before it heard so.

    apple_ads_crash_test.py <talvoy-call> <talvoy-fakes>
"""
import json
import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from asc_keys import new_p8_key  # noqa: E402
from checks import check  # noqa: E402
from tools_test import main_on_private_bus, unlock_keyring, Caller, Fakes, logged, wait_until  # noqa: E402

CLIENT = "SEARCHADS.6d2f1a57-3c1b-4c8e-9f0a-1b2c3d4e5f60"
KEY_ID = "a1b2c3d4-e5f6-4a1b-8c2d-3e4f5a6b7c8d"
CREATE = "6f1c2a4e-8a31-4c1e-9a57-0d3b1b7e2c11"
UPDATE = "0b6f8e52-2d5c-4f43-8f0e-5d2f7d3c9a10"
# Each is applied by the fake and never answered, once, in this order.
CREATE_STEPS = ["POST:/api/v5/campaigns", "POST:/api/v5/campaigns/*/adgroups",
                "POST:/api/v5/campaigns/*/adgroups/*/targetingkeywords/bulk", "GET:/api/v5/campaigns/*"]
UPDATE_STEP = "PUT:/api/v5/campaigns/*/adgroups/*"


def keyword(text):
    return {"text": text, "matchType": "EXACT", "status": "ACTIVE"}


def draft(credential):
    return {"operationId": CREATE, "projectId": "p1", "credentialId": credential, "orgId": "40669820",
            "adamId": "6446000001", "currency": "USD", "name": "Tide", "dailyBudgetAmount": "50",
            "countriesOrRegions": ["US"], "adChannelType": "SEARCH", "supplySources": ["APPSTORE_SEARCH_RESULTS"],
            "billingEvent": "TAPS", "biddingStrategy": "MANUAL_CPT", "adGroupName": "Default ad group",
            "defaultBidAmount": "1", "keywords": [keyword("tide"), keyword("moon")],
            "negativeKeywords": [keyword("free")], "dailyBudgetCeilingMicros": 100000000}


def held_count(log):
    return sum(1 for r in logged(log) if r.get("held"))


def requests(log, method, path_end):
    lines = logged(log)
    # A request whose reply is held shows twice: once as held, once as the request itself.
    return [r for r in lines if r["method"] == method and r["path"].endswith(path_end)
            and r["host"] == "api.searchads.apple.com" and not r.get("held")]


def killed_during(call, env, fakes, log, line, held_before):
    """Sends `line`, waits until the fake holds one more applied request, kills talvoy-call."""
    caller = Caller(call, env, "--secret-service", *fakes.mapping_args())
    caller.process.stdin.write(json.dumps(line) + "\n")
    caller.process.stdin.flush()
    held = wait_until(lambda: held_count(log) > held_before)
    caller.process.kill()
    caller.process.communicate(timeout=30)
    return held and caller.process.returncode == -9


def run_on_bus(call, fakes_program, home):
    env = dict(os.environ)
    unlock_keyring()
    pem = new_p8_key(home, KEY_ID)
    public = subprocess.run(["openssl", "pkey", "-pubout"], input=pem, text=True, check=True,
                            capture_output=True).stdout
    state = os.path.join(home, "state.json")
    log = os.path.join(home, "requests.jsonl")
    with open(state, "w") as f:
        json.dump({"apple_search_ads": {
            "clients": [{"client_id": CLIENT, "team_id": CLIENT, "key_id": KEY_ID, "public_key_pem": public}],
            "acls": [{"orgId": 40669820, "orgName": "Tide Labs", "currency": "USD"}]}}, f)
    holds = []
    for step in CREATE_STEPS + [UPDATE_STEP]:
        holds += ["--apply-and-hold", step]
    fakes = Fakes(fakes_program, env, "--state", state, "--log", log, *holds)
    try:
        first = Caller(call, env, "--secret-service", *fakes.mapping_args())
        saved = first.send({"command": "save_apple_ads_credential", "args": {"input": {
            "label": "Ads", "clientId": CLIENT, "teamId": CLIENT, "keyId": KEY_ID, "privateKeyPem": pem}}})
        credential = saved.get("ok", {}).get("id", "")
        check("the credential is saved in the Secret Service", credential.startswith("apple_ads:"), saved)
        first.close()

        create = {"command": "create_apple_ads_campaign", "args": {"input": draft(credential)}}
        for number, step in enumerate(CREATE_STEPS):
            check(f"a creation is killed while {step} is applied and unanswered",
                  killed_during(call, env, fakes, log, create, number))

        last = Caller(call, env, "--secret-service", *fakes.mapping_args())
        result = last.send(create)
        steps = result.get("ok", {}).get("completedSteps")
        check("the rerun with the same operation finishes",
              steps == ["campaign", "adGroup", "keywords", "negativeKeywords"], result)
        campaign_id = result.get("ok", {}).get("campaign", {}).get("id", "")
        ad_group_id = result.get("ok", {}).get("campaign", {}).get("adGroupId", "")
        listed = last.send({"command": "list_apple_ads_campaigns", "args": {"input": {
            "credentialId": credential, "orgId": "40669820", "adamId": "6446000001"}}})
        check("Apple holds one campaign with one ad group",
              [c.get("id") for c in listed.get("ok", [])] == [campaign_id] and ad_group_id, listed)
        posts = [len(requests(log, "POST", "/api/v5/campaigns")), len(requests(log, "POST", "/adgroups"))]
        check("one campaign POST and one ad group POST reached Apple", posts == [1, 1], posts)
        synced = last.send({"command": "sync_apple_ads_keywords", "args": {"input": {
            "credentialId": credential, "orgId": "40669820", "campaignId": campaign_id, "adGroupId": ad_group_id,
            "currency": "USD", "keywords": [], "negativeKeywords": []}}})
        texts = sorted(k["text"] for k in synced.get("ok", {}).get("keywords", []))
        negatives = [k["text"] for k in synced.get("ok", {}).get("negativeKeywords", [])]
        check("each keyword is held once", texts == ["moon", "tide"] and negatives == ["free"], synced)
        last.close()

        store = os.path.join(env["XDG_DATA_HOME"], "com.brenvaltiko.talvoy", "native-jobs.sqlite3")
        with sqlite3.connect(store) as db:
            row = db.execute("SELECT provider, kind, fingerprint, payload FROM ad_provider_operations WHERE id = ?",
                             (CREATE,)).fetchone()
        check("the journal row keeps provider, kind and fingerprint",
              row and row[0] == "apple_ads" and row[1] == "create" and len(row[2]) == 43
              and json.loads(row[3])["result"] == result["ok"], row)

        update = dict(draft(credential), operationId=UPDATE, campaignId=campaign_id, adGroupId=ad_group_id,
                      status="ENABLED", name="Tide Pro")
        line = {"command": "update_apple_ads_campaign", "args": {"input": update}}
        check("an update is killed while its ad group PUT is applied and unanswered",
              killed_during(call, env, fakes, log, line, len(CREATE_STEPS)))
        again = Caller(call, env, "--secret-service", *fakes.mapping_args())
        updated = again.send(line)
        check("the rerun finishes the update", updated.get("ok", {}).get("campaign", {}).get("name") == "Tide Pro",
              updated)
        again.close()
        check("the campaign PUT saved before the kill is not sent again",
              len(requests(log, "PUT", f"/api/v5/campaigns/{campaign_id}")) == 1)
    finally:
        fakes.close()


def main():
    return main_on_private_bus(__file__, run_on_bus, "talvoy-apple-ads-", timeout=170)


if __name__ == "__main__":
    sys.exit(main())

"""A publish killed in the middle, failed when start-up resumed it, and undone from the Stores
section, through the real window: the promotional text is edited and published, the publish's
first text update held at talvoy-fakes and the program killed there. At the next start App Store
Connect refuses the resumed job's text update (409), so the job fails with its recovery journal
kept. The failed card names what its retry does ("Undo on App Store", and what that puts back);
the undo restores the listing and the job ends "cancelled" in its rollback, as the desktop program
records a restore. The card and History then say the earlier texts were restored, not that the
publish was cancelled, and App Store Connect holds the texts of before.

    journey_undone_publish_test.py <talvoy> <talvoy-fakes> <build folder's test-results>
"""
import json
import sys

from checks import check, summary
from journey_app_store_test import PROJECT
from journey_resumed_publish_test import ASC_API, SEED, held_publish_journey, publish_killed_while_held
from journey_uploads_test import job_of
from stores_window_test import click
from webdriver import open_project

RESTORED = "The earlier texts were restored; publish again to send your changes."


def jobs_card(session, wanted, seconds=150):
    """The text of the Jobs card of the App Store publish once it shows `wanted`."""
    return session.wait_for(f"""
        const card = [...document.querySelectorAll("section[aria-label=Jobs] .tv-notice")]
            .find(c => c.innerText.includes("Publish to App Store"));
        return card && card.innerText.includes({json.dumps(wanted)}) ? card.innerText : null;""", seconds)


def page_text(session):
    return session.run("return document.querySelector('main')?.innerText.slice(0, 1500) ?? '';")


def journey_undone_publish(binary, fakes_program, results):
    journey, p8 = held_publish_journey("undone-publish", binary, fakes_program, results)
    try:
        publish_killed_while_held(journey, p8)
        refused = journey.control({"answer_next": {"status": 409}, "host": ASC_API,
                                   "match": "PATCH:/v1/appStoreVersionLocalizations/*"})
        check("undone: the fake will refuse the resumed job's text update once", refused == {"ok": True}, refused)
        session = journey.start(SEED)
        check("undone: the project opens after the restart", open_project(session, PROJECT["name"]))
        check("undone: the Stores section opens after the restart", click(session, "Stores"))
        failed = jobs_card(session, "Undo on App Store")
        journey.screenshot("stores-failed-publish")
        check("undone: the resumed publish failed with the store's answer, and its retry is named for the undo it runs",
              failed is not None and "Failed" in failed and "409" in failed and "Retry" not in failed
              and "Undo puts back the screenshots and texts the App Store had before this publish." in failed,
              [failed, page_text(session)])
        row = job_of(journey, "asc_publish") or {}
        check("undone: the failed job kept its recovery journal", row.get("status") == "failed" and row.get("recoveryAvailable"), row)

        check("undone: Undo on App Store runs the restore", click(session, "Undo on App Store", "section[aria-label=Jobs] button"))
        restored = jobs_card(session, RESTORED)
        journey.screenshot("stores-publish-undone")
        check("undone: the card says the earlier texts came back, not that the publish was cancelled",
              restored is not None and "Restored" in restored and "cancelled" not in restored, [restored, page_text(session)])
        history = session.wait_for("""
            const row = [...document.querySelectorAll("section[aria-label=History] li")].find(li => /^publish/.test(li.innerText));
            return row && /publish\\s*·\\s*App Store\\s*restored/.test(row.innerText) ? row.innerText : null;""", 60)
        check("undone: History names the publish restored", history, page_text(session))
        done = job_of(journey, "asc_publish") or {}
        check("undone: the job itself ended cancelled in its rollback, without recovery left",
              (done.get("status"), done.get("phase"), done.get("recoveryAvailable")) == ("cancelled", "rolling_back", False), done)
        listing = journey.control({"app_store_listing": True}).get("listing", {})
        promotional = [l["attributes"].get("promotionalText") for l in listing.get("version_localizations", []) if l["id"] == "vl-en"]
        check("undone: App Store Connect holds the promotional text of before", promotional == [""], promotional)
    finally:
        journey.close()


def main():
    binary, fakes_program, results = sys.argv[1:4]
    journey_undone_publish(binary, fakes_program, results)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

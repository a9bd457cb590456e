// The creatives view's review actions: submitting a test, a custom page version or an asset to
// Apple for review, and archiving or unarchiving an asset.
import { dataList, request, submitForReview, type Resource } from "../shared/sync/syncSource";
import { confirmAction } from "../shared/ui/versionText";
import type { SelectedPage } from "./assetLibraryModel";
import { attr, text } from "./resourceFields";
import type { ActionContext } from "./actionContext";

export interface ReviewContext extends ActionContext {
  app: string;
  page: SelectedPage | null;
}

export function reviewActions({ credential, app, run, setNotice, refresh, pageRef, page }: ReviewContext) {
  const submit = (item: Resource) =>
    run(async () => {
      let message = "Submit this item to Apple for review?";
      if (item.type === "appCustomProductPageVersions" && page?.customPage) {
        const fresh = dataList(await request({ credentialId: credential, resource: "appCustomProductPages", id: page.customPage.id }))[0];
        if (attr(fresh, "visible") === true) message = "This page is visible. Apple can publish these changes after approval. Submit for review? To keep approval separate from publication, hide the page first.";
      }
      if (!(await confirmAction({ title: "Submit for Review", message, confirmLabel: "Submit for Review" }))) return;
      await submitForReview(credential, app, { type: item.type!, id: item.id! });
      await refresh(credential, pageRef.current);
      setNotice("Submitted for review. Apple has not approved it yet.");
    });

  const archive = (asset: Resource) =>
    run(async () => {
      const archived = attr(asset, "state") === "ARCHIVED";
      const word = archived ? "Unarchive" : "Archive";
      if (!(await confirmAction({ title: word, message: text(attr(asset, "fileName")), confirmLabel: word }))) return;
      await request({ credentialId: credential, resource: asset.type!, id: asset.id, method: "PATCH", body: { data: { type: asset.type, id: asset.id, attributes: { archived: !archived } } } });
      await refresh(credential, pageRef.current);
    });

  return { submit, archive };
}

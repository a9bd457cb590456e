import { useEffect, useMemo, useState, type ReactNode } from "react";
import { useMutation } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Section } from "../kit/layout";
import { failedImageIds, type MediaLoader } from "./imageCheck";
import { siteAddress, storeLinks } from "./sitePreview";
import type { ProjectAsset } from "./siteImages";
import {
  changeSummary,
  publishChecks,
  publishFailureMessage,
  snapshotImageIds,
  snapshotIsStale,
  STALE_DRAFT_WARNING,
  takeSnapshot,
  type PublishContext,
  type PublishSnapshot,
} from "./sitePublishing";
import { draftsOf, type useSiteEditor } from "./useSiteEditor";
import { editableHeader } from "./siteHeader";

export interface PublishDialogProps {
  projectId: string;
  snapshot: PublishSnapshot;
  editor: ReturnType<typeof useSiteEditor>;
  host: string | null;
  primary: string;
  languages: string[];
  assets: readonly ProjectAsset[];
  saved: boolean;
  hasErrors: boolean;
  onSnapshot: (snapshot: PublishSnapshot | null) => void;
  load?: MediaLoader;
}

const counted = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;

/** What a first publication sends: its sections and the languages the page is published in. */
export function firstPublicationLine(sections: number, languages: readonly string[]): string {
  return `${counted(sections, "section")} · ${counted(new Set(languages).size, "language")}`;
}

/** "Review and publish": what changed, what to check and the page's button destinations. */
export function PublishDialog(props: PublishDialogProps) {
  const { snapshot, editor, host, primary, languages } = props;
  const publish = useMutation("sites:publish");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [failed, setFailed] = useState<Set<string> | null>(null);
  const defaults = editor.answer?.defaults;
  const context: PublishContext = useMemo(
    () => ({
      primaryLocale: primary,
      locales: languages,
      assets: new Map(props.assets.map((a) => [a.assetId, a])),
      storeLinks: storeLinks(snapshot.state.settings.links, defaults ?? {}),
    }),
    [primary, languages, props.assets, snapshot, defaults],
  );
  const links = context.storeLinks;

  useEffect(() => {
    const abandon = new AbortController();
    setFailed(null);
    void failedImageIds(
      snapshotImageIds(snapshot.state, context),
      context.assets,
      abandon.signal,
      props.load,
    ).then((ids) => {
      if (!abandon.signal.aborted) setFailed(ids);
    });
    return () => abandon.abort();
  }, [snapshot, context, props.load]);

  const current = {
    state: editor.state,
    revision: editor.revision,
    storedRevision: editor.answer?.site?.revision ?? 0,
    saved: props.saved,
    hasErrors: props.hasErrors,
  };
  const stale = snapshotIsStale(snapshot, current);
  const checking = failed === null;
  const published = editor.answer?.publishedContent;
  const summary = published
    ? changeSummary(
        snapshot.state,
        { settings: published.settings, drafts: draftsOf(published.locales) },
        primary,
      )
    : null;
  const checks = checking
    ? []
    : publishChecks(snapshot.state, { ...context, failedAssetIds: failed });

  const run = async () => {
    if (snapshotIsStale(snapshot, current)) {
      setMessage(STALE_DRAFT_WARNING);
      return;
    }
    setBusy(true);
    try {
      await publish({
        projectId: props.projectId,
        expectedRevision: snapshot.revision,
      });
      props.onSnapshot(null);
    } catch (error) {
      setMessage(publishFailureMessage(error) ?? failureMessage(error));
    } finally {
      setBusy(false);
    }
  };

  let body: ReactNode;
  if (summary === null)
    body = (
      <p>{firstPublicationLine(snapshot.state.settings.sections.length, languages)}</p>
    );
  else
    body =
      summary.length === 0 ? (
        <p>No content changes</p>
      ) : (
        <ul>
          {summary.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      );

  const destinations: [string, string][] = [];
  if (links.appStoreUrl) destinations.push(["App Store", links.appStoreUrl]);
  if (links.playStoreUrl)
    destinations.push(["Google Play", links.playStoreUrl]);
  for (const link of editableHeader(snapshot.state.settings).links) {
    if (link.type === "custom" && link.url.trim())
      destinations.push([
        link.labels[primary]?.trim() || "Header",
        link.url.trim(),
      ]);
  }

  return (
    <Dialog
      title="Review and publish"
      dismissable={!busy}
      onClose={() => props.onSnapshot(null)}
      footer={
        <>
          <Button
            variant="secondary"
            disabled={busy}
            onClick={() => props.onSnapshot(null)}
          >
            Cancel
          </Button>
          {stale ? (
            <Button
              onClick={() =>
                props.onSnapshot(takeSnapshot(editor.state, editor.revision))
              }
            >
              Review latest version
            </Button>
          ) : (
            <Button
              disabled={busy || checking || !host}
              onClick={() => void run()}
            >
              Publish website
            </Button>
          )}
        </>
      }
    >
      <p className="pages-address">
        {host ? siteAddress(host) : "Choose a website address first."}
      </p>
      {stale && (
        <p role="alert" className="pages-warning">
          {STALE_DRAFT_WARNING}
        </p>
      )}
      <h4>
        {summary === null
          ? "Your first publication"
          : "Changes since publishing"}
      </h4>
      {body}
      {checking ? (
        <p>Checking images…</p>
      ) : checks.length > 0 ? (
        <Section
          title={`Check before publishing (${checks.length})`}
          collapsible
        >
          <ul>
            {checks.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
        </Section>
      ) : (
        <p>Ready to publish</p>
      )}
      {destinations.length > 0 && (
        <Section title="Button destinations" collapsible defaultOpen={false}>
          <ul className="pages-destinations">
            {destinations.map(([label, url], i) => (
              <li key={`${label}:${i}`}>
                <span>{label}</span>{" "}
                <button
                  type="button"
                  className="pages-link"
                  onClick={() => void openExternal(url)}
                >
                  {url}
                </button>
              </li>
            ))}
          </ul>
        </Section>
      )}
      {message && (
        <p role="alert" className="pages-warning">
          {message}
        </p>
      )}
    </Dialog>
  );
}

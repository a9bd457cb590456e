// The "Copy from another device" and "Style" dialogs of the More menu.
import { useEffect, useMemo, useState } from "react";
import type { BackendClient } from "../../backend/client";
import { Button, Checkbox, Dialog, SegmentedControl, Select } from "../../kit";
import { renderStill } from "../artboardRenderer";
import { assembleDesign, type DesignBase } from "../assemble";
import type { DesignDocument } from "../../shared/design/schema";
import { targetOrFallback, type DesignTarget } from "../../shared/design/targets";
import { TEMPLATES, type Template } from "../templates";
import { applyChanges, CHANGE_LABELS, designChanges, groupChanges, replaceTexts, restyle, STYLE_PREVIEW_GAP, stylePreviewWidth } from "./designCopy";
import type { CopySource } from "./lifecycle";
import { videosWarning } from "./lifecycle";
import { useLive } from "./WorkspaceLifecycle";

const NO_ASSET_URLS: Record<string, string> = {};

/** The stored design of a source target, loaded once per target; undefined while loading. */
function useSourceDesign(backend: BackendClient, projectId: string, targetId: string): DesignDocument | null | undefined {
  const [loaded, setLoaded] = useState<{ targetId: string; document: DesignDocument | null } | null>(null);
  useEffect(() => {
    let live = true;
    backend
      .query<DesignBase | null>("designs:getBase", { projectId, target: targetId })
      .then((found) => live && setLoaded({ targetId, document: found ? assembleDesign(found, undefined, new Map()).document : null }))
      .catch(() => live && setLoaded({ targetId, document: null }));
    return () => {
      live = false;
    };
  }, [backend, projectId, targetId]);
  return loaded?.targetId === targetId ? loaded.document : undefined;
}

export function CopyFromDeviceDialog(props: {
  backend: BackendClient;
  projectId: string;
  title: string;
  sources: CopySource[];
  sourceId: string;
  onSource: (targetId: string) => void;
  document: DesignDocument;
  target: DesignTarget;
  onApply: (next: DesignDocument) => void;
  onReplace: (source: DesignDocument) => Promise<void>;
  onClose: () => void;
}) {
  const { backend, projectId, sources, sourceId, document, target } = props;
  const source = sources.find((s) => s.targetId === sourceId) ?? sources[0]!;
  const from = targetOrFallback(source.targetId);
  const loaded = useSourceDesign(backend, projectId, source.targetId);
  const [mode, setMode] = useState<"changes" | "replace">("changes");
  const [busy, setBusy] = useState(false);
  const changes = useMemo(() => (loaded ? designChanges(loaded, document, from, target) : []), [loaded, document, from, target]);
  const groups = useMemo(() => groupChanges(changes), [changes]);
  const applicableKeys = groups.applicable.flatMap((g) => g.changes.map((c) => c.key));
  // Another source is checked again from the start: every change of it checked.
  const [unchecked, setUnchecked] = useState<{ source: string; keys: ReadonlySet<string> }>({ source: source.targetId, keys: new Set() });
  const uncheckedKeys = unchecked.source === source.targetId ? unchecked.keys : new Set<string>();
  const checked = applicableKeys.filter((key) => !uncheckedKeys.has(key));
  const videos = useLive<number>(backend, "designs:videosUsingTarget", { projectId, target: target.id }, mode === "replace", 0);
  const texts = replaceTexts(source.label, target, document.artboards.length);
  const toggle = (key: string, on: boolean) =>
    setUnchecked((old) => {
      const next = new Set(old.source === source.targetId ? old.keys : []);
      if (on) next.delete(key);
      else next.add(key);
      return { source: source.targetId, keys: next };
    });
  const replace = async () => {
    if (!loaded) return;
    setBusy(true);
    try {
      await props.onReplace(loaded);
    } finally {
      setBusy(false);
    }
  };

  const footer =
    mode === "changes" ? (
      <>
        {checked.length > 0 && <span>{`${checked.length} of ${applicableKeys.length}`}</span>}
        <Button variant="secondary" onClick={props.onClose}>
          Cancel
        </Button>
        <Button disabled={checked.length === 0 || !loaded} onClick={() => loaded && props.onApply(applyChanges(loaded, document, from, target, new Set(checked)))}>
          {`Apply ${checked.length}`}
        </Button>
      </>
    ) : (
      <>
        <Button variant="secondary" disabled={busy} onClick={props.onClose}>
          Cancel
        </Button>
        <Button variant="danger" disabled={busy || !loaded} onClick={() => void replace()}>
          Replace everything
        </Button>
      </>
    );

  return (
    <Dialog title={props.title} onClose={props.onClose} dismissable={!busy} closeOnBackdrop={!busy} size="lg" footer={footer}>
      <div style={{ display: "flex", gap: 8, alignItems: "center" }}>
        {sources.length > 1 ? (
          <Select aria-label="Copy from" value={source.targetId} onChange={(e) => props.onSource(e.target.value)}>
            {sources.map((s) => (
              <option key={s.targetId} value={s.targetId}>
                {s.label}
              </option>
            ))}
          </Select>
        ) : (
          <span>{source.label}</span>
        )}
        <span aria-hidden="true">→</span>
        <span>{target.label}</span>
      </div>
      <SegmentedControl
        ariaLabel="Copy mode"
        value={mode}
        onChange={setMode}
        options={[
          { value: "changes", label: "Only changes" },
          { value: "replace", label: "Replace everything" },
        ]}
      />
      <p>{mode === "changes" ? "Carry over the wording and highlights that differ. Layouts stay." : texts.mode}</p>
      {mode === "replace" ? (
        <>
          <p>{texts.info}</p>
          {texts.warning && <p role="alert">{texts.warning}</p>}
          {videosWarning(videos ?? 0) && <p role="alert">{videosWarning(videos ?? 0)}</p>}
        </>
      ) : loaded === undefined ? (
        <p>Loading…</p>
      ) : changes.length === 0 ? (
        <p>Already in sync.</p>
      ) : (
        <>
          {groups.applicable.map((group) => (
            <fieldset key={group.artboardName}>
              <legend>{group.artboardName}</legend>
              {group.changes.map((change) => (
                <Checkbox
                  key={change.key}
                  checked={!uncheckedKeys.has(change.key)}
                  onChange={(on) => toggle(change.key, on)}
                  label={
                    <>
                      {change.elementName} <span className="tv-badge">{CHANGE_LABELS[change.kind]}</span>
                    </>
                  }
                  {...(change.before !== undefined && change.after !== undefined
                    ? {
                        description: (
                          <>
                            <s>{change.before.split("\0")[0]}</s>
                            <br />
                            {change.after.split("\0")[0]}
                          </>
                        ),
                      }
                    : {})}
                />
              ))}
            </fieldset>
          ))}
          {groups.notSynced.length > 0 && (
            <section aria-label="Not synced">
              <h3>Not synced</h3>
              <p>Shown for reference, left unchanged.</p>
              <ul>
                {groups.notSynced.map((line, i) => (
                  <li key={`${line}-${i}`}>{line}</li>
                ))}
              </ul>
            </section>
          )}
        </>
      )}
    </Dialog>
  );
}

/** Pictures of the first two artboards of a restyled design, side by side. */
function StylePreview({ document, target, assetUrls }: { document: DesignDocument; target: DesignTarget; assetUrls: Record<string, string> }) {
  const [urls, setUrls] = useState<string[] | null>(null);
  // Shown pictures are released only once their replacements are on screen, or on closing.
  useEffect(() => () => urls?.forEach((url) => URL.revokeObjectURL(url)), [urls]);
  useEffect(() => {
    let live = true;
    const made: string[] = [];
    const width = stylePreviewWidth(target);
    Promise.all(
      document.artboards.slice(0, 2).map(async (artboard) => {
        const height = Math.round((artboard.height * width) / artboard.width);
        const blob = await renderStill(artboard, assetUrls, { format: "jpeg", quality: 0.85, size: { width, height }, allowMissing: true });
        const url = URL.createObjectURL(blob);
        made.push(url);
        return url;
      }),
    ).then(
      (pictures) => (live ? setUrls(pictures) : pictures.forEach((url) => URL.revokeObjectURL(url))),
      (error: unknown) => {
        made.forEach((url) => URL.revokeObjectURL(url));
        console.warn("Style preview failed", error);
      },
    );
    return () => {
      live = false;
    };
  }, [document, target, assetUrls]);
  if (!urls) return null;
  const first = document.artboards[0];
  const gap = first ? (STYLE_PREVIEW_GAP * stylePreviewWidth(target)) / first.width : 0;
  return (
    <div style={{ display: "flex", gap }}>
      {urls.map((url, i) => (
        <img key={url} src={url} alt={`Screen ${i + 1}`} style={{ width: stylePreviewWidth(target) }} />
      ))}
    </div>
  );
}

export function StyleDialog(props: { document: DesignDocument; target: DesignTarget; assetUrls?: Record<string, string>; onApply: (next: DesignDocument) => void; onClose: () => void }) {
  const { document, target } = props;
  const styled = useMemo(() => TEMPLATES.map((template: Template) => ({ template, document: restyle(document, template, target) })), [document, target]);
  const [chosen, setChosen] = useState<string | null>(null);
  const portrait = target.height >= target.width;
  const picked = styled.find((s) => s.template.id === chosen);
  return (
    <Dialog
      title="Design style"
      size="lg"
      onClose={props.onClose}
      footer={
        <>
          <Button variant="secondary" onClick={props.onClose}>
            Cancel
          </Button>
          <Button disabled={!picked} onClick={() => picked && props.onApply(picked.document)}>
            Apply
          </Button>
        </>
      }
    >
      <div role="radiogroup" aria-label="Templates" style={portrait ? { display: "grid", gridTemplateColumns: "repeat(5, 1fr)", gap: 12 } : { display: "flex", flexDirection: "column", gap: 12 }}>
        {styled.map(({ template, document: restyled }) => (
          <button
            key={template.id}
            type="button"
            role="radio"
            aria-checked={chosen === template.id}
            onClick={() => setChosen(template.id)}
            style={{ display: "flex", flexDirection: "column", gap: 6, padding: 8, borderRadius: 8, border: chosen === template.id ? "2px solid #2563eb" : "1px solid #cbd5e1", background: "white" }}
          >
            <span>{template.name}</span>
            <StylePreview document={restyled} target={target} assetUrls={props.assetUrls ?? NO_ASSET_URLS} />
          </button>
        ))}
      </div>
    </Dialog>
  );
}

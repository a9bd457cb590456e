// "Edit with AI" (and "Design with AI" for the feature graphic): a prompt, an optional reference
// picture, the job followed until its result shows, and the result saved as a project asset.
import { useEffect, useRef, useState } from "react";
import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";
import { Button, confirmDialog, Dialog, Field, SegmentedControl, TextArea, TextInput, ToggleChip } from "../../kit";
import { useLive } from "./WorkspaceLifecycle";
import { BANNER_PRESETS, editJobs, editPrompt, pngAtMost, referencePictures, saveEditedImage, startImageEdit, type EditedSource, type ImageJob, type ReferenceSource } from "./aiImageEdit";
import type { EditorAsset } from "./panels/assetRules";

export interface EditSource extends EditedSource {
  /** The picture as it is now: an address, or a render made on demand. */
  picture: () => Promise<Blob | string>;
  preview: string | null;
}

export interface EditWithAiDialogProps {
  backend: BackendClient;
  projectId: string;
  /** "asset:<assetId>[:<elementId>]" or "banner". */
  target: string;
  source: EditSource;
  /** The project's first uploaded screenshot, sent with a banner design. */
  screenshotUrl?: string;
  screenshots: number;
  /** The project's assets, offered as references under "From assets". */
  assets: readonly EditorAsset[];
  /** What saving does after the asset is stored: "Use on banner", "Save and use" or "Save to assets". */
  saveLabel: string;
  onSaved: (assetId: string) => void;
  onClose: () => void;
}

const NO_JOBS: ImageJob[] = [];

export function EditWithAiDialog(props: EditWithAiDialogProps) {
  const { backend, projectId, target, source } = props;
  const banner = target === "banner";
  const jobs = useLive<ImageJob[]>(backend, "ai/imageJobs:forProject", { projectId }, true, NO_JOBS) ?? NO_JOBS;
  const state = editJobs(jobs, target);
  const [prompt, setPrompt] = useState("");
  const [tagline, setTagline] = useState("");
  const [reference, setReference] = useState<{ name: string; picture: Blob | string } | null>(null);
  const [picking, setPicking] = useState(false);
  const [shown, setShown] = useState<"before" | "after">("after");
  const [busy, setBusy] = useState<"starting" | "saving" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const working = busy !== null || state.running;

  const unseen = state.unseen.join(",");
  useEffect(() => {
    if (unseen) void backend.mutation("ai/imageJobs:markSeen", { jobIds: unseen.split(",") }).catch(() => {});
  }, [backend, unseen]);
  const failedIds = state.failed?.ids.join(",") ?? "";
  const failedError = state.failed?.error;
  useEffect(() => {
    if (!failedIds) return;
    setError(failedError ?? null);
    void backend.mutation("ai/imageJobs:markApplied", { jobIds: failedIds.split(",") }).catch(() => {});
  }, [backend, failedIds, failedError]);

  const generate = async () => {
    setError(null);
    try {
      const text = editPrompt(prompt, banner, state.result !== null);
      setBusy("starting");
      const picture = await pngAtMost(state.result ?? (await source.picture()), 2048);
      const screenshot = banner && props.screenshotUrl ? await pngAtMost(props.screenshotUrl, 1024) : undefined;
      await startImageEdit(backend, {
        projectId,
        target,
        picture,
        size: { width: source.width, height: source.height },
        ...(reference ? { reference: await pngAtMost(reference.picture, 1024) } : {}),
        ...(banner ? { banner: { tagline, ...(screenshot ? { screenshot } : {}) } } : {}),
        prompt: text,
      });
      setPrompt("");
      setShown("after");
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  const save = async () => {
    if (!state.result) return;
    setBusy("saving");
    setError(null);
    try {
      const assetId = await saveEditedImage(backend, projectId, state.result, source, props.screenshots);
      await backend.mutation("ai/imageJobs:markApplied", { jobIds: state.open });
      props.onSaved(assetId);
      props.onClose();
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  const discard = async () => {
    await backend.mutation("ai/imageJobs:markApplied", { jobIds: state.open }).catch(() => {});
    props.onClose();
  };

  const close = async () => {
    if (busy === "saving") return;
    if (!state.result && (prompt.trim() || tagline.trim())) {
      if (!(await confirmDialog({ title: "Discard changes", confirmLabel: "Discard", destructive: true }))) return;
    }
    props.onClose();
  };

  const picture = state.result && shown === "after" ? state.result : source.preview;
  const footer = (
    <>
      {working && <span>This can take a few minutes. You can close this window.</span>}
      {state.result && (
        <Button variant="secondary" disabled={working} onClick={() => void discard()}>
          Discard
        </Button>
      )}
      <Button variant="secondary" disabled={busy === "saving"} onClick={() => void close()}>
        Close
      </Button>
      <Button variant={state.result ? "secondary" : "primary"} loading={busy === "starting"} disabled={working} onClick={() => void generate()}>
        {state.result ? "Apply change" : "Generate"}
      </Button>
      {state.result && (
        <Button loading={busy === "saving"} disabled={working} onClick={() => void save()}>
          {props.saveLabel}
        </Button>
      )}
    </>
  );

  return (
    <Dialog title={banner ? "Design with AI" : "Edit with AI"} dismissable={busy !== "saving"} onClose={() => void close()} footer={footer}>
      <div style={{ display: "flex", flexDirection: "column", gap: 12 }}>
        {state.result && (
          <SegmentedControl
            size="sm"
            ariaLabel="Compare"
            value={shown}
            onChange={setShown}
            options={[
              { value: "before", label: "Before" },
              { value: "after", label: "After" },
            ]}
          />
        )}
        {picture && <img src={picture} alt={state.result && shown === "after" ? "After" : "Before"} style={{ maxWidth: "100%", maxHeight: 320, objectFit: "contain" }} />}
        <Field label="Reference" hint="Optional. A picture to follow, e.g. a style or an element to add.">
          <div style={{ display: "flex", gap: 8, alignItems: "center" }}>
            {reference ? <span>{reference.name}</span> : null}
            <Button size="sm" variant="secondary" disabled={working} onClick={() => fileInput.current?.click()}>
              Upload
            </Button>
            <Button size="sm" variant="secondary" disabled={working} aria-expanded={picking} onClick={() => setPicking((p) => !p)}>
              From assets
            </Button>
            {reference && (
              <Button size="sm" variant="secondary" disabled={working} onClick={() => setReference(null)}>
                Remove reference
              </Button>
            )}
          </div>
        </Field>
        {picking && (
          <ReferencePicker
            assets={props.assets}
            onPick={(picked) => {
              setReference({ name: picked.name, picture: picked.url });
              setPicking(false);
            }}
          />
        )}
        <input
          ref={fileInput}
          type="file"
          hidden
          accept="image/png,image/jpeg,image/webp"
          onChange={(e) => {
            const file = e.target.files?.[0];
            if (file?.type.startsWith("image/")) setReference({ name: file.name, picture: file });
            e.target.value = "";
          }}
        />
        {banner && !state.result && (
          <>
            <Field label="Tagline" hint="Optional. A short line under the app name.">
              <TextInput value={tagline} maxLength={80} placeholder="e.g. Plan your day in seconds" disabled={working} onChange={(e) => setTagline(e.target.value)} />
            </Field>
            <div role="group" aria-label="Styles" style={{ display: "flex", gap: 4, flexWrap: "wrap" }}>
              {BANNER_PRESETS.map((p) => (
                <ToggleChip key={p.label} on={prompt === p.text} onClick={() => setPrompt(p.text)}>
                  {p.label}
                </ToggleChip>
              ))}
            </div>
          </>
        )}
        <Field label="Prompt">
          <TextArea
            rows={3}
            maxLength={2000}
            value={prompt}
            disabled={working}
            placeholder={state.result ? "What should change?" : banner ? "Pick a style or describe the look you want" : "Describe the change, e.g. make the background dark blue"}
            onChange={(e) => setPrompt(e.target.value)}
          />
        </Field>
        {error && <p role="alert">{error}</p>}
      </div>
    </Dialog>
  );
}

const SOURCES: { value: ReferenceSource; label: string }[] = (["Mockups", "Screenshots", "Images", "Renders"] as const).map((value) => ({ value, label: value }));

/** "From assets": the device mockups and the project's pictures, one source at a time. */
function ReferencePicker({ assets, onPick }: { assets: readonly EditorAsset[]; onPick: (picture: { name: string; url: string }) => void }) {
  const [source, setSource] = useState<ReferenceSource>("Mockups");
  const pictures = referencePictures(source, assets);
  return (
    <div role="group" aria-label="Reference from assets" style={{ display: "grid", gap: 6 }}>
      <SegmentedControl size="sm" ariaLabel="Reference source" value={source} onChange={setSource} options={SOURCES} />
      {pictures.length === 0 ? (
        <p style={{ fontSize: 12, margin: 0 }}>Nothing here yet</p>
      ) : (
        <ul style={{ listStyle: "none", padding: 0, margin: 0, display: "grid", gridTemplateColumns: "repeat(4, 1fr)", gap: 6, maxHeight: 200, overflowY: "auto" }}>
          {pictures.map((p) => (
            <li key={p.url}>
              <button type="button" title={p.name} aria-label={p.name} onClick={() => onPick(p)} style={{ width: "100%", padding: 2, background: "white", border: "1px solid #e2e8f0", borderRadius: 6 }}>
                <img src={p.url} alt="" style={{ width: "100%", height: 64, objectFit: "contain" }} />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

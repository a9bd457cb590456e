// "AI Enhance": one prompt for the chosen artboards, each with its own note, run two at a time;
// every result lands as the artboard's "AI Enhance" layer and can be refined with a "Change".
import { useEffect, useId, useRef, useState } from "react";
import { Button, Dialog, Field, Select, Spoken, Switch, TextArea, useModalLayer } from "../../kit";
import { failureMessage } from "../../errors/failure";
import type { Artboard } from "../../shared/design/schema";
import {
  artboardPrompt,
  ENHANCE_PRESETS,
  recentLabel,
  MAX_REFERENCES,
  previewZoomStep,
  recentPrompts,
  referencesToAdd,
  rememberPrompt,
  rowsWithoutPrompt,
  runEnhanceQueue,
  SWAP_TO,
  swapDevicePrompt,
  type RowStatus,
  type SwapDevice,
} from "./aiEnhance";
import { fileToDataUrl } from "../imageExport";
import { pngAtMost } from "./aiImageEdit";
import { DEVICES_STAY, type DevicePlacement, type EnhanceChoices } from "./enhanceRun";
import "./aiEnhance.css";

const FIRST_RUN_STEPS = [
  "Looking at your screenshot…",
  "Working out the new look…",
  "Painting it in…",
  "Building up the background…",
  "Getting the colours right…",
  "Working on the light and shadows…",
  "Sharpening the details…",
  "Tidying up the edges…",
  "Taking a last look…",
  "Nearly there…",
];
const REFINE_STEPS = ["Reading your note…", "Making just that change…", "Leaving the rest as it was…", "Matching the light again…", "Touching it up…", "Taking a last look…", "Nearly there…"];
const SWAP_ONLY = "Swap device only";
const NO_PROMPT = " Add a prompt, or an instruction to each highlighted screenshot.";

const PLACEMENT_CHOICES: { key: Exclude<keyof DevicePlacement, "repositionDevices">; label: string; options: [string, string][] }[] = [
  { key: "deviceScale", label: "Size", options: [["Large", "large"], ["Fill frame", "xlarge"], ["Medium", "medium"], ["Auto", "auto"]] },
  { key: "deviceProjection", label: "Projection", options: [["Auto", "auto"], ["Perspective", "perspective"], ["Flat", "orthographic"]] },
  { key: "deviceAngle", label: "Angle", options: [["Auto", "auto"], ["Straight on", "flat"], ["Facing left", "left"], ["Facing right", "right"]] },
  { key: "devicePosition", label: "Vertical", options: [["Auto", "auto"], ["High", "top"], ["Center", "center"], ["Low", "bottom"]] },
  { key: "deviceOffset", label: "Horizontal", options: [["Auto", "auto"], ["Center", "center"], ["Left", "left"], ["Right", "right"]] },
];

interface Reference {
  picture: Blob;
  dataUrl: string;
}

/** A style picture as sent: PNG, at most 1536 pixels on its longer side. */
async function readReference(file: Blob): Promise<Reference> {
  try {
    const picture = await pngAtMost(file, 1536);
    return { picture, dataUrl: await fileToDataUrl(picture) };
  } catch {
    throw new Error("That image could not be read.");
  }
}

function StyleReferences({ references, onChange, active }: { references: Reference[]; onChange: (next: Reference[]) => void; active: boolean }) {
  const [message, setMessage] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const latest = useRef(references);
  latest.current = references;
  const offer = async (files: File[]) => {
    const { add, message: note } = referencesToAdd(files, latest.current.length);
    setMessage(note);
    const read: Reference[] = [];
    for (const file of add) {
      try {
        read.push(await readReference(file));
      } catch (error) {
        setMessage(failureMessage(error));
      }
    }
    if (read.length > 0) onChange([...latest.current, ...read].slice(0, MAX_REFERENCES));
  };
  useEffect(() => {
    if (!active) return;
    const paste = (event: ClipboardEvent) => {
      const files = [...(event.clipboardData?.files ?? [])];
      if (files.length === 0) return;
      event.preventDefault();
      void offer(files);
    };
    window.addEventListener("paste", paste);
    return () => window.removeEventListener("paste", paste);
    // `offer` reads the latest references through a ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);
  return (
    <section aria-label="Style reference">
      <div
        role="button"
        tabIndex={0}
        onClick={() => input.current?.click()}
        onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && input.current?.click()}
        onDragOver={(e) => e.preventDefault()}
        onDrop={(e) => {
          e.preventDefault();
          void offer([...e.dataTransfer.files]);
        }}
        className="ae-drop"
      >
        <span className="ae-drop-title">
          Style reference <span className="ae-drop-count">{`${references.length}/${MAX_REFERENCES}`}</span>
        </span>
        <span className="ae-hint">Only the look is used, never layout or text. Click, drop or paste (Ctrl+V).</span>
      </div>
      <input
        ref={input}
        type="file"
        accept="image/*"
        multiple
        hidden
        aria-label="Choose style references"
        onChange={(e) => {
          void offer([...(e.target.files ?? [])]);
          e.target.value = "";
        }}
      />
      {message && (
        <p role="status" className="ae-hint">
          {message}
        </p>
      )}
      <ul className="ae-references">
        {references.map((r, i) => (
          <li key={i}>
            <img src={r.dataUrl} alt={`Style reference ${i + 1}`} width={48} />
            <Button size="sm" variant="ghost" onClick={() => onChange(references.filter((_, j) => j !== i))}>
              Remove
              <Spoken>{`style reference ${i + 1}`}</Spoken>
            </Button>
          </li>
        ))}
      </ul>
    </section>
  );
}

interface Row {
  id: string;
  name: string;
  protect: boolean;
  instruction: string;
  showInstruction: boolean;
  status: RowStatus | null;
  error: string | null;
  /** Every round's prompt, first run first. */
  rounds: string[];
  resultUrl: string | null;
  change: string;
}

export interface EnhanceRunRequest {
  artboardId: string;
  choices: EnhanceChoices;
}

export interface AiEnhanceDialogProps {
  artboards: readonly Pick<Artboard, "id" | "name">[];
  /** Runs one artboard; answers the result's address. */
  run: (request: EnhanceRunRequest) => Promise<string>;
  /** A small rendering of an artboard, as a picture address. */
  thumbnail?: (artboardId: string) => Promise<string>;
  /** A run that fails after the dialog was closed, so its row can no longer show it. */
  onLateFailure?: (error: unknown) => void;
  onClose: () => void;
}

/** Small renderings of the rows' artboards, made once and released with the dialog. */
function useThumbnails(ids: readonly string[], thumbnail?: (artboardId: string) => Promise<string>): Record<string, string> {
  const [thumbs, setThumbs] = useState<Record<string, string>>({});
  const [wanted] = useState(ids);
  // The renderer changes whenever the project's assets do; the pictures already made stay.
  const [render] = useState(() => thumbnail);
  useEffect(() => {
    const thumbnail = render;
    if (!thumbnail) return;
    let live = true;
    const made: string[] = [];
    for (const id of wanted) {
      thumbnail(id).then(
        (url) => {
          made.push(url);
          if (live) setThumbs((t) => ({ ...t, [id]: url }));
          else if (url.startsWith("blob:")) URL.revokeObjectURL(url);
        },
        () => {},
      );
    }
    return () => {
      live = false;
      made.filter((u) => u.startsWith("blob:")).forEach((u) => URL.revokeObjectURL(u));
    };
  }, [wanted, render]);
  return thumbs;
}

/** A running row's status text: moves on every 4 to 7 seconds and stays on the last entry. */
function RunningText({ refine }: { refine: boolean }) {
  const steps = refine ? REFINE_STEPS : FIRST_RUN_STEPS;
  const [at, setAt] = useState(0);
  useEffect(() => {
    if (at >= steps.length - 1) return;
    const timer = setTimeout(() => setAt((i) => i + 1), 4000 + Math.random() * 3000);
    return () => clearTimeout(timer);
  }, [at, steps.length]);
  return (
    <span>
      <progress aria-label="Enhancing" />
      {steps[at]}
    </span>
  );
}

export function AiEnhanceDialog({ artboards, run, thumbnail, onLateFailure, onClose }: AiEnhanceDialogProps) {
  const thumbs = useThumbnails(artboards.map((a) => a.id), thumbnail);
  const rowsId = useId();
  const [prompt, setPrompt] = useState("");
  const [swap, setSwap] = useState<SwapDevice | null>(null);
  const [recent] = useState(() => recentPrompts());
  const [placement, setPlacement] = useState<DevicePlacement>({ ...DEVICES_STAY, deviceScale: "large" });
  const [writeText, setWriteText] = useState(false);
  const [references, setReferences] = useState<Reference[]>([]);
  const [rows, setRows] = useState<Row[]>(() =>
    artboards.map((a) => ({ id: a.id, name: a.name, protect: true, instruction: "", showInstruction: false, status: null, error: null, rounds: [], resultUrl: null, change: "" })),
  );
  const [highlighted, setHighlighted] = useState<string[]>([]);
  const [previewing, setPreviewing] = useState<string | null>(null);
  const [phase, setPhase] = useState<"setup" | "running" | "done">("setup");
  const stopped = useRef(false);
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  const lateFailure = useRef(onLateFailure);
  lateFailure.current = onLateFailure;
  const rowsRef = useRef(rows);
  rowsRef.current = rows;

  const update = (id: string, change: Partial<Row>) => setRows((all) => all.map((r) => (r.id === id ? { ...r, ...change } : r)));
  const changePrompt = (text: string) => {
    setPrompt(text);
    setHighlighted([]);
  };
  const choose = (value: string) => {
    if (value === SWAP_ONLY) {
      const device = swap ?? SWAP_TO[0]!;
      setSwap(device);
      changePrompt(swapDevicePrompt(device));
      return;
    }
    const preset = ENHANCE_PRESETS.find((p) => p.label === value)?.text ?? recent.find((p) => p === value);
    if (preset === undefined) return;
    setSwap(null);
    changePrompt(preset);
  };
  const choicesFor = (row: Row, text: string, refine?: EnhanceChoices["refine"]): EnhanceChoices => ({
    prompt: text,
    textMode: writeText ? "baked-text" : "editable-text",
    protectAppScreen: row.protect,
    placement: placement.repositionDevices ? placement : DEVICES_STAY,
    styleReferences: references.map((r) => r.picture),
    ...(refine ? { refine } : {}),
  });
  const runRow = async (row: Row, text: string, refine?: EnhanceChoices["refine"]) => {
    update(row.id, { status: "running", error: null });
    try {
      const url = await run({ artboardId: row.id, choices: choicesFor(row, text, refine) });
      setRows((all) => all.map((r) => (r.id === row.id ? { ...r, rounds: [...r.rounds, text], resultUrl: url, change: "" } : r)));
    } catch (error) {
      update(row.id, { error: failureMessage(error) });
      if (!shown.current) lateFailure.current?.(error);
      throw error;
    }
  };

  const start = async () => {
    const missing = rowsWithoutPrompt(prompt, rows);
    if (missing.length > 0) {
      setHighlighted(missing);
      return;
    }
    rememberPrompt(prompt.trim());
    stopped.current = false;
    setPhase("running");
    await runEnhanceQueue(
      rowsRef.current,
      (row) => runRow(row, artboardPrompt(prompt, row.instruction)),
      () => stopped.current,
      (row, status) => update(row.id, { status }),
    );
    setPhase("done");
  };
  const refineRow = async (row: Row) => {
    const note = row.change.trim();
    if (!note || !row.resultUrl) return;
    setPhase("running");
    try {
      await runRow(row, note, { previousUrl: row.resultUrl, previousPrompt: row.rounds.join("\n\n") });
      update(row.id, { status: "done" });
    } catch {
      update(row.id, { status: "failed" });
    }
    setPhase("done");
  };

  const anyQueued = rows.some((r) => r.status === "queued");
  const footer =
    phase === "setup" ? (
      <Button onClick={() => void start()}>{`Enhance ${rows.length}`}</Button>
    ) : phase === "running" && anyQueued ? (
      <Button
        onClick={() => {
          stopped.current = true;
        }}
      >
        Stop
      </Button>
    ) : phase === "running" ? (
      <>
        <Button onClick={onClose}>Close</Button>
        <Button disabled>Enhancing</Button>
      </>
    ) : (
      <Button onClick={onClose}>Done</Button>
    );

  return (
    <Dialog title={`AI Enhance (${artboards.length})`} size="lg" closeOnBackdrop={false} onClose={onClose} footer={footer}>
      <div className="ae-form">
        {phase === "setup" ? (
          <>
            <Field label="Prompt">
              <TextArea value={prompt} placeholder="e.g. realistic reflections, deeper shadows, space background" onChange={(e) => changePrompt(e.target.value)} />
            </Field>
            <Select aria-label="Presets" value="" onChange={(e) => choose(e.target.value)}>
              <option value="">Presets</option>
              <optgroup label="Presets">
                {ENHANCE_PRESETS.map((p) => (
                  <option key={p.label} value={p.label}>
                    {p.label}
                  </option>
                ))}
                <option value={SWAP_ONLY}>{SWAP_ONLY}</option>
              </optgroup>
              {recent.length > 0 && (
                <optgroup label="Recent">
                  {recent.map((p) => (
                    <option key={p} value={p}>
                      {recentLabel(p)}
                    </option>
                  ))}
                </optgroup>
              )}
            </Select>
            {swap && (
              <Field label="Swap to">
                <Select
                  value={swap}
                  onChange={(e) => {
                    const device = e.target.value as SwapDevice;
                    setSwap(device);
                    changePrompt(swapDevicePrompt(device));
                  }}
                >
                  {SWAP_TO.map((d) => (
                    <option key={d} value={d}>
                      {d}
                    </option>
                  ))}
                </Select>
              </Field>
            )}
            <StyleReferences references={references} onChange={setReferences} active={phase === "setup"} />
            <div className="ae-toggle">
              <Switch showLabel label="Move devices" checked={placement.repositionDevices} onChange={(on) => setPlacement((p) => ({ ...p, repositionDevices: on }))} />
              <p className="ae-hint">When off, devices stay exactly where they are.</p>
            </div>
            {placement.repositionDevices && (
              <div className="ae-placement">
                {PLACEMENT_CHOICES.map((choice) => (
                  <Field key={choice.key} label={choice.label}>
                    <Select value={placement[choice.key]} onChange={(e) => setPlacement((p) => ({ ...p, [choice.key]: e.target.value }))}>
                      {choice.options.map(([label, value]) => (
                        <option key={value} value={value}>
                          {label}
                        </option>
                      ))}
                    </Select>
                  </Field>
                ))}
              </div>
            )}
            <div className="ae-toggle">
              <Switch showLabel label="Write marketing text" checked={writeText} onChange={setWriteText} />
              <p className="ae-hint">When off, your text stays as editable layers.</p>
            </div>
          </>
        ) : (
          <p className="ae-hint">Takes a minute or two per screenshot. You can close this, the result is added when it is ready.</p>
        )}
        {highlighted.length > 0 && (
          <p role="alert" className="tv-field-error">
            {NO_PROMPT.trim()}
          </p>
        )}
        <h3 className="ae-rows-title" id={`${rowsId}-title`}>
          Screenshots
        </h3>
        <ul aria-labelledby={`${rowsId}-title`} className="ae-rows">
          {rows.map((row) => (
            <li key={row.id} data-highlighted={highlighted.includes(row.id) || undefined} className={highlighted.includes(row.id) ? "ae-row is-highlighted" : "ae-row"}>
              {thumbs[row.id] ? <img className="ae-row-thumb" src={thumbs[row.id]} alt="" /> : <span className="ae-row-thumb" aria-hidden="true" />}
              <div className="ae-row-main">
                <span className="ae-row-name">{row.name}</span>
                {phase === "setup" && (
                  <Button size="sm" variant="ghost" aria-expanded={row.showInstruction || Boolean(row.instruction)} onClick={() => update(row.id, { showInstruction: !row.showInstruction })}>
                    {row.showInstruction || row.instruction ? "Hide instruction" : "Add instruction"}
                    <Spoken>{`for ${row.name}`}</Spoken>
                  </Button>
                )}
                <RowState row={row} />
              </div>
              {phase === "setup" ? <Switch showLabel label="Protect app screen" checked={row.protect} onChange={(on) => update(row.id, { protect: on })} /> : <span />}
              {phase === "setup" && (row.showInstruction || row.instruction) && (
                <div className="ae-row-wide">
                  <Field label="Instruction for this screenshot">
                    <TextArea
                      value={row.instruction}
                      placeholder="Only for this screenshot…"
                      onChange={(e) => {
                        update(row.id, { instruction: e.target.value });
                        setHighlighted((h) => h.filter((id) => id !== row.id));
                      }}
                    />
                  </Field>
                </div>
              )}
              {row.status === "done" && row.resultUrl && (
                <div className="ae-row-wide ae-change">
                  <Button size="sm" variant="secondary" onClick={() => setPreviewing(row.id)}>
                    Preview
                  </Button>
                  <ChangeField row={row} onChange={(change) => update(row.id, { change })} onApply={() => void refineRow(row)} />
                </div>
              )}
              {row.status === "failed" && (
                <div className="ae-row-wide">
                  <Button size="sm" variant="secondary" onClick={() => void retry(row)}>
                    Retry
                  </Button>
                </div>
              )}
            </li>
          ))}
        </ul>
      </div>
      {previewing && rows.find((r) => r.id === previewing)?.resultUrl && <ResultPreview row={rows.find((r) => r.id === previewing)!} onClose={() => setPreviewing(null)} />}
    </Dialog>
  );

  async function retry(row: Row) {
    setPhase("running");
    const refine = row.resultUrl ? { previousUrl: row.resultUrl, previousPrompt: row.rounds.join("\n\n") } : undefined;
    try {
      await runRow(row, refine ? row.change.trim() || row.rounds.at(-1)! : artboardPrompt(prompt, row.instruction), refine);
      update(row.id, { status: "done" });
    } catch {
      update(row.id, { status: "failed" });
    }
    setPhase("done");
  }
}

/** The result full-screen: zoom steps, fit or 100 %, and the rounds that made it. */
function ResultPreview({ row, onClose }: { row: Row; onClose: () => void }) {
  const [zoom, setZoom] = useState<number | null>(null);
  const preview = useRef<HTMLDivElement>(null);
  useModalLayer(preview);
  useEffect(() => {
    const keys = (event: KeyboardEvent) => {
      const act: Record<string, () => void> = {
        Escape: onClose,
        "+": () => setZoom((z) => previewZoomStep(z, 1)),
        "=": () => setZoom((z) => previewZoomStep(z, 1)),
        "-": () => setZoom((z) => previewZoomStep(z, -1)),
        "0": () => setZoom(null),
      };
      const run = act[event.key];
      if (!run) return;
      event.preventDefault();
      event.stopPropagation();
      run();
    };
    window.addEventListener("keydown", keys, true);
    return () => window.removeEventListener("keydown", keys, true);
  }, [onClose]);
  return (
    <div ref={preview} role="dialog" aria-modal="true" aria-label={`Preview of ${row.name}`} tabIndex={-1} style={{ position: "fixed", inset: 0, zIndex: 1000, background: "rgba(0, 0, 0, 0.9)", display: "flex", flexDirection: "column" }}>
      <div style={{ display: "flex", gap: 8, padding: 8, color: "#fff", alignItems: "center" }}>
        <Button size="sm" onClick={() => setZoom((z) => previewZoomStep(z, -1))} aria-label="Zoom out">
          −
        </Button>
        <span>{zoom === null ? "Fit" : `${zoom}%`}</span>
        <Button size="sm" onClick={() => setZoom((z) => previewZoomStep(z, 1))} aria-label="Zoom in">
          +
        </Button>
        <Button size="sm" onClick={() => setZoom(zoom === null ? 100 : null)}>
          {zoom === null ? "Zoom to 100%" : "Fit to window"}
        </Button>
        <Button size="sm" onClick={onClose}>
          Close
        </Button>
      </div>
      <div style={{ flex: 1, overflow: "auto", display: "flex", alignItems: zoom === null ? "center" : "flex-start", justifyContent: zoom === null ? "center" : "flex-start" }}>
        <img
          src={row.resultUrl!}
          alt={`Result for ${row.name}`}
          style={zoom === null ? { maxWidth: "100%", maxHeight: "100%", objectFit: "contain" } : { width: "auto", transform: `scale(${zoom / 100})`, transformOrigin: "0 0" }}
        />
      </div>
      <ol style={{ color: "#fff", padding: 8 }}>
        {row.rounds.map((round, i) => (
          <li key={i}>
            <strong>{i === 0 ? "Prompt" : "Change"}</strong> {round}
          </li>
        ))}
      </ol>
    </div>
  );
}

function RowState({ row }: { row: Row }) {
  switch (row.status) {
    case "queued":
      return <span>Waiting…</span>;
    case "running":
      return <RunningText refine={row.rounds.length > 0} />;
    case "done":
      return <span>{row.rounds.length > 1 ? `Added as layer · ${row.rounds.length} rounds` : "Added as layer"}</span>;
    case "cancelled":
      return <span>Cancelled</span>;
    case "failed":
      return <span role="alert">{row.error}</span>;
    default:
      return null;
  }
}

function ChangeField({ row, onChange, onApply }: { row: Row; onChange: (text: string) => void; onApply: () => void }) {
  return (
    <div className="ae-change" style={{ flex: 1 }}>
      <TextArea
        aria-label={`Change ${row.name}`}
        value={row.change}
        placeholder="What should change? e.g. less bright background"
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
            e.preventDefault();
            onApply();
          }
        }}
      />
      <Button size="sm" disabled={!row.change.trim()} onClick={onApply}>
        Apply
      </Button>
    </div>
  );
}

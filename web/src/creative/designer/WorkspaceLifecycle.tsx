// The workspace's design lifecycle pieces: the More menu, adding a device, deleting a design
// with its "Undo" toast, the "Recently deleted" dialog and the project cover.
import { forwardRef, useEffect, useRef, useState, type ReactNode } from "react";
import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";
import { Button, Dialog, MenuButton, Toast, ToastStack, type MenuAction } from "../../kit";
import { hasNativeBridge } from "../../native/bridge";
import type { DesignDocument } from "../../shared/design/schema";
import { coverAssetOf, COVER_DELAY_MS, DELETED_TOAST_MS, NOTICE_MS, deletedRowLabel, deleteQuestion, videosWarning, type DeviceGroup } from "./lifecycle";
import type { WorkspaceVariant } from "./targetChoice";

export interface DeletedDesign {
  designId: string;
  target: string;
  locale: string;
  deletedAt: number;
}

/** Follows a live query inside the application while `on`; failures read as `fallback`. */
export function useLive<T>(backend: BackendClient, name: string, args: Record<string, unknown>, on: boolean, fallback: T): T | undefined {
  const [value, setValue] = useState<{ key: string; value: T } | null>(null);
  const key = `${name}|${JSON.stringify(args)}`;
  const live = on && hasNativeBridge();
  useEffect(() => {
    if (!live) return;
    return backend.watch<T>(
      name,
      JSON.parse(key.slice(name.length + 1)) as Record<string, unknown>,
      (next) => next !== undefined && setValue({ key, value: next }),
      () => setValue({ key, value: fallback }),
    );
    // The key stands for the name and arguments; the fallback is a constant.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [backend, key, live]);
  return live && value?.key === key ? value.value : undefined;
}

/** A toolbar button that opens a menu below it; "More editor actions" unless named otherwise. */
export const MoreMenu = forwardRef<HTMLButtonElement, { actions: MenuAction[]; label?: string; title?: string }>(function MoreMenu({ actions, label = "More editor actions", title }, ref) {
  return (
    <MenuButton ref={ref} variant="secondary" size="sm" menuLabel={label} actions={actions} {...(title ? { tooltip: title } : {})}>
      {label}
    </MenuButton>
  );
});

export function AddDeviceDialog({ groups, onAdd, onClose }: { groups: DeviceGroup[]; onAdd: (id: string) => void; onClose: () => void }) {
  return (
    <Dialog title="Add device" onClose={onClose}>
      {groups.map((g) => (
        <section key={g.label} aria-label={g.label}>
          <h3>{g.label}</h3>
          <ul style={{ listStyle: "none", padding: 0 }}>
            {g.targets.map((t) => (
              <li key={t.id} style={{ display: "flex", justifyContent: "space-between", alignItems: "center", gap: 8, padding: "4px 0" }}>
                <span>
                  {t.label} <small>{`${t.width} × ${t.height}`}</small>
                </span>
                <Button size="sm" variant="secondary" aria-label={`Add ${t.label}`} onClick={() => onAdd(t.id)}>
                  Add
                </Button>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </Dialog>
  );
}

export function DeleteDesignDialog(props: {
  backend: BackendClient;
  projectId: string;
  variant: WorkspaceVariant;
  target: { id: string; label: string };
  artboards: number;
  onDelete: () => void;
  onClose: () => void;
}) {
  const { backend, projectId, variant, target, artboards } = props;
  const videos = useLive<number>(backend, "designs:videosUsingTarget", { projectId, target: target.id }, true, 0);
  const question = deleteQuestion(variant, target.label, artboards);
  const warning = videosWarning(videos ?? 0);
  return (
    <Dialog
      title={question.title}
      onClose={props.onClose}
      footer={
        <>
          <Button variant="secondary" onClick={props.onClose}>
            Cancel
          </Button>
          <Button variant="danger" onClick={props.onDelete}>
            Delete
          </Button>
        </>
      }
    >
      <p>{question.text}</p>
      {warning && <p role="alert">{warning}</p>}
    </Dialog>
  );
}

/**
 * A toast that goes away by itself after `ms`. With `holdable`, the time stops while the focus is in
 * it or the pointer is over it, and starts again in full when both have left: its action is never
 * taken away from under the user.
 */
function TimedToast({ title, ms, action, holdable = false, onGone }: { title: string; ms: number; action?: ReactNode; holdable?: boolean; onGone: () => void }) {
  const gone = useRef(onGone);
  gone.current = onGone;
  const [focused, setFocused] = useState(false);
  const [hovered, setHovered] = useState(false);
  const held = holdable && (focused || hovered);
  useEffect(() => {
    if (held) return;
    const timer = setTimeout(() => gone.current(), ms);
    return () => clearTimeout(timer);
  }, [ms, held]);
  const toast = <Toast tone="success" title={title} {...(action ? { action } : {})} onDismiss={onGone} />;
  return (
    <ToastStack>
      {holdable ? (
        <div
          onFocus={() => setFocused(true)}
          onBlur={(e) => !e.currentTarget.contains(e.relatedTarget as Node | null) && setFocused(false)}
          onPointerEnter={() => setHovered(true)}
          onPointerLeave={() => setHovered(false)}
        >
          {toast}
        </div>
      ) : (
        toast
      )}
    </ToastStack>
  );
}

/** The "Design deleted" toast; it goes away by itself 15 s after the focus and the pointer have left it. */
export function DeletedToast({ title, onUndo, onGone }: { title: string; onUndo: () => void; onGone: () => void }) {
  const undo = (
    <Button size="sm" variant="secondary" onClick={onUndo}>
      Undo
    </Button>
  );
  return <TimedToast title={title} ms={DELETED_TOAST_MS} action={undo} holdable onGone={onGone} />;
}

/** The notice of a finished export or install; it goes away by itself after 6 s. */
export function NoticeToast({ title, onGone }: { title: string; onGone: () => void }) {
  return <TimedToast key={title} title={title} ms={NOTICE_MS} onGone={onGone} />;
}

const mediumDate = (time: number) => new Intl.DateTimeFormat("en-US", { dateStyle: "medium" }).format(time);

export function RecentlyDeletedDialog(props: {
  deleted: DeletedDesign[] | undefined;
  languageName: (code: string) => string;
  onRestore: (design: DeletedDesign) => Promise<string | null>;
  onClose: () => void;
}) {
  const [restoring, setRestoring] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const restore = async (design: DeletedDesign) => {
    if (restoring) return;
    setRestoring(design.designId);
    setError(null);
    try {
      const refusal = await props.onRestore(design);
      if (refusal) setError(refusal);
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setRestoring(null);
    }
  };
  let list: ReactNode;
  if (props.deleted === undefined) list = <p>Loading…</p>;
  else if (props.deleted.length === 0) list = <p>Nothing deleted in the last 30 days.</p>;
  else
    list = (
      <ul style={{ listStyle: "none", padding: 0 }}>
        {props.deleted.map((d) => (
          <li key={d.designId} style={{ display: "flex", justifyContent: "space-between", alignItems: "center", gap: 8, padding: "4px 0" }}>
            <span>
              {deletedRowLabel(d.target, props.languageName(d.locale))}
              <br />
              <small>{`Deleted ${mediumDate(d.deletedAt)}`}</small>
            </span>
            <Button size="sm" variant="secondary" disabled={restoring !== null} onClick={() => void restore(d)}>
              Restore
            </Button>
          </li>
        ))}
      </ul>
    );
  return (
    <Dialog title="Recently deleted" onClose={props.onClose}>
      <p>Kept for 30 days. Restoring swaps out the current design for that device and language.</p>
      {list}
      {error && <p role="alert">{error}</p>}
    </Dialog>
  );
}

/**
 * Keeps the project's cover on the first screenshot of its main screenshots design, 2 s after
 * the last change; failures are ignored.
 */
export function useProjectCover(backend: BackendClient, projectId: string, document: DesignDocument | null, ready: boolean, variant: WorkspaceVariant, targets: readonly string[] | undefined) {
  const wanted = document && ready && variant === "screenshots" ? coverAssetOf(document, targets) : undefined;
  const current = useLive<string | null>(backend, "projects:coverAsset", { projectId }, wanted !== undefined, null);
  useEffect(() => {
    if (wanted === undefined || current === undefined || wanted === current) return;
    const timer = setTimeout(() => {
      backend.mutation("projects:setCoverAsset", { projectId, assetId: wanted }).catch(() => {});
    }, COVER_DELAY_MS);
    return () => clearTimeout(timer);
  }, [backend, projectId, wanted, current]);
}

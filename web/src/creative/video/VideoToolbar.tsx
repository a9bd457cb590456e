// The editor's toolbar: the video list, save state, undo and redo, the language, the AI's help,
// the "More" menu (with "Save" when the toolbar is narrow) and "Export video".
import { useState, type ReactNode } from "react";
import type { BackendClient } from "../../backend";
import { MoreIcon } from "../../shared/ui/icons";
import { Button, confirmDialog, ContextMenu, IconButton, SaveStateIndicator, Select, Tooltip, useCompactToolbar, type MenuAction } from "../../kit";
import { NEW_VIDEO_NAME, type SourceWarning } from "./editorDocument";
import { saveState } from "./editorSaving";
import { languageName } from "./fields";
import { appendTitleCard, canAddTitleCard } from "./sceneEdits";
import type { VideoSummary } from "./useEditorSession";
import type { VideoSession, VideoSessionState } from "./videoSession";

export interface VideoToolbarProps {
  backend: BackendClient;
  session: VideoSession;
  s: VideoSessionState;
  listed: VideoSummary[];
  toolbarStart?: ReactNode;
  language: string;
  languages: string[];
  onLanguage: (language: string) => void;
  sourceWarning: SourceWarning | null;
  noScenes: boolean;
  mediaLoading: boolean;
  onTemplate: () => void;
  onText: () => void;
  onExport: () => void;
}

export function VideoToolbar({
  backend,
  session,
  s,
  listed,
  toolbarStart,
  language,
  languages,
  onLanguage,
  sourceWarning,
  noScenes,
  mediaLoading,
  onTemplate,
  onText,
  onExport,
}: VideoToolbarProps) {
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [toolbarRef, compact] = useCompactToolbar();
  const saved = s.selected !== null && !s.dirty;
  const indicator = saveState(s);

  const openVideo = async (id: string | null) => {
    if (
      s.dirty &&
      !(await confirmDialog({
        title: "Videos",
        message: "Discard unsaved video changes?",
        confirmLabel: "Discard",
      }))
    )
      return;
    await session.open(id).catch((error: unknown) =>
      session.state.setState({
        error: String((error as Error).message ?? error),
      }),
    );
  };
  const deleteVideo = async () => {
    const bound = s.selected;
    if (!bound) return;
    const ok = await confirmDialog({
      title: `Delete "${s.name}"?`,
      message: "Only this video is deleted. Exported files stay in Asset Library.",
      confirmLabel: "Delete",
      destructive: true,
    });
    if (!ok) return;
    await session.runBusy(async () => {
      await backend.mutation("creatives:remove", { id: bound.id });
      await session.open(null);
    });
  };

  const canSave = !(s.busy || sourceWarning !== null || noScenes || saved);
  const moreActions: MenuAction[] = [
    {
      label: "Start with a template",
      run: onTemplate,
      disabled: s.busy,
    },
    {
      label: "Add title card",
      run: () => addTitleCard(),
      disabled: s.busy || !canAddTitleCard(s.film),
    },
    ...(compact ? [{ label: "Save", run: () => void session.save(), disabled: !canSave }] : []),
    { label: "New video", run: () => void openVideo(null), disabled: s.saving },
    { label: "Duplicate", run: () => session.duplicate(), disabled: noScenes },
    {
      label: "Delete video",
      run: () => void deleteVideo(),
      disabled: !s.selected || s.busy,
      danger: true,
    },
  ];

  const addTitleCard = () => {
    const added = appendTitleCard(s.film, crypto.randomUUID());
    if (added.ok) session.commit(added.document, added.scene.id);
  };

  return (
    <>
      <div
        ref={toolbarRef}
        role="toolbar"
        aria-label="Video editor"
        style={{
          display: "flex",
          gap: 8,
          alignItems: "center",
          padding: 8,
          flexWrap: "wrap",
        }}
      >
        {toolbarStart}
        <Select
          aria-label="Videos"
          value={s.selected?.id ?? ""}
          disabled={s.busy || s.saving}
          onChange={(e) => void openVideo(e.target.value || null)}
        >
          <option value="">{s.selected ? NEW_VIDEO_NAME : s.name}</option>
          {s.selected && !listed.some((v) => v.documentId === s.selected!.id) && <option value={s.selected.id}>{s.name}</option>}
          {listed.map((v) => (
            <option key={v.documentId} value={v.documentId}>
              {v.name}
            </option>
          ))}
        </Select>
        <SaveStateIndicator {...indicator} />
        <Button size="sm" variant="secondary" disabled={s.history.undo.length === 0} onClick={() => session.undo()}>
          Undo
        </Button>
        <Button size="sm" variant="secondary" disabled={s.history.redo.length === 0} onClick={() => session.redo()}>
          Redo
        </Button>
        <Select aria-label="Language" value={language} onChange={(e) => onLanguage(e.target.value)}>
          {languages.map((code) => (
            <option key={code} value={code}>
              {languageName(code)}
            </option>
          ))}
        </Select>
        <Tooltip label="Help with text">
          <Button size="sm" variant="secondary" disabled={s.busy || noScenes} onClick={onText}>
            AI
          </Button>
        </Tooltip>
        <IconButton
          label="More"
          onClick={(e) => {
            const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
            setMenu({ x: rect.left, y: rect.bottom });
          }}
        >
          <MoreIcon />
        </IconButton>
        {!compact && (
          <Button size="sm" disabled={!canSave} onClick={() => void session.save()}>
            {saved ? "Saved" : "Save"}
          </Button>
        )}
        <Button size="sm" disabled={s.busy || mediaLoading || sourceWarning !== null || noScenes} onClick={onExport}>
          Export video
        </Button>
      </div>
      {menu && <ContextMenu x={menu.x} y={menu.y} actions={moreActions} onClose={() => setMenu(null)} />}
    </>
  );
}

// The project's store media section: picks what is being made and hands it to the designer.
import { lazy, Suspense, useEffect, useRef, useState, type RefObject } from "react";
import { SegmentedControl, Select } from "../../kit";
import { uiStore, useUiStore } from "../../store/uiStore";
import { readArtFormat, readScreenshotsMode, writeArtFormat, writeScreenshotsMode, type ArtFormat, type ArtPlacement, type ScreenshotsMode } from "../../shared/design/rememberedModes";
import { STUDIO_TEXTS } from "../texts";
import { EditorWorkspace } from "./EditorWorkspace";
import { designEditStep, modeForTarget, modeGroups, shownMode } from "./sectionModes";
import { LoadingState } from "./LoadingState";

// Most projects design their screenshots first: the video editor loads once a video is chosen.
const VideoEditor = lazy(() => import("../video/VideoEditor").then((m) => ({ default: m.VideoEditor })));

const VIDEO_STORES: Partial<Record<ScreenshotsMode, "apple" | "play" | "ads">> = { videos: "apple", "play-videos": "play", "ad-videos": "ads" };

/**
 * Gives the media type choice the focus once the editor showing it is on the page, when the choice
 * had it: each editor shows a choice of its own, and the video editor may still be loading when
 * the section renders.
 */
function MediaTypeFocus({ pending }: { pending: RefObject<boolean> }) {
  useEffect(() => {
    if (!pending.current) return;
    pending.current = false;
    document.querySelector<HTMLElement>(`[role="combobox"][aria-label="${STUDIO_TEXTS.mediaType}"]`)?.focus();
  });
  return null;
}

export function ScreenshotsSection() {
  const projectId = useUiStore((s) => s.activeProjectId);
  const project = useUiStore((s) => s.projects.find((p) => p.id === s.activeProjectId));
  const request = useUiStore((s) => s.screenshotTargetRequest);
  const [modes, setModes] = useState<Record<string, ScreenshotsMode>>({});
  const [formats, setFormats] = useState<Record<string, ArtFormat>>({});

  // A new mode mounts another editor with its own media type choice: the focus moves over to it.
  const refocus = useRef(false);
  const chooseMode = (mode: ScreenshotsMode) => {
    if (!projectId) return;
    refocus.current = document.activeElement?.getAttribute("aria-label") === STUDIO_TEXTS.mediaType;
    setModes((m) => ({ ...m, [projectId]: mode }));
    writeScreenshotsMode(projectId, mode);
  };
  const requestedTarget = request && request.projectId === projectId ? request.targetId : undefined;
  useEffect(() => {
    if (requestedTarget) chooseMode(modeForTarget(requestedTarget));
    // The request is the trigger; the chooser reads the current project.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [requestedTarget]);

  if (!projectId || !project) return null;
  const mode = shownMode({ targets: project.targets, requestedTarget, held: modes[projectId], remembered: readScreenshotsMode(projectId) });
  const placement: ArtPlacement | null = mode === "header" || mode === "search" ? mode : null;
  const formatKey = `${projectId}:${placement}`;
  const format: ArtFormat = placement ? (formats[formatKey] ?? readArtFormat(projectId, placement)) : "image";
  const storeFormat = (of: ArtPlacement, next: ArtFormat) => {
    setFormats((f) => ({ ...f, [`${projectId}:${of}`]: next }));
    writeArtFormat(projectId, of, next);
  };
  const chooseFormat = (next: ArtFormat) => {
    if (placement) storeFormat(placement, next);
  };
  const editDesign = (targetId: string) => {
    const step = designEditStep(targetId);
    if ("openDevice" in step) return uiStore.getState().openScreenshotsFor(projectId, step.openDevice);
    if (step.imageFor) storeFormat(step.imageFor, "image");
    chooseMode(step.mode);
  };

  const controls = (
    <>
      <h1 className="u-sr-only">{STUDIO_TEXTS.mediaType}</h1>
      <MediaTypeFocus pending={refocus} />
      <Select aria-label={STUDIO_TEXTS.mediaType} value={mode} onChange={(e) => chooseMode(e.target.value as ScreenshotsMode)}>
        {modeGroups(project.targets).map((group) => (
          <optgroup key={group.label} label={group.label}>
            {group.options.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </optgroup>
        ))}
      </Select>
      {placement && (
        <SegmentedControl
          size="sm"
          ariaLabel={STUDIO_TEXTS.artFormat}
          value={format}
          onChange={chooseFormat}
          options={[
            { value: "image", label: STUDIO_TEXTS.image },
            { value: "video", label: STUDIO_TEXTS.video },
          ]}
        />
      )}
    </>
  );

  const videoStore = VIDEO_STORES[mode];
  if (videoStore) {
    const primaryLanguage = project.primaryLocale ?? project.locales?.[0] ?? "en-US";
    const languages = project.locales ?? [primaryLanguage];
    return (
      <Suspense fallback={<LoadingState message={null} />}>
        <VideoEditor
          key={`${projectId}-${mode}`}
          store={videoStore}
          {...(videoStore === "apple" ? { purpose: "preview" as const } : {})}
          toolbarStart={controls}
          onEditDesign={editDesign}
          project={{ id: projectId, primaryLanguage, languages }}
        />
      </Suspense>
    );
  }
  if (placement && format === "video") {
    return <EditorWorkspace key={`${mode}-video`} variant={placement} motionMode toolbarStart={controls} onOpenImage={() => chooseFormat("image")} />;
  }
  const variant = mode === "play-screenshots" ? "screenshots" : (mode as Exclude<ScreenshotsMode, "play-screenshots" | "videos" | "play-videos" | "ad-videos">);
  const storeFilter = mode === "screenshots" ? "apple" : mode === "play-screenshots" ? "play" : undefined;
  return <EditorWorkspace key={mode} variant={variant} {...(storeFilter ? { storeFilter } : {})} toolbarStart={controls} />;
}

export default ScreenshotsSection;


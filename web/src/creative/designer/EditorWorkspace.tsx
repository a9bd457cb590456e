// The designer: one design of the active project for one target, with its toolbar, tool rail,
// canvas and inspector.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { useBackend } from "../../backend/hooks";
import { failureMessage } from "../../errors/failure";
import { useUnsavedWork } from "../../shared/ui/unsavedWork";
import { Button, confirmDialog, ContextMenu, MenuButton, SaveStateIndicator, Select, Toast, ToastStack, useCompactToolbar, type MenuAction } from "../../kit";
import { useStoreOutput } from "./useStoreOutput";
import { hasStorePreview, StorePreview } from "./StorePreview";
import { hasNativeBridge } from "../../native/bridge";
import { uiStore, useUiStore } from "../../store/uiStore";
import { layerInLanguage, renameArtboard, setTextInLanguage, setBoxInLanguage } from "../document";
import type { Background, DesignDocument, Element } from "../../shared/design/schema";
import { designLimit, safeArea, targetOrFallback } from "../../shared/design/targets";
import { newDesignForTarget, phoneScreenshotOf, screenshotsThatFit } from "../specialStarters";
import { countText, STUDIO_TEXTS } from "../texts";
import type { HighlightClip, StyleClip } from "./styleClipboard";
import { deleteElements } from "./clipboard";
import { DesignerCanvas, type ElementTransform } from "./DesignerCanvas";
import { Inspector } from "./inspector/Inspector";
import { CROPPABLE, updateElements, type TextSelection } from "./inspector/model";
import { ToolRail } from "./ToolRail";
import { LayersPanel } from "./panels/LayersPanel";
import { insertElement, newDeviceFrame, newMotionLayer, newShape, newVideo, shelfPlacement, withMotion, type Placement, type ShapeKind } from "./elementTools";
import { moveToIndex, toggleFlag } from "./arrange";
import { AssetsPanel } from "./panels/AssetsPanel";
import { useEditorAssets } from "./panels/useEditorAssets";
import { useDocumentAssetUrls } from "./useDocumentAssetUrls";
import { useProjectRecordings, type ProjectRecording } from "./panels/projectRecordings";
import { AddVideoDialog } from "./panels/AddVideoDialog";
import { assignScreenshot, layersShowing, type AssetAction, type EditorAsset } from "./panels/assetRules";
import { dropPoint, mockupAt } from "./assetDrops";
import { centredOn, newImageFromAsset } from "./elementTools";
import { editorKeyAction, type EditorKeyAction } from "./keyboard";
import { baseScale, fitViewport, slotLayout, START_VIEWPORT, type Viewport } from "./layout";
import { ViewportStore, zoomAbout } from "./viewportStore";
import { ArtboardPlates, CanvasVeils, InstallerPreview, surfaceRadius } from "./CanvasOverlays";
import { ArtboardHeaders, BatchBar, type ArtboardMenuCommand } from "./ArtboardHeaders";
import { includedPositions, setIncluded, sparesAllowed, useOnly as onlyInUse } from "./artboardInclusion";
import { VariantSelect } from "./VariantSelect";
import { addToArtboard, moveElementsBetween, newTextElement, type MovedElement } from "./operations";
import { downloadLabel } from "./output";
import { DesignerSession } from "./session";
import { ArtboardCommands, deletionQuestion, keepsActive } from "./artboardCommands";
import { AnimationClock, poseMoves } from "./animation";
import { AnimationBar } from "./AnimationBar";
import { addSuggestionsToShelf, applySuggestions } from "./aiText";
import { generateCopy } from "./aiCopy";
import { WriteTextsDialog } from "./WriteTextsDialog";
import { EditWithAiDialog } from "./EditWithAiDialog";
import { APP_ICON_NAME, logoAsset, logoVariant, placeLogo, storedLogo } from "./addLogo";
import { storePicture } from "./panels/storePicture";
import { useUnappliedEnhanceJobs } from "./useUnappliedEnhanceJobs";
import { AiEnhanceDialog, type EnhanceRunRequest } from "./AiEnhanceDialog";
import { drawTextGuide, imageScreens, runEnhance } from "./enhanceRun";
import { trimTransparentEdges } from "../snapshot";
import { resampleGenerated, storeGenerated } from "./aiImageEdit";
import { uploadAiImage } from "../../uploads/aiUploads";
import { useProjectIconUrl } from "../../shared/ui/ProjectIcon";
import { renderStill } from "../artboardRenderer";
import { shrunkSize } from "../imageExport";
import { TranslateDialog } from "../../shared/ui/TranslateDialog";
import { appStoreLocaleName } from "../../shared/stores/appStoreLocales";
import { textsOutside } from "./guides";
import { currentTarget, defaultTarget, fixedTargets, offeredTargets, type WorkspaceVariant } from "./targetChoice";
import { addableTargets, canAddDevice, copyDesign, copySourcesFor, reuseSource, reuseVerdict, showsEmptyState, targetsWith } from "./lifecycle";
import { LoadingState } from "./LoadingState";
import { useSelectionRepair } from "./selectionRepair";
import { laidOutArtboards, useCurrentArtboard } from "./currentArtboard";
import { ReadinessVeil, useReadinessVeil } from "./ReadinessVeil";
import { CopyFromDeviceDialog, StyleDialog } from "./CopyDialogs";
import { AddDeviceDialog, DeleteDesignDialog, DeletedToast, MoreMenu, NoticeToast, RecentlyDeletedDialog, useLive, useProjectCover, type DeletedDesign } from "./WorkspaceLifecycle";
import { assembleDesign, type DesignBase } from "../assemble";

export interface EditorWorkspaceProps {
  variant?: WorkspaceVariant;
  toolbarStart?: ReactNode;
  toolbarEnd?: ReactNode;
  storeFilter?: "apple" | "play";
  splashStart?: { background?: string; textColor?: string; logoAssetId?: string };
  motionMode?: boolean;
  onOpenImage?: () => void;
}

import { createDesignRows, hydrateCreated } from "./createdDesigns";
import { readOnce, readRemembered, rememberedKey } from "./workspaceMemory";
import { ADD_DEVICE, DeviceSelect, SwitchRefusal } from "./DeviceSelect";
import { aiDesignLayer, aiEditOf, bannerSource, editSource } from "./aiEditSources";
import { findElement, plain, surfaceOfElement, visibleShelfBoxes, withTransform } from "./workspaceElements";
import { emptyHeading } from "./workspaceTexts";
import { restackElement, runElementCommand } from "./elementCommands";
import { useWorkspaceOutput } from "./workspaceOutput";
import { useScreenshotTranslation } from "./screenshotTranslation";
import { useWindowKeys } from "./windowKeys";
/** The flush of the last workspace to unmount; the next one waits for it before resetting. */
let pendingSave: Promise<unknown> = Promise.resolve();

const NO_RECORDINGS: readonly ProjectRecording[] = [];

export function EditorWorkspace(props: EditorWorkspaceProps) {
  const projectId = useUiStore((s) => s.activeProjectId);
  const project = useUiStore((s) => s.projects.find((p) => p.id === s.activeProjectId));
  useEffect(() => {
    if (!projectId) uiStore.getState().navigate("projects");
  }, [projectId]);
  if (!projectId || !project) return null;
  return <ProjectWorkspace key={projectId} projectId={projectId} {...props} />;
}

function ProjectWorkspace({ projectId, variant = "screenshots", toolbarStart, toolbarEnd, storeFilter, splashStart, motionMode = false, onOpenImage }: EditorWorkspaceProps & { projectId: string }) {
  const backend = useBackend();
  const project = useUiStore((s) => s.projects.find((p) => p.id === projectId))!;
  const session = useMemo(() => new DesignerSession({ store: uiStore, backend, projectId, inNativeApp: hasNativeBridge }), [backend, projectId]);
  const view = useSyncExternalStore(
    useCallback((listener) => session.subscribe(listener), [session]),
    () => session.view,
  );
  useEffect(() => {
    session.attach();
    return () => void (pendingSave = session.dispose());
  }, [session]);

  // Target ------------------------------------------------------------------
  const document = project.document as DesignDocument | null;
  const offered = offeredTargets(variant, project.targets, motionMode, storeFilter);
  const [chosen, setChosen] = useState<string | null>(() => {
    if (fixedTargets(variant, motionMode)) return null;
    const request = uiStore.getState().screenshotTargetRequest;
    if (request?.projectId === projectId) {
      uiStore.getState().clearScreenshotTargetRequest();
      return request.targetId;
    }
    const remembered = readRemembered(projectId);
    return !document && remembered && offered.includes(remembered) ? remembered : null;
  });
  const targetId = currentTarget({ variant, motionMode, storeFilter, projectTargets: project.targets, chosen, documentTarget: document?.target });
  const target = targetOrFallback(targetId);
  session.target = targetId;
  const ready = Boolean(document && project.documentHydrated && document.target === targetId);
  useEffect(() => {
    if (variant !== "screenshots") return;
    try {
      localStorage.setItem(rememberedKey(projectId), targetId);
    } catch {
      // Remembering the device is a convenience only.
    }
  }, [variant, projectId, targetId]);

  // Loading -------------------------------------------------------------------
  const base = view.base;
  useEffect(() => {
    session.set({ base: "loading" });
    return session.watchRemote(targetId);
  }, [session, targetId]);

  useEffect(() => {
    if (document && document.target !== targetId) {
      // Reloading, not just resetting: the rows of this target may have arrived while the other
      // design was still open, and no new value would come to load them.
      void pendingSave.then(() => session.flush()).then(() => session.reload());
    }
  }, [document, targetId, session]);

  // Feature graphics and installer backgrounds start with the project's logo.
  const needsAssets = variant === "feature-graphic" || variant === "installer";
  const { assets: editorAssets } = useEditorAssets(projectId);
  const logoAssetId = editorAssets?.find((a) => a.logo)?.assetId;
  const creating = useRef(false);
  /** Makes and stores a new design for the current target: the starter, a template, or a copy. */
  const createDesign = useCallback(
    async (reason: "first" | "blank" | "copy", copyFrom?: DesignDocument) => {
      if (creating.current) return;
      creating.current = true;
      try {
        const shots = (session.screenshots ?? []).map((a) => ({ ...a, id: a.assetId }));
        const starter = newDesignForTarget({
          projectId,
          locale: project.primaryLocale ?? "en-US",
          projectName: project.name,
          target: targetId,
          screenshotAssetIds: screenshotsThatFit(shots, target),
          ...(splashStart ? { splashStart: { background: splashStart.background ?? "#ffffff", textColor: splashStart.textColor ?? "#0f172a", ...(splashStart.logoAssetId ? { logoAssetId: splashStart.logoAssetId } : {}) } } : {}),
          ...(phoneScreenshotOf(shots) ? { phoneScreenshotAssetId: phoneScreenshotOf(shots)! } : {}),
          ...(logoAssetId ? { logoAssetId } : {}),
        });
        const doc = reason === "copy" && copyFrom ? copyDesign(copyFrom, target) : starter.document;
        const name = reason === "first" ? starter.name : `${project.name} · ${target.label}`;
        const created = await createDesignRows(backend, { projectId, name, document: doc, ...(reason !== "first" ? { replaceSameLocale: true } : {}) });
        hydrateCreated(projectId, doc, created);
        setActiveSurface(doc.artboards[0]?.id ?? null);
        session.set({ status: "saved", message: null });
      } catch (error) {
        session.set({ status: "error", message: failureMessage(error) });
      } finally {
        creating.current = false;
      }
    },
    [backend, project.name, project.primaryLocale, projectId, session, target, targetId, splashStart, logoAssetId],
  );
  const attempted = useRef(false);
  useEffect(() => {
    const header = variant === "header" || variant === "search";
    if (project.documentHydrated || base !== "absent" || header || attempted.current || session.screenshots === undefined) return;
    if (needsAssets && editorAssets === undefined) return;
    if (targetId !== defaultTarget(variant, offered, motionMode)) return;
    attempted.current = true;
    void createDesign("first");
  });

  // Selection and editing ----------------------------------------------------------
  const primaryLocale = document?.locale ?? project.primaryLocale ?? "en-US";
  const languages = [...new Set([primaryLocale, ...(project.locales ?? [])])];
  const [editingLocale, setEditingLocale] = useState<string | null>(null);
  const locale = editingLocale && languages.includes(editingLocale) ? editingLocale : primaryLocale;
  const [selection, setSelection] = useState<string[]>([]);
  const [activeSurface, setActiveSurface] = useState<string | null>(null);
  const [editRequest, setEditRequest] = useState<{ elementId: string } | null>(null);
  useSelectionRepair(document, setSelection, setActiveSurface);
  const clipboard = useRef<Element[]>([]);
  const styleClip = useRef<StyleClip | null>(null);
  const highlightClip = useRef<HighlightClip | null>(null);

  const artboardCommands = useMemo(
    () =>
      new ArtboardCommands(session, (id, keepCurrent) => {
        setActiveSurface((current) => (keepCurrent && keepsActive(current, session.document()) ? current : id));
        setSelection([]);
      }),
    [session],
  );
  const deleteCurrent = () => (currentArtboard ? deleteArtboards([currentArtboard.id]) : Promise.resolve());

  const commit = useCallback((after: DesignDocument, group?: string) => session.commit(after, targetId, group), [session, targetId]);

  const scale = baseScale(document?.artboards ?? []);
  const currentArtboard = useCurrentArtboard(document?.artboards, activeSurface);
  const laidOut = useMemo(() => laidOutArtboards(variant, document?.artboards ?? [], currentArtboard), [variant, document?.artboards, currentArtboard]);
  const slots = useMemo(() => slotLayout(laidOut, scale), [laidOut, scale]);
  // The settled viewport (overlays and the zoom bar); the canvas follows the live store.
  const [viewport, setViewport] = useState<Viewport>(START_VIEWPORT);
  const viewportStore = useMemo(() => new ViewportStore(START_VIEWPORT, setViewport), []);
  useEffect(() => () => viewportStore.dispose(), [viewportStore]);
  const autoFit = useRef(false);
  const areaRef = useRef<HTMLDivElement>(null);
  const fit = useCallback(() => {
    const area = areaRef.current;
    if (!area) return;
    autoFit.current = true;
    viewportStore.jump(fitViewport(slots, scale, area.clientWidth, area.clientHeight, visibleShelfBoxes(session.document()), currentArtboard?.id));
  }, [slots, scale, viewportStore, session, currentArtboard?.id]);
  const zoomBy = (factor: number) => {
    const area = areaRef.current;
    autoFit.current = false;
    viewportStore.jump(zoomAbout(viewportStore.value, factor, (area?.clientWidth ?? 0) / 2, (area?.clientHeight ?? 0) / 2));
  };
  const fitLatest = useRef(fit);
  fitLatest.current = fit;
  const [panning, setPanning] = useState(false);
  const [showSafeArea, setShowSafeArea] = useState(true);
  const artboardCount = document?.artboards.length ?? 0;
  const veil = useReadinessVeil(ready, targetId);
  useEffect(() => {
    if (ready)
      requestAnimationFrame(() => {
        fit();
        veil.lift();
      });
    // Fit again when a design for another target loads or the number of artboards changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, targetId, artboardCount]);


  const addText = () => {
    const text = addElement((at) => newTextElement(at, target));
    if (text) setEditRequest({ elementId: text.id });
  };
  const placement = (): Placement | null => {
    if (!document || !currentArtboard) return null;
    if (activeSurface === "shelf") return { surfaceId: "shelf", artboard: currentArtboard, shelfAt: shelfPlacement(document, slots) };
    return { surfaceId: currentArtboard.id, artboard: currentArtboard };
  };
  const addElement = (make: (at: Placement) => Element | null) => {
    const at = placement();
    const element = at && make(at);
    if (!document || !at || !element) return null;
    commit(insertElement(document, at.surfaceId, element));
    setActiveSurface(at.surfaceId);
    setSelection([element.id]);
    return element;
  };
  const [textSelection, setTextSelection] = useState<TextSelection | null>(null);
  const [textDraft, setTextDraft] = useState<{ elementId: string; text: string } | null>(null);
  const [cropElementId, setCropElementId] = useState<string | null>(null);
  const [layersOpen, setLayersOpen] = useState(false);
  const requestCrop = (elementId: string) => {
    const element = findElement(session.document(), elementId);
    if (!element || element.locked || !CROPPABLE.has(element.type)) return;
    setSelection([elementId]);
    setCropElementId(elementId);
  };
  // Any selection other than exactly the cropped element leaves crop mode.
  useEffect(() => {
    if (cropElementId && !(selection.length === 1 && selection[0] === cropElementId)) setCropElementId(null);
  }, [selection, cropElementId]);
  // The 3D studio's "Use in Screenshots" opens the assets panel on its renders once.
  const [assetsOpen, setAssetsOpen] = useState(() => readOnce(`talvoy:open-assets-tab:${projectId}`) === "render");
  const [assetsTab] = useState<"render" | undefined>(() => (assetsOpen ? "render" : undefined));
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const [addingVideo, setAddingVideo] = useState(false);
  const [checkedArtboards, setCheckedArtboards] = useState<string[]>([]);
  // Checked artboards that were removed leave the batch.
  useEffect(() => {
    const ids = new Set(document?.artboards.map((a) => a.id));
    setCheckedArtboards((c) => (c.every((id) => ids.has(id)) ? c : c.filter((id) => ids.has(id))));
  }, [document?.artboards]);
  const deleteArtboards = async (ids: string[]) => {
    const doc = session.document();
    if (!doc || ids.length === 0) return;
    const question = deletionQuestion(doc, ids);
    if ("refused" in question) return session.showError(new Error(question.refused));
    if (await confirmDialog({ title: question.title, message: "You can undo this with Ctrl+Z.", confirmLabel: "Delete", destructive: true })) await artboardCommands.delete(ids);
  };
  const artboardCommand = (id: string, command: ArtboardMenuCommand) => {
    const doc = session.document();
    if (!doc) return;
    switch (command) {
      case "left":
      case "right":
        void artboardCommands.move(id, command);
        break;
      case "duplicate":
        void artboardCommands.duplicate([id]);
        break;
      case "include":
      case "skip":
        try {
          commit(setIncluded(doc, id, command === "include", target));
        } catch (error) {
          session.showError(error);
        }
        break;
      case "delete":
        void deleteArtboards([id]);
        break;
      default:
        break;
    }
  };
  const [copiedBackground, setCopiedBackground] = useState<Background | null>(null);
  const wantsRecordings = addingVideo || ["video", "deviceFrame"].includes(findElement(document, selection[selection.length - 1])?.type ?? "");
  const { recordings, error: recordingsError } = useProjectRecordings(projectId, wantsRecordings);
  const shotAssets = useMemo(() => (editorAssets ?? []).filter((a) => a.kind === "screenshot" && !a.missing && !a.logo), [editorAssets]);
  const assetUrls = useDocumentAssetUrls(backend, editorAssets, document, ready);
  const selectedMockup = () => {
    const element = findElement(session.document(), selection[selection.length - 1]);
    return element?.type === "deviceFrame" || element?.type === "scene3d" ? element : undefined;
  };
  const giveScreenshot = (elementId: string, assetId: string) => {
    const latest = session.document();
    if (latest) commit(assignScreenshot(latest, elementId, assetId));
  };
  const runAssetAction = (asset: EditorAsset, action: AssetAction) => {
    const mockup = selectedMockup();
    switch (action) {
      case "Add as image":
        addElement((at) => newImageFromAsset(asset, at));
        break;
      case "Replace selected": {
        const image = findElement(session.document(), selection[selection.length - 1]);
        const latest = session.document();
        if (image?.type === "image" && latest) commit(updateElements(latest, [image.id], (e) => ({ ...e, assetId: asset.assetId, ...(asset.fileName ? { name: asset.fileName } : {}) }) as Element));
        break;
      }
      case "Edit 3D source":
        try {
          sessionStorage.setItem(`talvoy:open-3d-scene:${projectId}`, asset.sourceThreeSceneId ?? "");
        } catch {
          // Without session storage the studio opens on its list.
        }
        uiStore.getState().setProjectTab(projectId, "3d-studio");
        break;
      case "Use in selected mockup":
        if (mockup) giveScreenshot(mockup.id, asset.assetId);
        break;
      case "Add in a new mockup":
        addElement((at) => newDeviceFrame(target, at, asset.assetId));
        break;
      case "Add as new screenshot":
        void artboardCommands.addBlank((board) => [newImageFromAsset(asset, { surfaceId: board.id, artboard: board })]);
        break;
      case "Use on this screenshot":
        addElement((at) => (at.surfaceId === "shelf" ? null : newImageFromAsset(asset, at)));
        break;
      case "Add to canvas":
        addElement((at) => newImageFromAsset(asset, at));
        break;
      case "Edit with AI":
        setAiEdit(`asset:${asset.assetId}`);
        break;
      default:
        // The assets panel replaces files itself.
        break;
    }
  };
  const projectIcon = useProjectIconUrl(project);
  const addLogo = async () => {
    const board = currentArtboard;
    if (!board) return;
    const assetId = await logoAsset(editorAssets ?? [], projectIcon, async (icon) => {
      const file = new File([icon], APP_ICON_NAME, { type: icon.type || "image/png" });
      return backend.mutation<string>("assets:register", { projectId, kind: "image", ...(await storePicture(backend, projectId, file)) });
    });
    const placed = { logoId: "", select: false };
    session.commitFromLatest((latest) => ({
      ...latest,
      artboards: latest.artboards.map((a) => (a.id === board.id ? Object.assign(placed, placeLogo(a, variant, assetId)).artboard : a)),
    }));
    if (placed.select) setSelection([placed.logoId]);
  };
  const dropAsset = (asset: EditorAsset, clientX: number, clientY: number) => {
    setDropTarget(null);
    const doc = session.document();
    const area = areaRef.current;
    const drop = area && doc ? dropPoint(area, clientX, clientY, viewportStore.value, scale, slots) : null;
    if (!drop || !doc) return;
    const board = doc.artboards.find((a) => a.id === drop.surfaceId);
    const mockup = board && asset.kind !== "render" ? mockupAt(board, drop.local) : undefined;
    if (mockup) {
      giveScreenshot(mockup.id, asset.assetId);
      setActiveSurface(drop.surfaceId);
      setSelection([mockup.id]);
      return;
    }
    const sizing = board ?? currentArtboard;
    if (!sizing) return;
    const image = centredOn(newImageFromAsset(asset, { surfaceId: drop.surfaceId, artboard: sizing }), drop.local);
    commit(insertElement(doc, drop.surfaceId, image));
    setActiveSurface(drop.surfaceId);
    setSelection([image.id]);
  };

  const clock = useMemo(() => new AnimationClock(), []);
  useEffect(() => () => clock.stop(), [clock]);
  const [record, setRecord] = useState(false);
  // The clock stops when its artboard is no longer the current one or stops being animated.
  useEffect(() => {
    const held = clock.state;
    if (held && (held.surfaceId !== currentArtboard?.id || !currentArtboard.motion || activeSurface === "shelf")) clock.stop();
  }, [clock, currentArtboard, activeSurface]);
  const animating = motionMode && activeSurface !== "shelf";

  const applyTransforms = (reported: ElementTransform[]) => {
    const held = clock.state;
    const posing = animating && held && !held.playing ? session.document()?.artboards.find((a) => a.id === held.surfaceId && a.motion) : undefined;
    const posed = posing && held ? poseMoves(posing, reported, held.time, record) : { moves: reported };
    if ("keyframed" in posed) {
      session.commitFromLatest((latest) => ({ ...latest, artboards: latest.artboards.map((a) => (a.id === posed.keyframed.id ? posed.keyframed : a)) }));
      return;
    }
    const changes = posed.moves;
    session.commitFromLatest((latest) => ({
      ...latest,
      artboards: latest.artboards.map((a) => {
        const mine = changes.filter((c) => c.surfaceId === a.id);
        if (mine.length === 0) return a;
        return {
          ...a,
          elements: a.elements.map((e) => {
            const change = mine.find((c) => c.elementId === e.id);
            return change ? withTransform(e, change.transform, locale, latest.locale) : e;
          }),
        };
      }),
    }));
  };

  const moveElements = (from: string, to: string, moves: MovedElement[], copy: boolean) => {
    const origin = slots.find((s) => s.id === to) ?? { x: 0, y: 0 };
    session.commitFromLatest((latest) => moveElementsBetween(latest, from, to, moves, copy, origin));
    setActiveSurface(to);
  };

  const editText = (surfaceId: string, elementId: string, text: string) => {
    const element = findElement(session.document(), elementId);
    if (element?.type !== "richText" || plain(layerInLanguage(element, locale, document?.locale ?? locale)) === text) return;
    session.commitFromLatest((latest) => ({
      ...latest,
      artboards: latest.artboards.map((a) =>
        a.id !== surfaceId
          ? a
          : { ...a, elements: a.elements.map((e) => (e.id === elementId && e.type === "richText" && plain(e) !== text ? setTextInLanguage(e, locale, latest.locale, text) : e)) },
      ),
    }));
  };

  // Keyboard --------------------------------------------------------------------
  const actions = useRef<(e: KeyboardEvent) => void>(() => {});
  const perform = (action: EditorKeyAction) => {
    if (!document) return;
    runElementCommand(action, {
      document,
      selection,
      activeSurface,
      textSelection,
      clipboard,
      styleClip,
      highlightClip,
      commit,
      setSelection,
      undo: () => void session.history.undo(),
      redo: () => void session.history.redo(),
      startPanning: () => setPanning(true),
      leaveCrop: () => setCropElementId(null),
    });
  };
  actions.current = (e: KeyboardEvent) => {
    const action = editorKeyAction(e, { suspended: false, assetsPanelOpen: assetsOpen, cropMode: cropElementId !== null });
    if (!action || !document) return;
    e.preventDefault();
    perform(action);
  };
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const restack = (toFront: boolean) => {
    const id = selection[selection.length - 1];
    if (document && id) commit(restackElement(document, id, toFront));
  };
  const primaryIsText = findElement(document, selection[selection.length - 1])?.type === "richText";
  const anyText = selection.some((id) => findElement(document, id)?.type === "richText");
  const primary = findElement(document, selection[selection.length - 1]);
  const canCropPrimary = !!primary && !primary.locked && CROPPABLE.has(primary.type);
  const menuActions: MenuAction[] = [
    { label: "Copy", shortcut: "Ctrl+C", run: () => perform({ kind: "copy" }) },
    { label: "Paste", shortcut: "Ctrl+V", disabled: clipboard.current.length === 0, run: () => perform({ kind: "paste" }) },
    { label: "Duplicate", shortcut: "Ctrl+D", run: () => perform({ kind: "duplicate" }) },
    { label: "Copy styles", shortcut: "Ctrl+Alt+C", separated: true, disabled: !primaryIsText, run: () => perform({ kind: "copyStyles" }) },
    { label: "Paste styles", shortcut: "Ctrl+Alt+V", disabled: !styleClip.current || !anyText, run: () => perform({ kind: "pasteStyles" }) },
    { label: "Copy highlight", shortcut: "Ctrl+Shift+C", separated: true, disabled: !primaryIsText, run: () => perform({ kind: "copyHighlight" }) },
    { label: "Paste highlight", shortcut: "Ctrl+Shift+V", disabled: !highlightClip.current || !anyText, run: () => perform({ kind: "pasteHighlight" }) },
    { label: "Crop", separated: true, disabled: !canCropPrimary, run: () => requestCrop(selection[selection.length - 1] ?? "") },
    { label: "Edit with AI", disabled: !aiEditOf(primary, editorAssets), run: () => setAiEdit(aiEditOf(primary, editorAssets)) },
    { label: "Bring to front", separated: true, run: () => restack(true) },
    { label: "Send to back", run: () => restack(false) },
    { label: "Delete", separated: true, danger: true, run: () => perform({ kind: "delete" }) },
  ];
  useWindowKeys(actions, setPanning);

  // While the view is fitted, a resized canvas area fits again.
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const observer = new ResizeObserver(() => {
      if (autoFit.current) fitLatest.current();
    });
    observer.observe(area);
    return () => observer.disconnect();
  }, [ready]);

  useUnsavedWork(
    () => session.saves.hasUnsaved(),
    () => session.flush(),
    { reason: () => (view.status === "conflict" ? "conflict" : "connection"), flushOnUnmount: true },
  );

  // Output ----------------------------------------------------------------------------
  const { notice, setNotice, exportFiles, installIntoApp } = useWorkspaceOutput({
    session,
    busy: view.busy,
    document,
    projectId,
    project,
    variant,
    target,
    locale,
    checkedArtboards,
    assetUrls,
  });

  const otherLocales = (project.locales ?? []).filter((l) => l !== (document?.locale ?? locale));
  const languageName = appStoreLocaleName;
  const { translating, setTranslating, openTranslate, translate } = useScreenshotTranslation({ session, document, projectId, commit });

  // Device switching --------------------------------------------------------------------
  const previous = useRef<DesignDocument | null>(null);
  const [switchRefusal, setSwitchRefusal] = useState<string | null>(null);
  // The reason holds until everything is saved again, when a switch would go through.
  useEffect(() => {
    if (view.status === "saved") setSwitchRefusal(null);
  }, [view.status]);
  const switchTarget = async (next: string) => {
    if (next === ADD_DEVICE) {
      setDialog("add-device");
      return;
    }
    if (next === targetId) return;
    const refusal = await session.prepareSwitch();
    setSwitchRefusal(refusal);
    if (refusal) {
      session.set({ message: refusal });
      return;
    }
    if (document) {
      previous.current = document;
      session.resetDocument();
    }
    setChosen(next);
    setSelection([]);
    setTextSelection(null);
    setActiveSurface(null);
    session.set({ status: "saved", message: null });
  };

  const banner = useStoreOutput({
    backend,
    session,
    project,
    document,
    artboard: currentArtboard,
    onShelf: activeSurface === "shelf",
    locale,
    urls: assetUrls,
    motionMode: motionMode && (variant === "header" || variant === "search"),
  });

  // Lifecycle: adding devices, deleting and restoring designs, the cover -------------------
  const [dialog, setDialog] = useState<"add-device" | "delete" | "deleted" | "store-preview" | "write-texts" | "copy-from" | "style" | null>(null);
  const header = variant === "header" || variant === "search";
  // Below 960 pixels the toolbar moves Undo, Redo, Store preview and Translate into the More menu.
  const [toolbarRef, compact] = useCompactToolbar<HTMLDivElement>();
  const canTranslate = otherLocales.length > 0 && variant !== "splash";
  const [aiEdit, setAiEdit] = useState<string | null>(null);
  const enhanceStarted = useRef(new Set<string>()).current;
  useUnappliedEnhanceJobs(backend, projectId, session, ready, (error) => session.showError(error), enhanceStarted);
  const [enhancing, setEnhancing] = useState<string[] | null>(null);
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);
  const enhanceThumbnail = useCallback(
    async (artboardId: string) => {
      const artboard = session.document()?.artboards.find((a) => a.id === artboardId);
      if (!artboard) throw new Error("Artboard not found");
      const { width, height } = shrunkSize(artboard.width, artboard.height, 160);
      return URL.createObjectURL(await renderStill(artboard, assetUrls, { size: { width, height } }));
    },
    [session, assetUrls],
  );
  const runEnhancement = ({ artboardId, choices }: EnhanceRunRequest) => {
    const artboard = session.document()?.artboards.find((a) => a.id === artboardId);
    if (!artboard) return Promise.reject(new Error("Artboard not found"));
    return runEnhance(
      artboard,
      choices,
      {
        backend,
        projectId,
        urls: assetUrls,
        render: (board, size) => renderStill(board, assetUrls, { size }),
        drawGuide: drawTextGuide,
        load: async (url) => (await fetch(url)).blob(),
        trim: trimTransparentEdges,
        upload: uploadAiImage,
        isOpen: () => open.current,
        onJob: (jobId) => enhanceStarted.add(jobId),
        apply: {
          resample: resampleGenerated,
          store: (picture, fileName, size) => storeGenerated(backend, projectId, picture, fileName, size),
          document: () => (open.current ? session.document() : null),
          commit: (doc) => session.commitFromLatest(() => doc),
          markApplied: (jobIds) => backend.mutation("ai/imageJobs:markApplied", { jobIds }).then(() => undefined),
        },
        log: (message) => console.warn(message),
      },
      imageScreens(editorAssets ?? []),
    );
  };
  const aiRequest = useUiStore((s) => s.aiImageEditRequest);
  useEffect(() => {
    if (!aiRequest || aiRequest.projectId !== projectId || !editorAssets || !ready) return;
    const wanted = String(aiRequest.target);
    if (wanted === "banner" && variant !== "feature-graphic") return;
    uiStore.getState().clearAiImageEditRequest();
    if (wanted === "banner" || editSource(wanted, editorAssets)) setAiEdit(wanted);
  }, [aiRequest, projectId, editorAssets, ready, variant]);
  const [deletedToast, setDeletedToast] = useState<{ target: string; designIds: string[]; title?: string } | null>(null);
  const [mountedAt] = useState(() => Date.now());
  const noDesign = showsEmptyState({
    hasDocument: Boolean(document),
    base,
    variant,
    targetId,
    defaultTargetId: defaultTarget(variant, offered, motionMode),
    firstCreationFailed: attempted.current && view.status === "error",
  });
  const deleted = useLive<DeletedDesign[]>(backend, "designs:listDeleted", { projectId, now: mountedAt }, dialog === "deleted" || noDesign, []);
  const fixed = fixedTargets(variant, motionMode) !== null;

  const addDevice = async (id: string) => {
    const targets = targetsWith(project.targets, offered, id);
    try {
      await backend.mutation("projects:update", { projectId, targets });
      uiStore.getState().updateProject(projectId, { targets, updatedAt: Date.now() });
      setDialog(null);
      await switchTarget(id);
    } catch (error) {
      setDialog(null);
      session.set({ message: failureMessage(error) });
    }
  };

  const deleteDesign = async () => {
    setDialog(null);
    const deletedTarget = targetId;
    try {
      const result = await backend.mutation<{ designIds: string[] }>("designs:removeTarget", { projectId, target: deletedTarget });
      session.resetDocument();
      attempted.current = false;
      if (result.designIds.length > 0) setDeletedToast({ target: deletedTarget, designIds: result.designIds });
    } catch (error) {
      session.set({ message: failureMessage(error) });
    }
  };

  /** "Replace everything": the source design converted to this target takes the place of the open one. */
  const replaceFromSource = async (source: DesignDocument) => {
    const refusal = await session.prepareSwitch();
    if (refusal) {
      session.set({ message: refusal });
      return;
    }
    try {
      const removed = await backend.mutation<{ designIds: string[] }>("designs:removeTarget", { projectId, target: targetId });
      if (removed.designIds.length > 0) setDeletedToast({ target: targetId, designIds: removed.designIds });
      const doc = copyDesign(source, target);
      const created = await createDesignRows(backend, { projectId, name: `${project.name} · ${target.label}`, document: doc });
      session.resetDocument();
      hydrateCreated(projectId, doc, created);
      setActiveSurface(doc.artboards[0]?.id ?? null);
      session.set({ status: "saved", message: null });
      setDialog(null);
    } catch (error) {
      session.set({ message: failureMessage(error) });
    }
  };

  /** Out of a conflict with the stored design, opened on its first artboard. */
  const takeCloud = () => {
    session.useCloud();
    setActiveSurface(session.document()?.artboards[0]?.id ?? null);
  };

  /** Out of a conflict into a copy; a replaced cloud design can be brought back from the toast. */
  const saveAsCopy = async () => {
    const replaced = await session.saveAsCopy();
    if (replaced.length > 0) setDeletedToast({ target: targetId, designIds: replaced, title: "Cloud version replaced" });
  };

  const restoreDesigns = async (restoredTarget: string, designIds: string[]) => {
    await backend.mutation("designs:restoreDesigns", { projectId, designIds });
    if (restoredTarget === targetId) session.reload();
  };

  const moreButton = useRef<HTMLButtonElement>(null);
  const undoDelete = async () => {
    const toast = deletedToast;
    // The toast and its Undo go: the focus goes back to the menu the deletion came from.
    moreButton.current?.focus();
    setDeletedToast(null);
    if (!toast) return;
    try {
      await restoreDesigns(toast.target, toast.designIds);
    } catch (error) {
      session.set({ message: failureMessage(error) });
    }
  };

  /** Restores one deleted design; answers why it may not, or null when done. */
  const restoreDeleted = async (design: DeletedDesign): Promise<string | null> => {
    if (design.target === targetId && document) {
      const refusal = await session.prepareSwitch();
      if (refusal) return refusal;
    }
    await restoreDesigns(design.target, [design.designId]);
    setDialog(null);
    return null;
  };

  useProjectCover(backend, projectId, document, ready, variant, project.targets);
  const showPreviewError = useCallback(
    (error: unknown) => {
      setDialog(null);
      session.showError(error);
    },
    [session],
  );

  // The design the empty state offers to reuse: the one open before the device changed, else
  // the other fixed target's or the copy source's stored design.
  const [candidate, setCandidate] = useState<DesignDocument | null>(null);
  const designed = useLive<{ targetId: string; locale?: string }[]>(backend, "designs:listDesignedTargets", { projectId }, variant === "screenshots" || header || dialog === "store-preview", []);
  const copySources = copySourcesFor(variant, targetId, designed ?? []);
  // The source picked in the copy dialog or the empty state, else the first.
  const [pickedSource, setPickedSource] = useState<string | null>(null);
  const chosenSource = copySources.find((s) => s.targetId === pickedSource) ?? copySources[0] ?? null;
  const sourceTarget = noDesign ? reuseSource(variant, targetId, previous.current, chosenSource?.targetId ?? null) : null;
  useEffect(() => {
    setCandidate(null);
    if (!sourceTarget) return;
    if (previous.current?.target === sourceTarget && !(variant === "header" || variant === "search")) {
      setCandidate(previous.current);
      return;
    }
    let live = true;
    backend
      .query<DesignBase | null>("designs:getBase", { projectId, target: sourceTarget })
      .then((found) => live && found && setCandidate(assembleDesign(found, undefined, new Map()).document))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [backend, projectId, sourceTarget, variant]);

  const compactActions: MenuAction[] = compact
    ? [
        { label: "Undo", shortcut: "Ctrl+Z", disabled: Boolean(view.busy) || session.history.undoStack.length === 0, run: () => void session.history.undo() },
        { label: "Redo", shortcut: "Ctrl+Shift+Z", disabled: Boolean(view.busy) || session.history.redoStack.length === 0, run: () => void session.history.redo() },
        ...(hasStorePreview(targetId) ? [{ label: "Store preview", disabled: !ready, run: () => setDialog("store-preview") }] : []),
        ...(canTranslate ? [{ label: "Translate texts", disabled: !ready, run: openTranslate }] : []),
      ]
    : [];
  const moreActions: MenuAction[] = [
    ...compactActions,
    ...(copySources.length > 0 ? [{ label: header ? "Copy from another design" : "Copy from device", separated: compactActions.length > 0, disabled: !ready, run: () => setDialog("copy-from") }] : []),
    ...(!fixed && target.family !== "watch" ? [{ label: "Design style", disabled: !ready, run: () => setDialog("style") }] : []),
    ...(!fixed && target.family !== "desktop" ? [{ label: "Review in store", run: () => uiStore.getState().setProjectTab(projectId, "stores") }] : []),
    ...(view.status === "conflict"
      ? [
          { label: "Use cloud", separated: true, run: takeCloud },
          { label: "Save as copy", run: () => void saveAsCopy() },
        ]
      : []),
    { label: "Recently deleted", separated: true, run: () => setDialog("deleted") },
    ...(document && document.artboards.length > 1 ? [{ label: "Delete this screen", run: () => void deleteCurrent() }] : []),
    { label: fixed ? "Delete whole design" : `Delete ${target.label} design`, danger: true, disabled: !ready, run: () => setDialog("delete") },
  ];

  const outputActions: MenuAction[] = [
    ...(!motionMode ? [{ label: downloadLabel(target), disabled: Boolean(view.busy), run: () => void exportFiles() }] : []),
    ...banner.entries.map((entry) => ({ label: entry.label, disabled: Boolean(view.busy), run: entry.run })),
    ...(variant === "installer" ? [{ label: "Install into app", disabled: !project.folderPath || Boolean(view.busy), run: () => void installIntoApp() }] : []),
  ];

  const selectedAsset = aiEditOf(findElement(document, selection[selection.length - 1]), editorAssets);
  const aiActions: MenuAction[] = [
    ...(variant === "feature-graphic" ? [{ label: "Design with AI", disabled: !ready, run: () => setAiEdit("banner") }] : []),
    ...(!fixed ? [{ label: "Write texts", disabled: !ready, run: () => setDialog("write-texts") }] : []),
    ...(!fixed && currentArtboard
      ? [
          {
            label: checkedArtboards.length > 1 ? `Enhance ${checkedArtboards.length} screenshots` : "Enhance screenshot",
            disabled: !ready,
            run: () => setEnhancing(checkedArtboards.length > 1 ? checkedArtboards : [currentArtboard.id]),
          },
        ]
      : []),
    { label: "Edit selected image", separated: variant === "feature-graphic" || !fixed, disabled: !selectedAsset, run: () => selectedAsset && setAiEdit(selectedAsset) },
  ];
  const aiSource = aiEdit && document && currentArtboard ? (aiEdit === "banner" ? bannerSource(currentArtboard, locale, document.locale, assetUrls) : editSource(aiEdit, editorAssets ?? [])) : null;
  const useEdited = (assetId: string) => {
    if (!aiEdit) return;
    if (aiEdit === "banner") {
      const board = currentArtboard;
      if (board) session.commitFromLatest((latest) => addToArtboard(latest, board.id, aiDesignLayer(board, assetId)));
      return;
    }
    const elementId = aiEdit.split(":")[2];
    if (!elementId) return;
    session.commitFromLatest((latest) => ({
      ...latest,
      artboards: latest.artboards.map((a) => ({
        ...a,
        elements: a.elements.map((e) => (e.id !== elementId ? e : e.type === "image" ? { ...e, assetId } : e.type === "deviceFrame" ? { ...e, screenshotAssetId: assetId } : e)),
      })),
    }));
  };

  const lifecycle = (
    <>
      {enhancing && document && (
        <AiEnhanceDialog
          artboards={document.artboards.filter((a) => enhancing.includes(a.id))}
          run={runEnhancement}
          thumbnail={enhanceThumbnail}
          onLateFailure={(error) => open.current && session.showError(error)}
          onClose={() => setEnhancing(null)}
        />
      )}
      {aiEdit && aiSource && (
        <EditWithAiDialog
          backend={backend}
          projectId={projectId}
          target={aiEdit}
          source={aiSource}
          {...(session.screenshots?.[0]?.url ? { screenshotUrl: session.screenshots[0].url } : {})}
          screenshots={session.screenshots?.length ?? 0}
          assets={editorAssets ?? []}
          saveLabel={aiEdit === "banner" ? "Use on banner" : aiEdit.split(":").length > 2 ? "Save and use" : "Save to assets"}
          onSaved={useEdited}
          onClose={() => setAiEdit(null)}
        />
      )}
      {dialog === "copy-from" && document && chosenSource && (
        <CopyFromDeviceDialog
          backend={backend}
          projectId={projectId}
          title={header ? "Copy from another design" : "Copy from another device"}
          sources={copySources}
          sourceId={chosenSource.targetId}
          onSource={setPickedSource}
          document={document}
          target={target}
          onApply={(next) => {
            commit(next);
            setDialog(null);
          }}
          onReplace={replaceFromSource}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "style" && document && (
        <StyleDialog
          document={document}
          target={target}
          assetUrls={assetUrls}
          onApply={(next) => {
            commit(next);
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "add-device" && <AddDeviceDialog groups={addableTargets(offered, storeFilter)} onAdd={(id) => void addDevice(id)} onClose={() => setDialog(null)} />}
      {dialog === "delete" && (
        <DeleteDesignDialog
          backend={backend}
          projectId={projectId}
          variant={variant}
          target={target}
          artboards={document?.artboards.length ?? 0}
          onDelete={() => void deleteDesign()}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "write-texts" && document && (
        <WriteTextsDialog
          generate={(request) =>
            generateCopy(backend, { projectId, projectName: project.name, brief: project.brief, locale, document: session.document() ?? document, urls: assetUrls }, request)
          }
          apply={(suggestions, replace) =>
            session.commitFromLatest((latest) =>
              replace
                ? applySuggestions(latest, suggestions.headlines, suggestions.subtitles, locale)
                : addSuggestionsToShelf(latest, suggestions.headlines, suggestions.subtitles, slotLayout(latest.artboards, baseScale(latest.artboards)), baseScale(latest.artboards)),
            )
          }
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "store-preview" && document && currentArtboard && (
        <StorePreview
          project={project}
          document={document}
          artboard={currentArtboard}
          locale={locale}
          urls={assetUrls}
          designedTargets={(designed ?? []).map((d) => d.targetId)}
          onError={showPreviewError}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "deleted" && <RecentlyDeletedDialog deleted={deleted} languageName={appStoreLocaleName} onRestore={restoreDeleted} onClose={() => setDialog(null)} />}
      {banner.notice && (
        <ToastStack>
          <Toast
            tone={banner.notice.progress !== undefined ? "running" : "success"}
            title={banner.notice.title}
            {...(banner.notice.text ? { text: banner.notice.text } : {})}
            {...(banner.notice.progress !== undefined ? { progress: banner.notice.progress } : {})}
            {...(banner.notice.review
              ? {
                  action: (
                    <Button size="sm" variant="secondary" onClick={() => void banner.notice?.review?.()}>
                      Submit for Review
                    </Button>
                  ),
                }
              : {})}
            onDismiss={banner.dismiss}
          />
        </ToastStack>
      )}
      {deletedToast && <DeletedToast title={deletedToast.title ?? "Design deleted"} onUndo={() => void undoDelete()} onGone={() => setDeletedToast(null)} />}
    </>
  );

  // Rendering -------------------------------------------------------------------------
  const area = (variant === "header" || variant === "search") && currentArtboard ? safeArea(targetId, currentArtboard.width, currentArtboard.height) : undefined;
  const outside = area && currentArtboard ? textsOutside(currentArtboard.elements, area) : [];
  const safeAreaBadge =
    outside.length > 0 ? (
      <span role="status" title={outside.map((e) => e.name).join(", ")}>
        {countText(STUDIO_TEXTS.textsOutsideSafeArea, outside.length)}
      </span>
    ) : null;
  const toolbar = (
    <div ref={toolbarRef} className="designer-toolbar" role="toolbar" aria-label="Designer" data-compact={compact || undefined} style={{ display: "flex", flexWrap: "wrap", gap: 8, alignItems: "center", padding: 8 }}>
      {toolbarStart}
      {header && document && ready && currentArtboard && (
        <VariantSelect
          artboards={document.artboards}
          currentId={currentArtboard.id}
          canAdd={document.artboards.length < designLimit(target)}
          disabled={Boolean(view.busy)}
          onShow={(id) => {
            setActiveSurface(id);
            setSelection([]);
          }}
          onNew={() => void artboardCommands.duplicate([currentArtboard.id])}
          onUse={() => commit(onlyInUse(document, currentArtboard.id))}
        />
      )}
      {variant !== "feature-graphic" && variant !== "installer" && (
        <>
          <DeviceSelect variant={variant} offered={offered} value={targetId} canAdd={canAddDevice(variant, offered, motionMode)} onChange={(id) => void switchTarget(id)} />
          <SwitchRefusal text={switchRefusal} />
        </>
      )}
      {variant !== "splash" && (
        <Select aria-label="Language" value={locale} onChange={(e) => setEditingLocale(e.target.value)}>
          {languages.map((code) => (
            <option key={code} value={code}>
              {appStoreLocaleName(code)}
            </option>
          ))}
        </Select>
      )}
      {!compact && canTranslate && (
        <Button variant="secondary" size="sm" disabled={!ready} onClick={openTranslate}>
          Translate texts
        </Button>
      )}
      {!compact && (
        <>
          <Button variant="secondary" size="sm" tooltip="Ctrl+Z" onClick={() => void session.history.undo()} disabled={Boolean(view.busy) || session.history.undoStack.length === 0}>
            Undo
          </Button>
          <Button variant="secondary" size="sm" tooltip="Ctrl+Shift+Z" onClick={() => void session.history.redo()} disabled={Boolean(view.busy) || session.history.redoStack.length === 0}>
            Redo
          </Button>
        </>
      )}
      <SaveStateIndicator state={view.status} {...(view.message ? { message: view.message } : {})} />
      {aiActions.length > 0 && <MoreMenu label="AI" title="AI tools" actions={aiActions} />}
      {!compact && hasStorePreview(targetId) && (
        <Button variant="secondary" size="sm" disabled={!ready} onClick={() => setDialog("store-preview")}>
          Store preview
        </Button>
      )}
      <MenuButton size="sm" menuLabel={motionMode ? STUDIO_TEXTS.exportVideo : STUDIO_TEXTS.outputButton} actions={outputActions} loading={view.busy === "export"} disabled={!ready || Boolean(view.busy)}>
        {motionMode ? STUDIO_TEXTS.exportVideo : STUDIO_TEXTS.outputButton}
      </MenuButton>
      {view.status === "conflict" && (
        <>
          <Button variant="secondary" size="sm" onClick={takeCloud}>
            Use cloud
          </Button>
          <Button variant="secondary" size="sm" onClick={() => void saveAsCopy()}>
            Save as copy
          </Button>
        </>
      )}
      {translating && document && (
        <TranslateDialog
          title="Translate texts"
          sourceLanguageName={languageName(document.locale)}
          languages={otherLocales.map((code) => ({ code, name: languageName(code) }))}
          translate={translate}
          onClose={() => setTranslating(false)}
        />
      )}
      {safeAreaBadge}
      <MoreMenu ref={moreButton} actions={moreActions} />
      {toolbarEnd}
    </div>
  );

  let body: ReactNode;
  if (document && ready) {
    body = (
      <div className="dz-body">
        <div role="toolbar" aria-label="Tools" aria-orientation="vertical" className="dz-rail">
          <ToolRail
            hasDevice={Boolean(target.defaultFrameAssetId)}
            layersOpen={layersOpen}
            assetsOpen={assetsOpen}
            onAssets={() => {
              setAssetsOpen(true);
              setLayersOpen(false);
            }}
            onText={addText}
            onShape={(kind: ShapeKind) => addElement((at) => newShape(kind, at))}
            onDevice={() => addElement((at) => newDeviceFrame(target, at))}
            onMotion={(recipe) => {
              const board = currentArtboard;
              const layer = board && newMotionLayer(recipe, board);
              if (!board || !layer) return;
              commit(withMotion(insertElement(document, board.id, layer), board.id));
              setActiveSurface(board.id);
              setSelection([layer.id]);
            }}
            onVideo={() => setAddingVideo(true)}
            onLayers={() => {
              setLayersOpen((o) => !o);
              setAssetsOpen(false);
            }}
          />
          <Button variant="secondary" size="sm" disabled={Boolean(view.busy) || document.artboards.length >= designLimit(target)} onClick={() => void artboardCommands.addBlank()}>
            Add screenshot
          </Button>
          <Button variant="secondary" size="sm" disabled={Boolean(view.busy) || document.artboards.length >= designLimit(target)} onClick={() => currentArtboard && void artboardCommands.duplicate([currentArtboard.id])}>
            Duplicate
          </Button>
          <Button variant="secondary" size="sm" disabled={Boolean(view.busy) || document.artboards.length <= 1} onClick={() => void deleteCurrent()}>
            Delete this screen
          </Button>
          <Button variant="secondary" size="sm" disabled={Boolean(view.busy) || !currentArtboard || document.artboards[0]?.id === currentArtboard.id} onClick={() => currentArtboard && void artboardCommands.move(currentArtboard.id, "left")}>
            Move left
          </Button>
          <Button variant="secondary" size="sm" disabled={Boolean(view.busy) || !currentArtboard || document.artboards.at(-1)?.id === currentArtboard.id} onClick={() => currentArtboard && void artboardCommands.move(currentArtboard.id, "right")}>
            Move right
          </Button>
        </div>
        <div className="dz-stage">
          {assetsOpen && (
            <AssetsPanel
              projectId={projectId}
              {...(assetsTab ? { initialTab: assetsTab } : {})}
              context={{
                mockupSelected: Boolean(selectedMockup()),
                imageSelected: findElement(document, selection[selection.length - 1])?.type === "image",
                targetHasFrame: Boolean(target.defaultFrameAssetId),
                artboardFits: document.artboards.length < designLimit(target),
              }}
              {...(logoVariant(variant) ? { addLogo: { disabled: !storedLogo(editorAssets ?? []) && !projectIcon, run: addLogo } } : {})}
              layersShowing={(id) => layersShowing(session.document(), id)}
              onAction={runAssetAction}
              onDrop={dropAsset}
              onDragOver={(x, y) => {
                const area = areaRef.current;
                const drop = area ? dropPoint(area, x, y, viewportStore.value, scale, slots) : null;
                setDropTarget(drop && drop.surfaceId !== "shelf" ? drop.surfaceId : null);
              }}
              onDragEnd={() => setDropTarget(null)}
              onUploadedScreenshots={(ids) => {
                const mockup = selectedMockup();
                if (mockup && ids[0]) giveScreenshot(mockup.id, ids[0]);
              }}
              onClose={() => setAssetsOpen(false)}
            />
          )}
          {layersOpen && (
            <LayersPanel
              title={activeSurface === "shelf" ? "Off-canvas" : (currentArtboard?.name ?? "")}
              elements={activeSurface === "shelf" ? document.shelf.elements : (currentArtboard?.elements ?? [])}
              selection={selection}
              assetUrl={(id) => assetUrls[id]}
              onSelect={(ids) => {
                setSelection(ids);
                setTextSelection(null);
              }}
              onToggle={(id, flag) => commit(toggleFlag(document, [id], flag))}
              onDelete={(id) => {
                commit(deleteElements(document, [id]));
                setSelection((s) => s.filter((x) => x !== id));
              }}
              onMove={(id, index) => commit(moveToIndex(document, id, index))}
            />
          )}
          <div ref={areaRef} className="dz-canvas">
            {veil.veiled && <ReadinessVeil />}
            <DesignerCanvas
              document={document}
              locale={locale}
              slots={slots}
              scale={scale}
              assetUrls={assetUrls}
              selectedElementIds={selection}
              editRequest={editRequest}
              onEditRequestDone={() => setEditRequest(null)}
              onSelect={(surface, ids) => {
                if (surface) setActiveSurface(surface);
                setSelection(ids);
                setTextSelection((t) => (t && ids.length === 1 && ids[0] === t.elementId ? t : null));
              }}
              onTextSelection={setTextSelection}
              onTextDraft={(elementId, text) => setTextDraft(text === null ? null : { elementId, text })}
              onTransforms={applyTransforms}
              onMoveElements={moveElements}
              onDropTarget={setDropTarget}
              onTextEdit={editText}
              viewportStore={viewportStore}
              cornerRadius={surfaceRadius(variant, scale)}
              underlay={
                <ArtboardPlates
                  slots={slots}
                  viewport={viewport}
                  scale={scale}
                  store={viewportStore}
                  radius={surfaceRadius(variant, scale)}
                  activeId={fixedTargets(variant, motionMode) ? null : (currentArtboard?.id ?? null)}
                  dropTargetId={dropTarget}
                />
              }
              overlay={
                <CanvasVeils
                  slots={slots}
                  artboards={document.artboards}
                  viewport={viewport}
                  scale={scale}
                  store={viewportStore}
                  radius={surfaceRadius(variant, scale)}
                  safeArea={area && currentArtboard && showSafeArea ? { artboardId: currentArtboard.id, rect: area } : undefined}
                />
              }
              installerPreview={
                variant === "installer" && slots[0] && document.artboards[0] ? (
                  <InstallerPreview
                    slot={slots[0]}
                    artboardWidth={document.artboards[0].width}
                    viewport={viewport}
                    scale={scale}
                    store={viewportStore}
                    appName={project.name}
                    appIconUrl={project.logoUrl ?? project.iconUrl}
                  />
                ) : null
              }
              panning={panning}
              onManualView={() => (autoFit.current = false)}
              onContextMenu={(x, y) => setMenu({ x, y })}
              onActivateSurface={(id) => {
                // The shelf becomes active only when it holds something.
                if (id === "shelf" && (session.document()?.shelf.elements.length ?? 0) === 0) return;
                setActiveSurface(id);
              }}
              cropElementId={cropElementId}
              onCrop={({ surfaceId, elementId, transform, crop }) =>
                session.commitFromLatest((latest) =>
                  updateElements(latest, [elementId], (e) => (surfaceOfElement(latest, e.id) === surfaceId && CROPPABLE.has(e.type) ? ({ ...setBoxInLanguage(e, locale, latest.locale, transform), crop } as Element) : e)),
                )
              }
              onRequestCrop={requestCrop}
              motionClock={motionMode ? clock : null}
            />
            {!fixedTargets(variant, motionMode) && (
              <ArtboardHeaders
                slots={slots}
                artboards={document.artboards}
                viewport={viewport}
                scale={scale}
                activeId={currentArtboard?.id ?? null}
                checked={checkedArtboards}
                positions={includedPositions(document)}
                spares={sparesAllowed(target)}
                canDuplicate={document.artboards.length < designLimit(target) && !view.busy}
                onCheck={(id, on) => setCheckedArtboards((c) => (on ? [...c.filter((x) => x !== id), id] : c.filter((x) => x !== id)))}
                onActivate={(id) => {
                  setActiveSurface(id);
                  setSelection([]);
                }}
                onRename={(id, name) => {
                  const latest = session.document();
                  const board = latest?.artboards.find((a) => a.id === id);
                  const renamed = board && renameArtboard(board, name);
                  if (latest && renamed && renamed !== board) commit({ ...latest, artboards: latest.artboards.map((a) => (a.id === id ? renamed : a)) });
                }}
                onCommand={artboardCommand}
                onReveal={(dx, dy) => {
                  autoFit.current = false;
                  const v = viewportStore.value;
                  viewportStore.jump({ ...v, x: v.x + dx, y: v.y + dy });
                }}
              />
            )}
            {checkedArtboards.length > 0 && (
              <BatchBar
                count={checkedArtboards.length}
                total={document.artboards.length}
                onDuplicate={() => void artboardCommands.duplicate(checkedArtboards).then((copies) => copies.length > 0 && setCheckedArtboards(copies))}
                onDelete={() => void deleteArtboards(checkedArtboards)}
                onSelectAll={() => setCheckedArtboards(document.artboards.map((a) => a.id))}
                onClear={() => setCheckedArtboards([])}
              />
            )}
            {addingVideo && (
              <AddVideoDialog
                recordings={recordings}
                error={recordingsError}
                onClose={() => setAddingVideo(false)}
                onPick={(recording) => {
                  setAddingVideo(false);
                  const board = currentArtboard;
                  const latest = session.document();
                  if (!board || !latest) return;
                  const video = newVideo(recording, board);
                  commit(withMotion(insertElement(latest, board.id, video), board.id));
                  setActiveSurface(board.id);
                  setSelection([video.id]);
                }}
              />
            )}
            {menu && <ContextMenu x={menu.x} y={menu.y} actions={menuActions} onClose={() => setMenu(null)} />}
            {animating && currentArtboard && (
              <div style={{ position: "absolute", bottom: 8, left: 8, background: "white", borderRadius: 8, padding: 4 }}>
                <AnimationBar
                  artboard={currentArtboard}
                  clock={clock}
                  record={record}
                  onRecord={setRecord}
                  onChange={(next, group) => commit({ ...document, artboards: document.artboards.map((a) => (a.id === next.id ? next : a)) }, group)}
                  onEndGroup={() => session.history.endGroup()}
                  selectedIds={selection}
                  onSelect={(id) => {
                    setSelection([id]);
                    setTextSelection(null);
                  }}
                />
              </div>
            )}
            <div style={{ position: "absolute", bottom: 8, right: 8, display: "flex", gap: 4, alignItems: "center" }}>
              <Button variant="secondary" size="sm" onClick={() => zoomBy(0.85)}>
                Zoom out
              </Button>
              <span>{Math.round(viewport.zoom * 100)}%</span>
              <Button variant="secondary" size="sm" onClick={() => zoomBy(1.15)}>
                Zoom in
              </Button>
              <Button variant="secondary" size="sm" onClick={fit}>
                Fit all
              </Button>
              {area && (
                <Button variant="secondary" size="sm" onClick={() => setShowSafeArea((v) => !v)}>
                  {showSafeArea ? "Hide safe area" : "Show safe area"}
                </Button>
              )}
            </div>
          </div>
        </div>
        <Inspector
          document={document}
          target={target}
          selection={selection}
          activeSurface={activeSurface ?? currentArtboard?.id ?? ""}
          checkedArtboards={checkedArtboards}
          locale={locale}
          languageName={languageName}
          textSelection={textSelection}
          textDraft={textDraft}
          cropElementId={cropElementId}
          commit={commit}
          endGroup={() => session.history.endGroup()}
          onSelect={setSelection}
          onClearTextSelection={() => setTextSelection(null)}
          onCommand={(command) => perform({ kind: command })}
          onToggleCrop={(id) => (cropElementId === id ? setCropElementId(null) : requestCrop(id))}
          animationClock={animating ? clock : null}
          screenshots={shotAssets}
          recordings={recordings ?? NO_RECORDINGS}
          copiedBackground={copiedBackground}
          onCopyBackground={setCopiedBackground}
          onOpenAssets={() => {
            setAssetsOpen(true);
            setLayersOpen(false);
          }}
        />
      </div>
    );
  } else if (noDesign) {
    const heading = emptyHeading(variant, target.label);
    const from = candidate ? targetOrFallback(candidate.target) : null;
    const verdict = from ? reuseVerdict(from, target) : null;
    body = (
      <div role="status" style={{ padding: 32, display: "flex", flexDirection: "column", gap: 12, alignItems: "flex-start" }}>
        <h2>{heading}</h2>
        {verdict && !verdict.usable && <p title={verdict.tip}>{verdict.tip}</p>}
        <div style={{ display: "flex", gap: 8 }}>
          {header && copySources.length > 1 && chosenSource && (
            <Select aria-label="Copy from" value={chosenSource.targetId} onChange={(e) => setPickedSource(e.target.value)}>
              {copySources.map((s) => (
                <option key={s.targetId} value={s.targetId}>
                  {s.label}
                </option>
              ))}
            </Select>
          )}
          {candidate && from && verdict?.usable && (
            <Button onClick={() => void createDesign("copy", candidate)}>{header ? "Copy this design" : `Use ${from.label} design`}</Button>
          )}
          <Button variant={candidate && verdict?.usable ? "secondary" : "primary"} onClick={() => void createDesign("blank")}>
            {fixed ? "Start new" : "Use template"}
          </Button>
        </div>
        {onOpenImage ? (
          <Button variant="secondary" onClick={onOpenImage}>
            {STUDIO_TEXTS.openImageDesign}
          </Button>
        ) : (
          offered.length > 1 && (
            <Select aria-label="Or open" value={targetId} onChange={(e) => void switchTarget(e.target.value)}>
              {offered.map((id) => (
                <option key={id} value={id}>
                  {targetOrFallback(id).label}
                </option>
              ))}
            </Select>
          )
        )}
        {deleted && deleted.length > 0 && (
          <Button variant="secondary" onClick={() => setDialog("deleted")}>
            Recently deleted
          </Button>
        )}
        {view.message && <p style={{ color: "#dc2626" }}>{view.message}</p>}
      </div>
    );
  } else {
    body = <LoadingState message={view.message} />;
  }

  return (
    <div className="editor-workspace" data-editor-keys>
      {toolbar}
      {notice && <NoticeToast title={notice} onGone={() => setNotice(null)} />}
      {view.error && (
        <ToastStack>
          <Toast tone="error" title={view.error} onDismiss={() => session.set({ error: null })} />
        </ToastStack>
      )}
      {body}
      {lifecycle}
    </div>
  );
}

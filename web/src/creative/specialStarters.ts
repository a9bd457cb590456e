// Starters of the targets that are not store devices, store imports, and
// the entry that makes a new design for any target.
import type { Artboard, DesignDocument, Element, Theme } from "../shared/design/schema";
import { newBlankArtboard, randomId, type IdMaker } from "./document";
import { board, decoration, device, grad, picture, solid, textBlock } from "./starterParts";
import {
  INSTALLER_WINDOW,
  isAppleCreativeTarget,
  isAppleCreativeVideoTarget,
  isFeatureGraphicTarget,
  isInstallerTarget,
  isSplashTarget,
  safeArea,
  stillVideoPartner,
  targetOrFallback,
} from "../shared/design/targets";
import { createFromTemplate, templateOrFirst } from "./templates";

interface Head {
  projectId: string;
  locale: string;
}

function starterDocument(head: Head, target: string, colors: string[], artboards: Artboard[], createId: IdMaker): DesignDocument {
  const theme: Theme = { colors, headlineFont: "Inter", bodyFont: "Inter", cornerRadius: 40 };
  return {
    schemaVersion: 1,
    id: createId(),
    projectId: head.projectId,
    locale: head.locale,
    target,
    theme,
    artboards,
    shelf: { elements: [], revision: 0 },
  };
}

const logo = (createId: IdMaker, assetId: string, x: number, y: number, size: number) =>
  picture(createId(), "Logo", assetId, { x, y, width: size, height: size }, "contain", Math.round(0.22 * size));

export interface BrandInput extends Head {
  name: string;
  background: string;
  textColor: string;
  logoAssetId?: string | undefined;
}

export function featureGraphicStarter(input: BrandInput, createId: IdMaker = randomId): DesignDocument {
  const L = input.logoAssetId ? 184 : 0;
  const gap = input.logoAssetId ? 36 : 0;
  const top = Math.round((500 - L - gap - 83) / 2);
  const elements: Element[] = [];
  if (input.logoAssetId) elements.push(logo(createId, input.logoAssetId, Math.round((1024 - L) / 2), top, L));
  elements.push(
    textBlock(createId(), "Name", input.name, { x: 72, y: top + L + gap, width: 880, height: 83 }, 64, {
      color: input.textColor,
      align: "center",
      lineHeight: 1.1,
      letterSpacing: 0,
    }),
  );
  const artboard = board(createId(), "Feature graphic", 1024, 500, solid(input.background), elements);
  return starterDocument(input, "play-feature-graphic", [input.background, input.textColor, input.textColor], [artboard], createId);
}

export function installerStarter(
  input: Head & { name: string; textColor: string; accent: string; logoAssetId?: string | undefined },
  createId: IdMaker = randomId,
): DesignDocument {
  const k = 1320 / INSTALLER_WINDOW.window.width;
  const { iconSize, labelOffset } = INSTALLER_WINDOW;
  const row = INSTALLER_WINDOW.appIcon.y * k;
  const text = (name: string, value: string, y: number, size: number, weight: number, opacity = 1) =>
    textBlock(createId(), name, value, { x: 80, y, width: 1160, height: Math.round(1.3 * size), opacity }, size, {
      color: input.textColor,
      align: "center",
      weight,
      lineHeight: 1.1,
      letterSpacing: 0,
    });
  const arrowX = INSTALLER_WINDOW.appIcon.x * k + iconSize + 36;
  const arrowEnd = INSTALLER_WINDOW.applications.x * k - iconSize - 36;
  const elements: Element[] = [
    decoration(createId(), { x: 160, y: 240, width: 1000, height: 340, opacity: 0.16 }, solid(input.accent), {
      shape: "ellipse",
      name: "Glow",
      blur: 100,
    }),
  ];
  if (input.logoAssetId) elements.push(logo(createId, input.logoAssetId, 616, 44, 88));
  elements.push(text("Name", input.name, input.logoAssetId ? 44 + 88 + 16 : 70, 44, 800));
  const arrow = decoration(createId(), { x: arrowX, y: row - 90 + 19, width: arrowEnd - arrowX, height: 90, opacity: 0.9 }, solid(input.accent), {
    shape: "arrow",
    name: "Arrow",
    strokeWidth: 9,
    bend: 0.35,
  });
  elements.push(arrow);
  elements.push(
    text("Instruction", `Drag ${input.name} to Applications`, (INSTALLER_WINDOW.appIcon.y + labelOffset + 14) * k + 40, 24, 500, 0.5),
  );
  const artboard = board(createId(), "Installer", 1320, 800, grad("#ffffff", "#f1f3f8", 90), elements);
  return starterDocument(input, "mac-installer", ["#ffffff", input.accent, input.textColor], [artboard], createId);
}

export function splashStarter(target: string, input: BrandInput, createId: IdMaker = randomId): DesignDocument {
  const { width: W, height: H } = targetOrFallback(target);
  const L = Math.round(0.3 * Math.min(W, H));
  const f = Math.round(0.075 * W);
  const elements: Element[] = [];
  if (input.logoAssetId) {
    elements.push(logo(createId, input.logoAssetId, Math.round((W - L) / 2), Math.round(0.42 * H - L / 2), L));
  }
  elements.push(
    textBlock(
      createId(),
      "Name",
      input.name,
      { x: Math.round(0.1 * W), y: Math.round(0.42 * H + L / 2 + 0.8 * f), width: Math.round(0.8 * W), height: Math.round(1.3 * f) },
      f,
      { color: input.textColor, align: "center", lineHeight: 1.1, letterSpacing: 0 },
    ),
  );
  const artboard = board(createId(), "Splash", W, H, solid(input.background), elements);
  return starterDocument(input, target, [input.background, input.textColor, "#3478f6"], [artboard], createId);
}

export function appleCreativeStarter(
  target: string,
  input: Head & { name: string; phoneScreenshotAssetId?: string | undefined },
  createId: IdMaker = randomId,
): DesignDocument {
  const { width: W, height: H } = targetOrFallback(target);
  const safe = safeArea(target, W, H) ?? { x: 0.2 * W, y: 0.2 * H, width: 0.6 * W, height: 0.6 * H };
  const title = (size: number, width: number, align: "left" | "center") =>
    textBlock(createId(), "Title", input.name, { x: Math.round(safe.x), y: Math.round(safe.y + safe.height / 2 - 0.55 * size), width, height: Math.round(1.1 * size) }, size, {
      align,
      lineHeight: 1.05,
      letterSpacing: 0,
    });
  const elements: Element[] = [];
  if (target === "apple-search") {
    const t = Math.round(0.82 * H);
    const w = Math.round(t / (1784 / 878));
    const x = Math.round(safe.x + safe.width - w);
    const phone = device("builtin:iphone-frame", createId(), { x, y: Math.round((H - t) / 2), width: w }, input.phoneScreenshotAssetId);
    const u = Math.round(0.17 * safe.height);
    elements.push(title(u, Math.round(x - safe.x - 0.6 * u), "left"), { ...phone, transform: { ...phone.transform, height: t } });
  } else {
    elements.push(title(Math.round(0.26 * safe.height), Math.round(safe.width), "center"));
  }
  const artboard = board(createId(), target === "apple-search" ? "Search Results" : "Headers", W, H, solid("#0f172a"), elements);
  return starterDocument(input, target, ["#0f172a", "#ffffff", "#ffffff"], [artboard], createId);
}

export const IMPORT_NEEDS_SCREENSHOT = "Importing a store design needs at least one screenshot";

export function importedStoreDesign(head: Head, target: string, screenshotIds: readonly string[], createId: IdMaker = randomId): DesignDocument {
  if (screenshotIds.length === 0) throw new Error(IMPORT_NEEDS_SCREENSHOT);
  const t = targetOrFallback(target);
  const shots = screenshotIds.slice(0, Math.min(10, t.maxScreenshots));
  const artboards = shots.map((assetId, n) =>
    board(`imported-${n}`, `Screenshot ${n + 1}`, t.width, t.height, solid("#ffffff"), [
      picture(`imported-${n}-screenshot`, "Store screenshot", assetId, { x: 0, y: 0, width: t.width, height: t.height }, "cover", 0),
    ]),
  );
  return starterDocument(head, t.id, ["#ffffff", "#0b1220", "#2f5194"], artboards, createId);
}

export interface NewDesignInput extends Head {
  projectName: string;
  target: string;
  screenshotAssetIds: readonly string[];
  templateId?: string;
  from?: "template" | "blank";
  logoAssetId?: string;
  splashStart?: { background: string; textColor: string; logoAssetId?: string };
  phoneScreenshotAssetId?: string;
  copyFrom?: DesignDocument;
}

export function newDesignForTarget(input: NewDesignInput, createId: IdMaker = randomId): { name: string; document: DesignDocument } {
  const { target, projectName } = input;
  const label = targetOrFallback(target).label;
  if (isSplashTarget(target)) {
    const start = input.splashStart;
    const document = splashStarter(
      target,
      {
        ...input,
        name: projectName,
        background: start?.background ?? "#ffffff",
        textColor: start?.textColor ?? "#0f172a",
        logoAssetId: start ? start.logoAssetId : input.logoAssetId,
      },
      createId,
    );
    return { name: `${projectName} · Splash`, document };
  }
  if (isAppleCreativeVideoTarget(target)) {
    const base =
      input.copyFrom ?? appleCreativeStarter(stillVideoPartner(target) ?? "apple-header", { ...input, name: projectName }, createId);
    const copy = structuredClone(base);
    const artboards = copy.artboards.map((a) => ({ ...a, id: createId(), revision: 0 }));
    return { name: `${projectName} · ${label}`, document: { ...copy, id: createId(), target, artboards } };
  }
  if (isAppleCreativeTarget(target)) {
    return { name: `${projectName} · ${label}`, document: appleCreativeStarter(target, { ...input, name: projectName }, createId) };
  }
  if (isFeatureGraphicTarget(target)) {
    const document = featureGraphicStarter(
      { ...input, name: projectName, background: "#f5f5f7", textColor: "#0f172a", logoAssetId: input.logoAssetId },
      createId,
    );
    return { name: `${projectName} · Feature graphic`, document };
  }
  if (isInstallerTarget(target)) {
    const document = installerStarter(
      { ...input, name: projectName, textColor: "#0f172a", accent: "#4f6bff", logoAssetId: input.logoAssetId },
      createId,
    );
    return { name: `${projectName} · Installer`, document };
  }
  const template = templateOrFirst(input.templateId);
  const document = createFromTemplate(
    template,
    { projectId: input.projectId, locale: input.locale, headlines: [], screenshotAssetIds: input.screenshotAssetIds, target },
    createId,
  );
  if (input.from === "blank") {
    const blank = newBlankArtboard({ ...document, artboards: [] }, createId());
    return { name: projectName, document: { ...document, artboards: [blank] } };
  }
  return { name: template.name, document };
}

/** Ids of assets shaped like the size (aspect within 6%); all ids when none has a size. */
export function screenshotsThatFit(
  assets: readonly { id: string; width?: number | undefined; height?: number | undefined }[],
  size: { width: number; height: number },
): string[] {
  const sized = assets.filter((a) => a.width && a.height);
  if (sized.length === 0) return assets.map((a) => a.id);
  const t = size.width / size.height;
  return sized.filter((a) => Math.abs(a.width! / a.height! - t) / t <= 0.06).map((a) => a.id);
}

export function phoneScreenshotOf(assets: Parameters<typeof screenshotsThatFit>[0]): string | undefined {
  return screenshotsThatFit(assets, { width: 1206, height: 2622 })[0];
}

/** Gives empty device frames screenshots in turn; changed artboards get a new revision. */
export function fillEmptyDeviceFrames(
  doc: DesignDocument,
  screenshotIds: readonly string[],
): { document: DesignDocument; changedArtboardIds: string[] } {
  const n = screenshotIds.length;
  if (n === 0) return { document: doc, changedArtboardIds: [] };
  const changed: string[] = [];
  const artboards = doc.artboards.map((a, r) => {
    let k = -1;
    let touched = false;
    const elements = a.elements.map((e) => {
      if (e.type !== "deviceFrame") return e;
      k += 1;
      if (e.screenshotAssetId) return e;
      touched = true;
      return { ...e, screenshotAssetId: screenshotIds[(r + k) % n]! };
    });
    if (!touched) return a;
    changed.push(a.id);
    return { ...a, elements, revision: a.revision + 1 };
  });
  return { document: { ...doc, artboards }, changedArtboardIds: changed };
}


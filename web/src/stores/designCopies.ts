// Starting a store's phone design from elsewhere: the store's own screenshots imported as an
// untouched design, or the other store's phone design converted into this store's frames.
import type { BackendClient } from "../backend/client";
import type { EditorAsset, TargetDesign } from "../backend/storeRecords";
import { randomId, convertDocument, importedStoreDesign } from "../creative/publicDocuments";
import type { Artboard, DesignDocument, Theme } from "../shared/design/schema";
import type { DesignTarget } from "../shared/design/targets";
import { thumbnailFields, uploadToStorage } from "../uploads/r2Uploads";
import { mapLimited, PULL_CONCURRENCY } from "./ascPull";
import { storageFunctions, type StoreBackend } from "../shared/stores/storeBackend";

const COPY_THEME: Theme = { colors: ["#ffffff", "#0b1220", "#2f5194"], headlineFont: "Inter", bodyFont: "Inter", cornerRadius: 40 };

/**
 * The mirrored store screenshots an import takes: those of the primary language, else of the
 * language with the most, in their order, at most the target's maximum.
 */
export function importableShots(assets: readonly EditorAsset[], origin: string, displayType: string, primary: string, max: number): EditorAsset[] {
  const shots = assets.filter((a) => a.origin === origin && a.displayType === displayType && a.url);
  const byLocale = new Map<string, EditorAsset[]>();
  for (const shot of shots) byLocale.set(String(shot.locale), [...(byLocale.get(String(shot.locale)) ?? []), shot]);
  const chosen = byLocale.get(primary) ?? [...byLocale.values()].sort((a, b) => b.length - a.length)[0] ?? [];
  return [...chosen].sort((a, b) => Number(a.order ?? 0) - Number(b.order ?? 0)).slice(0, max);
}

/** Copies the shots into the project's assets and makes them the target's only design; answers how many. */
export async function importStoreShots(args: {
  client: BackendClient;
  sb: StoreBackend;
  projectId: string;
  primary: string;
  target: DesignTarget;
  shots: readonly EditorAsset[];
  designName: string;
}): Promise<number> {
  const { sb, projectId, target } = args;
  const storage = storageFunctions(args.client);
  const ids = await mapLimited(args.shots, PULL_CONCURRENCY, async (shot) => {
    let body: Blob;
    try {
      const response = await fetch(shot.url!);
      if (!response.ok) throw new Error(String(response.status));
      body = await response.blob();
    } catch (e) {
      throw new Error("Could not read a store screenshot.", { cause: e });
    }
    const fileName = shot.fileName ?? "screenshot.png";
    const stored = await uploadToStorage(storage, { projectId, fileName, mimeType: body.type || "image/png", body, thumbnail: true });
    return sb.registerAsset({
      projectId,
      kind: "screenshot",
      locale: shot.locale,
      displayType: target.slot,
      order: shot.order ?? 0,
      width: shot.width ?? target.width,
      height: shot.height ?? target.height,
      objectKey: stored.objectKey,
      fileName: stored.fileName,
      mimeType: stored.mimeType,
      size: stored.size,
      checksum: stored.checksum,
      ...thumbnailFields(stored),
    });
  });
  await sb.removeDesignTarget(projectId, target.id);
  const document = importedStoreDesign({ projectId, locale: args.primary }, target.id, ids);
  await sb.createDesign({ projectId, name: args.designName, document });
  return ids.length;
}

/** Converts a design of one target into another target's frames as a new design; answers its screen count. */
export async function copyDesignInto(args: { sb: StoreBackend; projectId: string; design: TargetDesign; from: DesignTarget; to: DesignTarget }): Promise<number> {
  const { design, from, to, projectId } = args;
  const source: DesignDocument = {
    schemaVersion: 1,
    id: design.documentId ?? design._id,
    projectId,
    locale: design.locale,
    target: from.id,
    theme: (design.theme as Theme | undefined) ?? COPY_THEME,
    shelf: { elements: [], revision: 0 },
    artboards: design.artboards.map((a) => a.document as unknown as Artboard),
  };
  const { document } = convertDocument(source, from, { to, createId: randomId });
  await args.sb.createDesign({ projectId, name: to.label, document });
  return document.artboards.length;
}

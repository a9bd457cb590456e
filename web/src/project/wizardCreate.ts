import type { Args } from "../backend/client";
import type { DesignDocument } from "../shared/design/schema";
import { importedStoreDesign, TEMPLATES, createFromTemplate } from "../creative/publicDocuments";
import { targetOrFallback } from "../shared/design/targets";
import { failureCode } from "../errors/failure";
import type { CommandOperations } from "../native/operations";
import type { CreateAscVersionInput } from "../native/types";
import type { UiProject } from "../store/uiStore";
import { thumbnailFields, type StoredObject } from "../uploads/r2Uploads";
import type { ProjectBrief } from "./brief";
import { briefForCreation, mainTarget, type ImportSet, type StoreShot } from "./wizardModel";

export const WORKSPACE_LOADING = "Your cloud workspace is still loading. Please try again.";

export interface CreationInput {
  native: boolean;
  workspaceId: string | null;
  name: string;
  summary: string;
  primaryLocale: string;
  targets: string[];
  aiBrief: ProjectBrief | null;
  folder: { name: string; path: string } | null;
  asc: {
    credentialId: string;
    appId: string;
    appName: string;
    bundleId: string;
    versionId?: string;
    versionString?: string;
    createVersion: boolean;
    newVersion: string;
    copyright: string;
  } | null;
  play: { credentialId: string; packageName: string } | null;
  /** The screenshots to import per target, when the import is ready. */
  imports: Record<string, ImportSet> | null;
  framesOn: boolean;
}

export interface CreationDeps {
  mutation(name: string, args: Args): Promise<unknown>;
  commands: Pick<CommandOperations, "createAscVersion" | "bindAscProject" | "downloadAscScreenshot" | "downloadPlayImage" | "testPlayConnection" | "bindPlayProject">;
  upload(projectId: string, fileName: string, png: Blob): Promise<StoredObject>;
  now(): number;
  randomId(): string;
}

interface CreatedDesign {
  designId: string;
  artboards: { documentId: string; artboardId: string; revision: number }[];
}

function pngOf(base64: string): Blob {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  return new Blob([bytes], { type: "image/png" });
}

/**
 * Creates the project in the backend, links what was chosen, imports screenshots and makes the
 * first designs. A failure after the project exists undoes it and passes the failure on.
 */
export async function createProject(input: CreationInput, deps: CreationDeps): Promise<UiProject> {
  const description = input.summary.trim().slice(0, 4000);
  const brief = briefForCreation(input.aiBrief, description);
  const name = input.name.trim();
  if (input.native && !input.workspaceId) throw new Error(WORKSPACE_LOADING);

  const record: UiProject = {
    id: "",
    name,
    description,
    updatedAt: deps.now(),
    status: "draft",
    locales: [input.primaryLocale],
    primaryLocale: input.primaryLocale,
    targets: input.targets,
    document: null,
    documentHydrated: false,
    ...(brief ? { brief } : {}),
    ...(input.folder ? { folderName: input.folder.name, folderPath: input.folder.path } : {}),
  };
  if (!input.workspaceId) return { ...record, id: deps.randomId() };

  const projectId = (await deps.mutation("projects:create", {
    workspaceId: input.workspaceId,
    name,
    description,
    primaryLocale: input.primaryLocale,
    targets: input.targets,
    ...(brief ? { brief } : {}),
  })) as string;
  try {
    return await finishCreation(projectId, input, deps, { ...record, id: projectId });
  } catch (error) {
    try {
      await deps.mutation("projects:abortCreate", { projectId });
    } catch (abortError) {
      if (failureCode(abortError) === "ABORT_CREATE_NOT_ALLOWED") {
        await deps.mutation("projects:remove", { projectId }).catch(() => undefined);
      }
    }
    throw error;
  }
}

async function finishCreation(projectId: string, input: CreationInput, deps: CreationDeps, record: UiProject): Promise<UiProject> {
  let project = record;
  if (input.asc) {
    const a = input.asc;
    let version = { id: a.versionId ?? "", versionString: a.versionString ?? "" };
    if (a.createVersion) {
      const made = await deps.commands.createAscVersion({ credentialId: a.credentialId, appId: a.appId, versionString: a.newVersion.trim(), copyright: a.copyright.trim() } as CreateAscVersionInput);
      version = { id: made.id, versionString: made.versionString };
    }
    await deps.commands.bindAscProject({ projectId, credentialId: a.credentialId });
    await deps.mutation("projects:bindAsc", {
      projectId,
      appId: a.appId,
      appName: a.appName,
      bundleId: a.bundleId,
      platform: "IOS",
      versionId: version.id,
      versionString: version.versionString,
    });
    project = { ...project, ascAppId: a.appId, ascAppName: a.appName, ascBundleId: a.bundleId, ascPlatform: "IOS", ascVersionId: version.id, ascVersionString: version.versionString };
  }

  const download = async (shot: StoreShot): Promise<string | null> => {
    if (shot.store === "apple") return input.asc ? ((await deps.commands.downloadAscScreenshot({ credentialId: input.asc.credentialId, url: shot.url })) ?? null) : null;
    return input.play ? ((await deps.commands.downloadPlayImage({ credentialId: input.play.credentialId, url: shot.url })) ?? null) : null;
  };
  const uploadShots = async (targetId: string, set: ImportSet): Promise<string[]> => {
    const target = targetOrFallback(targetId);
    const ids: string[] = [];
    for (const shot of set.shots.slice(0, target.maxScreenshots)) {
      const data = await download(shot);
      if (!data) continue;
      const stored = await deps.upload(projectId, shot.fileName, pngOf(data));
      const assetId = (await deps.mutation("assets:register", {
        projectId,
        objectKey: stored.objectKey,
        kind: "screenshot",
        locale: set.locale,
        displayType: target.slot,
        mimeType: stored.mimeType,
        size: stored.size,
        fileName: stored.fileName,
        order: shot.order,
        width: shot.width,
        height: shot.height,
        ...thumbnailFields(stored),
      })) as string;
      ids.push(assetId);
    }
    return ids;
  };
  const template = TEMPLATES[0]!;
  const designFor = (targetId: string, shots: string[], locale: string, main: boolean): { name: string; document: DesignDocument } => {
    const label = targetOrFallback(targetId).label;
    if (input.imports && shots.length > 0 && !input.framesOn) {
      return { name: `Current ${label} screenshots`, document: importedStoreDesign({ projectId, locale }, targetId, shots) };
    }
    const document = createFromTemplate(template, {
      projectId,
      locale: input.primaryLocale,
      headlines: [],
      screenshotAssetIds: shots,
      target: targetId,
      ...(shots.length > 0 ? { artboardCount: shots.length } : {}),
    });
    return { name: main ? template.name : `${template.name} - ${label}`, document };
  };
  const store = async (design: { name: string; document: DesignDocument }) =>
    (await deps.mutation("designs:create", { projectId, name: design.name, document: design.document })) as CreatedDesign;

  const main = mainTarget(input.targets);
  const mainSet = input.imports?.[main];
  const mainShots = mainSet ? await uploadShots(main, mainSet) : [];
  const mainDesign = designFor(main, mainShots, mainSet?.locale ?? input.primaryLocale, true);
  const created = await store(mainDesign);

  if (input.imports) {
    for (const targetId of input.targets) {
      const set = input.imports[targetId];
      if (targetId === main || !set) continue;
      const shots = await uploadShots(targetId, set);
      if (shots.length === 0) continue;
      await store(designFor(targetId, shots, set.locale, false));
    }
  }

  if (input.play) {
    const app = await deps.commands.testPlayConnection({ credentialId: input.play.credentialId, packageName: input.play.packageName.trim() });
    await deps.commands.bindPlayProject({ projectId, credentialId: input.play.credentialId });
    await deps.mutation("projects:bindPlay", { projectId, packageName: app.packageName, appName: app.name });
    project = { ...project, playPackageName: app.packageName, playAppName: app.name };
  }
  if (input.folder) await deps.mutation("projects:setLocalFolder", { projectId, folderPath: input.folder.path });

  return {
    ...project,
    updatedAt: deps.now(),
    document: mainDesign.document,
    documentHydrated: true,
    cloudDesignId: created.designId,
    cloudArtboards: Object.fromEntries(created.artboards.map((a) => [a.documentId, { artboardId: a.artboardId, revision: a.revision }])),
  };
}

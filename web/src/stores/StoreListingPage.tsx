// The Stores section of a project: the store choice and, for the App Store, its sections. Main
// Page is the listing editor, kept mounted while another section shows.
import { lazy, Suspense } from "react";
import { Field } from "../kit/inputs";
import { Select } from "../kit/Select";
import { selectActiveProject, useUiStore, type StoreId, type UiProject } from "../store/uiStore";
import { AscListingEditor } from "./AscListingEditor";
import { ListingSkeleton } from "./ListingLayout";
import "./stores.css";

export type AppleSection = "main" | "artwork" | "custom" | "tests" | "library";

const APPLE_SECTIONS: readonly { value: AppleSection; label: string }[] = [
  { value: "main", label: "Main Page" },
  { value: "artwork", label: "Header and Search Results" },
  { value: "custom", label: "Custom Pages" },
  { value: "tests", label: "A/B Tests" },
  { value: "library", label: "Asset Library" },
];

/** The asset-library panel's tab for an App Store section other than Main Page. */
export const libraryTab = (section: Exclude<AppleSection, "main">) => (section === "artwork" ? "main" : section);


/** The App Store asset-library panel of the creatives views. */
const AscAssetLibraryPanel = lazy(() =>
  import("../creatives/public").then((m) => ({ default: m.AscAssetLibraryPanel })),
);
/** The Google Play listing editor. */
const PlayListingEditor = lazy(() => import("./googlePlay/PlayListingEditor").then((m) => ({ default: m.PlayListingEditor })));

/** The store shown without a remembered choice: Google Play for a Play-only project. */
export function defaultStore(project: Pick<UiProject, "playPackageName" | "ascAppId">): StoreId {
  return project.playPackageName && !project.ascAppId ? "google_play" : "apple";
}

function isAppleSection(value: string | undefined): value is AppleSection {
  return APPLE_SECTIONS.some((s) => s.value === value);
}

export default function StoreListingPage() {
  const project = useUiStore(selectActiveProject);
  const remembered = useUiStore((s) => (project ? s.projectStoreTabs[project.id] : undefined));
  const rememberedSection = useUiStore((s) => (project ? s.projectAppleSections[project.id] : undefined));
  const setStore = useUiStore((s) => s.setProjectStoreTab);
  const setSection = useUiStore((s) => s.setProjectAppleSection);

  if (!project) {
    return (
      <div className="st-page">
        <h1 className="u-sr-only">Stores</h1>
        <p className="st-empty">Open a project first.</p>
      </div>
    );
  }
  const store = remembered ?? defaultStore(project);
  const section: AppleSection = isAppleSection(rememberedSection) ? rememberedSection : "main";

  return (
    <div className="st-page">
      <h1 className="u-sr-only">Stores</h1>
      <div className="st-page-toolbar">
        <Field label="Store">
          <Select value={store} onChange={(e) => setStore(project.id, e.target.value as StoreId)}>
            <option value="apple">App Store</option>
            <option value="google_play">Google Play</option>
          </Select>
        </Field>
        {store === "apple" && (
          <Field label="Store section">
            <Select value={section} onChange={(e) => setSection(project.id, e.target.value)}>
              {APPLE_SECTIONS.map((s) => (
                <option key={s.value} value={s.value}>
                  {s.label}
                </option>
              ))}
            </Select>
          </Field>
        )}
      </div>
      <div className="st-page-body" hidden={store !== "apple" || section !== "main"}>
        <AscListingEditor key={project.id} project={project} />
      </div>
      {store === "apple" && section !== "main" && (
        <Suspense fallback={<ListingSkeleton />}>
          <AscAssetLibraryPanel tab={libraryTab(section)} />
        </Suspense>
      )}
      {store === "google_play" && (
        <Suspense fallback={<ListingSkeleton />}>
          <PlayListingEditor project={project} />
        </Suspense>
      )}
    </div>
  );
}

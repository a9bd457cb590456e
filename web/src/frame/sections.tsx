import { lazy, type ComponentType, type LazyExoticComponent, type ReactNode } from "react";
import { MegaphoneIcon } from "../kit/icons";
import { AppWindowIcon, BagIcon, BoxIcon, DocumentIcon, ImageIcon, PackageIcon, SlidersIcon, SparklesIcon } from "../shared/ui/icons";

export type SectionId = "general" | "stores" | "release" | "screenshots" | "3d-studio" | "app-icon" | "splash" | "marketing" | "pages";

export interface SectionEntry {
  id: SectionId;
  label: string;
  icon: ReactNode;
  hiddenForDesktop: boolean;
}

export const SECTIONS: SectionEntry[] = [
  { id: "general", label: "General", icon: <SlidersIcon />, hiddenForDesktop: false },
  { id: "stores", label: "Stores", icon: <BagIcon />, hiddenForDesktop: true },
  { id: "release", label: "Builds", icon: <PackageIcon />, hiddenForDesktop: true },
  { id: "screenshots", label: "Store Media", icon: <ImageIcon />, hiddenForDesktop: false },
  { id: "3d-studio", label: "3D Studio", icon: <BoxIcon />, hiddenForDesktop: false },
  { id: "app-icon", label: "Logo", icon: <AppWindowIcon />, hiddenForDesktop: false },
  { id: "splash", label: "Splash", icon: <SparklesIcon />, hiddenForDesktop: true },
  { id: "marketing", label: "Marketing", icon: <MegaphoneIcon />, hiddenForDesktop: false },
  { id: "pages", label: "Pages", icon: <DocumentIcon />, hiddenForDesktop: false },
];

export function visibleSections(desktopOnly: boolean): SectionEntry[] {
  return desktopOnly ? SECTIONS.filter((s) => !s.hiddenForDesktop) : SECTIONS;
}

/** The remembered section when it is visible, else the project kind's default. */
export function currentSection(remembered: string | undefined, desktopOnly: boolean): SectionId {
  const visible = visibleSections(desktopOnly);
  const found = visible.find((s) => s.id === remembered);
  return found ? found.id : desktopOnly ? "screenshots" : "stores";
}

type Page = LazyExoticComponent<ComponentType>;

/**
 * The page of each section, loaded on first use.
 */
export const SECTION_PAGES: Record<SectionId, Page> = {
  general: lazy(() => import("../project/GeneralSection")),
  stores: lazy(() => import("../stores/StoreListingPage")),
  release: lazy(() => import("../release/ReleasePage")),
  screenshots: lazy(() => import("../creative/designer/ScreenshotsSection")),
  "3d-studio": lazy(() => import("../studio3d/ThreeStudioPage")),
  "app-icon": lazy(() => import("../project/IconGeneratorPage")),
  // Custom mode shows the designer, which registers its splash variant when loaded.
  splash: lazy(() => import("../creative/designer/SplashDesigner").then(() => import("../project/SplashEditorPage"))),
  marketing: lazy(() => import("../marketing/MarketingPage")),
  pages: lazy(() => import("../pages/PagesPage")),
};

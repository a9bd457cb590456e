import type { ComponentType, ReactNode } from "react";

/** What the splash section hands the designer workspace in custom mode. */
export interface SplashDesignerProps {
  projectId: string;
  /** Shown at the start of the workspace's toolbar: the splash type switch. */
  toolbarStart: ReactNode;
  /** Shown at the end of the toolbar: the setup label, "Install" and "More". */
  toolbarEnd: ReactNode;
  /** Start values of a new custom splash design. */
  start: { background: string; textColor: string; logoAssetId?: string };
}

let designer: ComponentType<SplashDesignerProps> | null = null;

/** The designer workspace registers its splash variant here when it is part of the build. */
export function provideSplashDesigner(component: ComponentType<SplashDesignerProps> | null): void {
  designer = component;
}

export function splashDesigner(): ComponentType<SplashDesignerProps> | null {
  return designer;
}

export interface FolderCandidate {
  path: string;
  displayPath: string;
  size: number;
  selected: boolean;
  category: string;
}

export interface FolderScanResult {
  rootName: string;
  rootPath: string;
  candidates: FolderCandidate[];
}

export interface ApprovedFile {
  path: string;
  content: string;
  part?: number;
}

export interface SplashScan {
  appJson: unknown[];
  appConfig: unknown[];
  pubspec: unknown[];
  splashYaml: unknown[];
  storyboards: unknown[];
  assetCatalogs: unknown[];
}

export type Manifest = Record<string, unknown>;
export type InstallerConfig = Record<string, unknown>;

export interface SplashWriteFile {
  path: string;
  [key: string]: unknown;
}

export interface ProjectFile {
  content: string | null;
  exists: boolean;
}

export type AppLinkFile = Record<string, unknown>;
export type AppLinkWrite = Record<string, unknown>;

export interface ImportedPolicyFile {
  fileName: string;
  content: string;
}

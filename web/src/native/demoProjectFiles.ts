// The demonstration's project folder and files: a sample scan, and the files written kept in memory.
import type { DemoCommands } from "./demoContext";
import { sampleFolderScan, samplePolicyFile } from "./demoSamples";

export function demoProjectFileCommands() {
  const projectFiles = new Map<string, string>();
  return {
    chooseProjectFolder: async () => sampleFolderScan,
    readApprovedFiles: async (paths) =>
      paths.map((path) => ({ path, content: `Approved preview content for ${path}` })),
    pickProjectFolder: async () => "/demo/sample-ios-app",
    pickProjectFile: async () => "docs/privacy.md",
    findProjectIcon: async () => null,
    applicationsFolderIcon: async () => null,
    findSplashLogo: async () => null,
    scanSplashSetup: async () => ({
      appJson: [],
      appConfig: [],
      pubspec: [],
      splashYaml: [],
      storyboards: [],
      assetCatalogs: [],
    }),
    readAppManifests: async () => [],
    readInstallerConfigs: async () => [],
    writeSplashFiles: async () => null,
    runFlutterSplash: async () => "",
    readProjectFile: async ({ path }) => {
      const content = projectFiles.get(path);
      return content === undefined ? { content: null, exists: false } : { content, exists: true };
    },
    writeProjectFile: async ({ path, content }) => {
      projectFiles.set(path, content);
      return null;
    },
    scanAppLinkFiles: async () => [],
    writeAppLinkFiles: async () => null,
    importPolicyFile: async () => samplePolicyFile,
  } satisfies DemoCommands;
}

export declare const LAYERS: { name: string; folders: string[]; sections?: boolean }[];
export declare function moduleReferences(file: string, text: string): ({ specifier: string } | { patterns: string[]; base?: string })[];
export declare function folderImports(src: string): { from: string; to: string; file: string; target: string; isPublic: boolean }[];
export declare function checkLayers(src: string): string[];

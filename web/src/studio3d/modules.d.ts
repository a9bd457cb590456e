// Types of the untyped packages the studio build and its tests use.
declare module "opentype.js" {
  interface PathCommand {
    type: "M" | "L" | "Q" | "C" | "Z";
    x: number;
    y: number;
    x1: number;
    y1: number;
    x2: number;
    y2: number;
  }
  interface Glyph {
    advanceWidth?: number;
    path: { commands: PathCommand[] };
    getBoundingBox(): { x1: number; y1: number; x2: number; y2: number };
  }
  interface Font {
    unitsPerEm: number;
    ascender: number;
    descender: number;
    glyphs: { get(index: number): Glyph | undefined };
    tables: { cmap: { glyphIndexMap: Record<number, number> }; head: unknown; post: unknown; [name: string]: unknown };
    getEnglishName(name: string): string;
  }
  const opentype: { parse(buffer: ArrayBuffer): Font };
  export default opentype;
}

// The gltf-validator entry the model test uses.
declare module "gltf-validator" {
  interface Report {
    issues: { messages: { code: string; message: string; severity: number; pointer?: string }[] };
    info: { extensionsUsed?: string[] };
  }
  const validator: { validateBytes(bytes: Uint8Array): Promise<Report> };
  export default validator;
}

// The members of troika-three-text's SDF text the viewport sets (its own types are not
// reachable through the package's entry).
declare module "troika-three-text" {
  import type { Material, Mesh } from "three";
  export class Text extends Mesh {
    text: string;
    font: string;
    fontSize: number;
    fontWeight: number | string;
    fontStyle: string;
    lineHeight: number;
    letterSpacing: number;
    textAlign: string;
    anchorX: number | string;
    anchorY: number | string;
    maxWidth: number;
    material: Material;
    sync(callback?: () => void): void;
    dispose(): void;
  }
  export function configureTextBuilder(config: { useWorker?: boolean; unicodeFontsURL?: string }): void;
}

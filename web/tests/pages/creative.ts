// Exposes the creative drawing modules to the browser tests, which call them
// through page.evaluate.
import { readMediaProperties } from "../../src/creative/mediaImport";
import { ShaderHost } from "../../src/creative/shaderHost";

const creative = { ShaderHost, readMediaProperties };

declare global {
  interface Window {
    creative: typeof creative;
  }
}

window.creative = creative;

import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Element, ElementOf } from "../../../shared/design/schema";
import { SHADER_RECIPES } from "../../shaderRecipes";
import { ShaderSection } from "./LayerKindSections";

// Compiling needs WebGL: here code with "oops" in it fails to compile.
vi.mock("../../shaderHost", () => ({ shaderHost: () => ({ check: (code: string) => (code.includes("oops") ? "ERROR: 0:1: 'oops' : syntax error" : undefined) }) }));

afterEach(cleanup);

const layer: ElementOf<"shader"> = {
  id: "s1",
  name: "Shader",
  type: "shader",
  transform: { x: 0, y: 0, width: 100, height: 100, rotation: 0, opacity: 1 },
  locked: false,
  hidden: false,
  code: "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }",
  uniforms: { uAmount: 0.5 },
};

function mount() {
  const changes: Element[] = [];
  render(<ShaderSection element={layer} locale="en-US" primaryLocale="en-US" languageName={(c) => c} onChange={(next) => changes.push(next)} onEnd={() => {}} />);
  return changes;
}

describe("the shader section", () => {
  it("never commits code that does not compile, and commits good code when the field is left", () => {
    const changes = mount();
    const code = screen.getByRole("textbox", { name: "Shader code" });
    fireEvent.change(code, { target: { value: `${layer.code} oops` } });
    expect(screen.getByRole("alert").textContent).toContain("syntax error");
    fireEvent.blur(code);
    expect(changes).toEqual([]);
    fireEvent.change(code, { target: { value: `${layer.code}\n// softer` } });
    screen.getByText("Applies when you leave the code.");
    fireEvent.blur(code);
    expect(changes.map((c) => (c as ElementOf<"shader">).code)).toEqual([`${layer.code}\n// softer`]);
  });

  it("replaces the code and the settings with a recipe's", () => {
    const changes = mount();
    fireEvent.click(screen.getByRole("combobox", { name: "Start from…" }));
    fireEvent.click(screen.getByRole("option", { name: "Fog" }));
    expect(changes[0]).toMatchObject({ code: SHADER_RECIPES.fog.code, uniforms: SHADER_RECIPES.fog.uniforms });
    expect((changes[0] as ElementOf<"shader">).uniforms).not.toHaveProperty("uAmount");
  });
});

import { fireEvent, render, screen } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { templateScene, type SceneDocument } from "./sceneDocument";
import { Studio3dInspector } from "./Studio3dInspector";

it("a part override writes only the changed value, and Reset removes the whole map", () => {
  let scene = templateScene("studio-iphone");
  const model = scene.objects[0]!;
  const onChange = vi.fn((next: SceneDocument) => {
    scene = next;
  });
  const show = () => (
    <Studio3dInspector scene={scene} selection={{ object: model.id }} assets={[]} onChange={onChange} onSelect={() => {}} onUploadScreenshot={() => {}} />
  );
  const { rerender } = render(show());
  fireEvent.change(screen.getByRole("slider", { name: "Roughness" }), { target: { value: "0.8" } });
  expect(scene.objects[0]).toMatchObject({ materialOverrides: { frame: { roughness: 0.8 } } });
  expect(Object.keys((scene.objects[0] as { materialOverrides: Record<string, object> }).materialOverrides.frame!)).toEqual(["roughness"]);
  rerender(show());
  fireEvent.click(screen.getByRole("button", { name: "Reset" }));
  expect(scene.objects[0]).not.toHaveProperty("materialOverrides");
});

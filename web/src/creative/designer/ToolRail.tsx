// The element tools of the designer's tool rail: Select, Text, Shape, Device, Assets and the Layers toggle.
import { Button, MenuButton, type MenuAction } from "../../kit";
import { PARTICLE_RECIPES } from "../particleRecipes";
import { SHADER_RECIPES } from "../shaderRecipes";
import { withStableCallbacks } from "./stableCallbacks";
import { recipeName, SHAPE_KINDS, SHAPE_LABELS, type ParticleRecipeKey, type ShaderRecipeKey, type ShapeKind } from "./elementTools";
import "./designerColumns.css";

export interface ToolRailProps {
  hasDevice: boolean;
  layersOpen: boolean;
  assetsOpen: boolean;
  onText: () => void;
  onShape: (kind: ShapeKind) => void;
  onDevice: () => void;
  onAssets: () => void;
  onMotion: (recipe: { particles: ParticleRecipeKey } | { shader: ShaderRecipeKey }) => void;
  onVideo: () => void;
  onLayers: () => void;
}

function ToolRailView({ hasDevice, layersOpen, assetsOpen, onText, onShape, onDevice, onAssets, onMotion, onVideo, onLayers }: ToolRailProps) {
  const shapes: MenuAction[] = SHAPE_KINDS.map((kind) => ({ label: SHAPE_LABELS[kind], run: () => onShape(kind) }));
  const motion: MenuAction[] = [
    ...(Object.keys(PARTICLE_RECIPES) as ParticleRecipeKey[]).map((key) => ({ label: recipeName(key), run: () => onMotion({ particles: key }) })),
    ...(Object.keys(SHADER_RECIPES) as ShaderRecipeKey[]).map((key, i) => ({ label: `${recipeName(key)} shader`, separated: i === 0, run: () => onMotion({ shader: key }) })),
    { label: "Video", separated: true, run: onVideo },
  ];
  return (
    <>
      <Button variant="secondary" size="sm" aria-pressed={true}>
        Select
      </Button>
      <Button variant="secondary" size="sm" onClick={onText}>
        Text
      </Button>
      <MenuButton variant="secondary" size="sm" side="right" menuLabel="Shapes" actions={shapes}>
        Shape
      </MenuButton>
      {hasDevice && (
        <Button variant="secondary" size="sm" onClick={onDevice}>
          Device
        </Button>
      )}
      <MenuButton variant="secondary" size="sm" side="right" menuLabel="Motion" actions={motion}>
        Motion
      </MenuButton>
      <Button variant="secondary" size="sm" aria-pressed={assetsOpen} onClick={onAssets}>
        Assets
      </Button>
      <hr style={{ width: "100%", border: 0, borderTop: "1px solid #e2e8f0" }} />
      <Button variant="secondary" size="sm" aria-pressed={layersOpen} onClick={onLayers}>
        Layers
      </Button>
    </>
  );
}

export const ToolRail = withStableCallbacks(ToolRailView, ["onText", "onShape", "onDevice", "onAssets", "onMotion", "onVideo", "onLayers"]);

// The element tools of the designer's tool rail: Select, Text, Shape, Device, Assets and the Layers toggle.
import { useState } from "react";
import { Button } from "../../kit";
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
  const [shapes, setShapes] = useState(false);
  const [motion, setMotion] = useState(false);
  const menu = { position: "absolute", left: "100%", top: 0, zIndex: 20, display: "grid", background: "white", border: "1px solid #cbd5e1", borderRadius: 8, padding: 4, whiteSpace: "nowrap" } as const;
  return (
    <>
      <Button variant="secondary" size="sm" aria-pressed={true}>
        Select
      </Button>
      <Button variant="secondary" size="sm" onClick={onText}>
        Text
      </Button>
      <div style={{ position: "relative" }}>
        <Button variant="secondary" size="sm" aria-haspopup="menu" aria-expanded={shapes} onClick={() => setShapes((s) => !s)}>
          Shape
        </Button>
        {shapes && (
          <div role="menu" aria-label="Shapes" style={menu}>
            {SHAPE_KINDS.map((kind) => (
              <button
                key={kind}
                type="button"
                role="menuitem"
                onClick={() => {
                  setShapes(false);
                  onShape(kind);
                }}
              >
                {SHAPE_LABELS[kind]}
              </button>
            ))}
          </div>
        )}
      </div>
      {hasDevice && (
        <Button variant="secondary" size="sm" onClick={onDevice}>
          Device
        </Button>
      )}
      <div style={{ position: "relative" }}>
        <Button variant="secondary" size="sm" aria-haspopup="menu" aria-expanded={motion} onClick={() => setMotion((m) => !m)}>
          Motion
        </Button>
        {motion && (
          <div role="menu" aria-label="Motion" style={menu}>
            {(Object.keys(PARTICLE_RECIPES) as ParticleRecipeKey[]).map((key) => (
              <button key={key} type="button" role="menuitem" onClick={() => (setMotion(false), onMotion({ particles: key }))}>
                {recipeName(key)}
              </button>
            ))}
            <hr style={{ width: "100%", margin: "2px 0" }} />
            {(Object.keys(SHADER_RECIPES) as ShaderRecipeKey[]).map((key) => (
              <button key={key} type="button" role="menuitem" onClick={() => (setMotion(false), onMotion({ shader: key }))}>
                {`${recipeName(key)} shader`}
              </button>
            ))}
            <hr style={{ width: "100%", margin: "2px 0" }} />
            <button type="button" role="menuitem" onClick={() => (setMotion(false), onVideo())}>
              Video
            </button>
          </div>
        )}
      </div>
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

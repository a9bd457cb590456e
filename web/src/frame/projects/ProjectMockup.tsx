import type { CSSProperties } from "react";
import { ImageIcon } from "../../shared/ui/icons";
import type { MockupFrame } from "../../shared/design/targetGroups";

/** Where a frame sits in a square tile, by its height-over-width ratio. */
export function mockupPlacement(frame: Pick<MockupFrame, "width" | "height">): { width?: string; height?: string; top: string; landscape: boolean } {
  const ratio = frame.height / frame.width;
  if (ratio < 1) return { width: "94%", top: "20%", landscape: true };
  if (ratio < 1.6) return { width: "70%", top: "12%", landscape: false };
  return { height: "150%", top: "12%", landscape: false };
}

export function ProjectMockup({ frame, thumbnailUrl, iconUrl }: { frame: MockupFrame; thumbnailUrl?: string; iconUrl?: string }) {
  const place = mockupPlacement(frame);
  const ratio = frame.height / frame.width;
  const box: CSSProperties = {
    position: "absolute",
    left: "50%",
    transform: "translateX(-50%)",
    top: place.top,
    width: place.width,
    height: place.height,
    aspectRatio: `${frame.width} / ${frame.height}`,
  };
  const s = frame.screen;
  const screen: CSSProperties = {
    position: "absolute",
    left: `${s.x * 100}%`,
    top: `${s.y * 100}%`,
    width: `${s.width * 100}%`,
    height: `${s.height * 100}%`,
    borderRadius: `${(frame.radius / s.width) * 100}% / ${((frame.radius / s.height) * 100) / ratio}%`,
  };
  return (
    <div className="fr-mockup gpu-stable" style={box} data-landscape={place.landscape}>
      <div className="fr-mockup-screen" style={screen}>
        {thumbnailUrl ? (
          <img src={thumbnailUrl} alt="" className="fr-mockup-thumb" draggable={false} />
        ) : (
          <div className={place.landscape ? "fr-mockup-placeholder fr-landscape" : "fr-mockup-placeholder"}>
            {iconUrl ? <img src={iconUrl} alt="" className="fr-mockup-icon" /> : <span className="fr-mockup-icon fr-mockup-icon-empty"><ImageIcon /></span>}
            <span className="fr-mockup-bar fr-bar-1" />
            <span className="fr-mockup-bar fr-bar-2" />
          </div>
        )}
      </div>
      <div className="fr-mockup-frame" />
    </div>
  );
}

// The native splash previewed on the chosen devices: the logo (dragged into place on a phone) and the
// brand at the bottom, in light or dark.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import {
  LOGO_RADIUS,
  PREVIEW_DEVICES,
  capabilities,
  dragOffsets,
  previewScale,
  type PreviewDeviceId,
  type SplashSettings,
  type SplashSetup,
} from "./splashModel";

export function SplashPreview({
  settings,
  setup,
  shown,
  dark,
  logoUrl,
  brandUrl,
  onDrag,
  onDropFile,
  emptyOverlay,
}: {
  settings: SplashSettings;
  setup: SplashSetup;
  shown: PreviewDeviceId[];
  dark: boolean;
  logoUrl?: string;
  brandUrl?: string;
  onDrag: (x: number, y: number) => void;
  onDropFile: (file: File) => void;
  emptyOverlay: React.ReactNode;
}) {
  const area = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ width: 900, height: 600 });
  useEffect(() => {
    const el = area.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => entry && setSize({ width: entry.contentRect.width, height: entry.contentRect.height }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const caps = capabilities(setup);
  const devices = PREVIEW_DEVICES.filter((d) => shown.includes(d.id));
  const scale = previewScale(size.width, size.height, devices);
  const background = dark ? settings.darkBackground : settings.background;

  const startDrag = (e: ReactPointerEvent, side: number) => {
    if (e.button !== 0) return;
    const start = { x: settings.logoX ?? 0, y: settings.logoY ?? 0 };
    const [x0, y0] = [e.clientX, e.clientY];
    const move = (m: PointerEvent) => {
      const next = dragOffsets(start, m.clientX - x0, m.clientY - y0, side);
      onDrag(next.x, next.y);
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  return (
    <div
      className="pj-splash-preview"
      data-testid="splash-preview"
      onDragOver={(e) => e.preventDefault()}
      onDrop={(e) => {
        e.preventDefault();
        const file = e.dataTransfer.files[0];
        if (file && file.type.startsWith("image/")) onDropFile(file);
      }}
    >
      {/* Above the devices, not over them: the frames stay in full view while there is no logo. */}
      {emptyOverlay}
      <div ref={area} className="pj-splash-stage">
        {devices.map((d) => {
          const logoSide = (d.id === "ipad" && caps.ipadSize ? settings.tabletLogoSize : settings.logoSize) * scale;
          const radius = settings.rounded ? logoSide * LOGO_RADIUS : 0;
          const dx = ((settings.logoX ?? 0) / 100) * logoSide;
          const dy = ((settings.logoY ?? 0) / 100) * logoSide;
          const android = d.platform === "android";
          const circle = (settings.iconBackground ? 160 : 192) * scale;
          const circleColor = dark ? (settings.darkIconBackground ?? settings.iconBackground) : settings.iconBackground;
          const img = logoUrl ? (
            <img src={logoUrl} alt="" draggable={false} style={{ width: "100%", height: "100%", objectFit: "contain", transform: android ? undefined : `translate(${dx}px, ${dy}px)` }} />
          ) : null;
          const box = (
            <div
              className="pj-splash-logo"
              onPointerDown={(e) => startDrag(e, logoSide)}
              style={{ width: logoSide, height: logoSide, borderRadius: radius, transform: android ? `translate(${dx}px, ${dy}px)` : undefined }}
            >
              {img}
            </div>
          );
          return (
            <figure key={d.id} className="pj-splash-device" style={{ margin: 0 }}>
              <div className="pj-splash-screen" style={{ width: d.width * scale, height: d.height * scale, borderRadius: d.radius * scale, background }}>
                {android ? (
                  <div
                    className="pj-splash-circle"
                    style={{ width: circle, height: circle, background: circleColor ?? "transparent", border: circleColor ? undefined : "1px dashed rgba(127,127,127,0.6)" }}
                  >
                    {box}
                  </div>
                ) : (
                  box
                )}
                {caps.brand && settings.brand && brandUrl && (
                  <img
                    className="pj-splash-brand"
                    src={brandUrl}
                    alt=""
                    style={{
                      width: 200 * scale,
                      height: 80 * scale,
                      bottom: 60 * scale,
                      ...(android || !caps.brandAlign || (settings.brand.align ?? "center") === "center"
                        ? { left: "50%", transform: "translateX(-50%)" }
                        : settings.brand.align === "left"
                          ? { left: 0 }
                          : { right: 0 }),
                    }}
                  />
                )}
              </div>
              <figcaption>{d.label}</figcaption>
            </figure>
          );
        })}
      </div>
    </div>
  );
}

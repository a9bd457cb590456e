import { useRef, useState } from "react";
import { findFrame } from "../creative/public";
import { Button } from "../kit/Button";
import { SegmentedControl, Slider } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field } from "../kit/inputs";
import { FramedMedia } from "../kit/media";
import { Select } from "../kit/Select";
import {
  EDITOR_FRAMES,
  draggedFocal,
  imageDisplayStyle,
  previewGeometry,
  type Appearance,
  type Crop,
} from "./imageEditing";
import type { ProjectAsset } from "./siteImages";
import type { SiteImage } from "../shared/website/websiteModel";

/** "Edit image": device frame, crop, corners, shadow and size of one picture. */
export function ImageEditor({
  image,
  asset,
  onApply,
  onClose,
}: {
  image: SiteImage;
  asset: ProjectAsset | undefined;
  onApply: (image: SiteImage) => void;
  onClose: () => void;
}) {
  const [draft, setDraft] = useState<SiteImage>(image);
  const a: Partial<Appearance> = draft.appearance ?? {};
  const crop: Crop = a.crop ?? "original";
  const natural = { width: asset?.width || 1, height: asset?.height || 1 };
  const geometry = previewGeometry(
    draft.frame,
    crop,
    natural.width / natural.height,
  );
  const framed = Boolean(draft.frame);
  const focalX = a.focalX ?? 50;
  const focalY = a.focalY ?? (framed ? 0 : 50);
  const drag = useRef<{ x: number; y: number; fx: number; fy: number } | null>(
    null,
  );
  const setAppearance = (change: Partial<Appearance>) =>
    setDraft((d) => ({
      ...d,
      appearance: {
        crop: "original",
        focalX: 50,
        focalY: d.frame ? 0 : 50,
        radius: 20,
        size: 100,
        shadow: "none",
        ...d.appearance,
        ...change,
      },
    }));
  const scale = Math.max(
    geometry.width / natural.width,
    geometry.height / natural.height,
  );
  const overflow = {
    x: natural.width * scale - geometry.width,
    y: natural.height * scale - geometry.height,
  };
  const style = imageDisplayStyle(draft);
  const frame = findFrame(draft.frame);
  const url = asset?.url ?? "";

  return (
    <Dialog
      title="Edit image"
      onClose={onClose}
      footer={
        <>
          <Button
            variant="ghost"
            onClick={() => setDraft({ assetId: image.assetId })}
          >
            Reset
          </Button>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => onApply(draft)}>Apply</Button>
        </>
      }
    >
      <div
        className="pages-image-preview"
        style={{ width: geometry.width, height: geometry.height }}
        onPointerDown={(e) => {
          if (!geometry.canCrop) return;
          drag.current = { x: e.clientX, y: e.clientY, fx: focalX, fy: focalY };
          e.currentTarget.setPointerCapture?.(e.pointerId);
        }}
        onPointerMove={(e) => {
          const start = drag.current;
          if (!start) return;
          setAppearance({
            focalX: Math.round(
              draggedFocal(start.fx, e.clientX - start.x, overflow.x),
            ),
            focalY: Math.round(
              draggedFocal(start.fy, e.clientY - start.y, overflow.y),
            ),
          });
        }}
        onPointerUp={() => (drag.current = null)}
      >
        {frame ? (
          <FramedMedia
            src={url}
            frame={frame.assetUrl}
            geometry={{
              intrinsicSize: frame.intrinsicSize,
              screen: frame.screen,
            }}
            imageStyle={style.picture}
            video={asset?.kind === "video"}
          />
        ) : (
          <img
            src={url}
            alt=""
            draggable={false}
            style={{
              width: "100%",
              height: "100%",
              objectFit: "cover",
              ...style.picture,
            }}
          />
        )}
      </div>
      <p className="pages-note">
        {geometry.overflowsX || geometry.overflowsY
          ? "Drag the image to adjust its crop."
          : "The image fits. There is no crop to move."}
      </p>
      <Field label="Device">
        <Select
          value={draft.frame ?? ""}
          onChange={(e) =>
            setDraft((d) => {
              const next = { ...d };
              if (e.target.value) next.frame = e.target.value;
              else delete next.frame;
              return next;
            })
          }
        >
          <option value="">No device</option>
          {EDITOR_FRAMES.map(([id, label]) => (
            <option key={id} value={id}>
              {label}
            </option>
          ))}
        </Select>
      </Field>
      {!framed && (
        <Field label="Crop">
          <SegmentedControl<Crop>
            ariaLabel="Crop"
            size="sm"
            value={crop}
            onChange={(value) => setAppearance({ crop: value })}
            options={[
              { value: "original", label: "Original" },
              { value: "square", label: "Square" },
              { value: "landscape", label: "Landscape" },
              { value: "portrait", label: "Portrait" },
            ]}
          />
        </Field>
      )}
      {geometry.overflowsX && (
        <Slider
          label="Horizontal crop"
          value={focalX}
          min={0}
          max={100}
          onChange={(focalX) => setAppearance({ focalX })}
        />
      )}
      {geometry.overflowsY && (
        <Slider
          label="Vertical crop"
          value={focalY}
          min={0}
          max={100}
          onChange={(focalY) => setAppearance({ focalY })}
        />
      )}
      {!framed && (
        <Slider
          label="Rounded corners"
          value={a.radius ?? 20}
          min={0}
          max={48}
          onChange={(radius) => setAppearance({ radius })}
        />
      )}
      <Field label="Shadow">
        <SegmentedControl<Appearance["shadow"]>
          ariaLabel="Shadow"
          size="sm"
          value={a.shadow ?? "none"}
          onChange={(shadow) => setAppearance({ shadow })}
          options={[
            { value: "none", label: "None" },
            { value: "soft", label: "Soft" },
            { value: "strong", label: "Strong" },
          ]}
        />
      </Field>
      <Slider
        label="Image size"
        value={a.size ?? 100}
        min={50}
        max={100}
        onChange={(size) => setAppearance({ size })}
      />
    </Dialog>
  );
}

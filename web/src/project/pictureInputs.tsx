import { forwardRef } from "react";
import { Field } from "../kit/inputs";
import { Tooltip } from "../kit/Tooltip";

/** A hidden file input for PNG, JPEG and WebP pictures; only image files reach `onFile`. */
export const PictureFileInput = forwardRef<HTMLInputElement, { onFile: (file: File) => void; testId: string }>(function PictureFileInput({ onFile, testId }, ref) {
  return (
    <input
      ref={ref}
      type="file"
      hidden
      tabIndex={-1}
      accept="image/png,image/jpeg,image/webp"
      data-testid={testId}
      onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = "";
        if (file && file.type.startsWith("image/")) onFile(file);
      }}
    />
  );
});

/** Up to eight earlier pictures, each chosen with "Use this one". */
export function EarlierPictures({ items, alt, checker, onUse }: { items: { assetId: string; url?: string }[]; alt: string; checker?: boolean; onUse: (assetId: string, url: string) => void }) {
  const shown = items.filter((i): i is { assetId: string; url: string } => Boolean(i.url)).slice(0, 8);
  if (shown.length === 0) return null;
  return (
    <Field label="Earlier">
      <div className="pj-row">
        {shown.map((i) => (
          <Tooltip key={i.assetId} label="Use this one">
            <button type="button" className={checker ? "pj-tile pj-checker" : "pj-tile"} style={{ width: 40 }} onClick={() => onUse(i.assetId, i.url)}>
              <img src={i.url} alt={alt} />
            </button>
          </Tooltip>
        ))}
      </div>
    </Field>
  );
}

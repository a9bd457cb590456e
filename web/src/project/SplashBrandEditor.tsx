// The brand line of the native splash: its text or image, font, weight, colors and alignment, and the
// drop-down the splash panels share.
import { DESIGN_FONT_FAMILIES } from "../creative/publicFonts";
import { ColorField } from "../kit/ColorPicker";
import { SegmentedControl, Slider } from "../kit/controls";
import { Field, TextInput } from "../kit/inputs";
import { Select } from "../kit/Select";
import { BRAND_SIZE, type BrandAlign, type SplashSettings } from "./splashModel";

/** A drop-down over a list of options, answering the chosen value. */
export function OptionSelect({
  value,
  onChange,
  options,
  ...rest
}: {
  value: string;
  onChange: (value: string) => void;
  options: { value: string; label: string }[];
  "aria-label": string;
}) {
  return (
    <Select value={value} onChange={(e) => onChange(e.target.value)} aria-label={rest["aria-label"]} selectSize="sm">
      {options.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </Select>
  );
}

const WEIGHTS = [
  { value: "400", label: "Regular" },
  { value: "500", label: "Medium" },
  { value: "600", label: "Semibold" },
  { value: "700", label: "Bold" },
  { value: "800", label: "Extra bold" },
];

export function BrandEditor({
  settings,
  brandImages,
  onChange,
  onUpload,
  alignAllowed,
}: {
  settings: SplashSettings;
  brandImages: { assetId: string; fileName?: string }[];
  onChange: (brand: NonNullable<SplashSettings["brand"]>) => void;
  onUpload: () => void;
  alignAllowed: boolean;
}) {
  const brand = settings.brand!;
  const image = Boolean(brand.imageAssetId);
  return (
    <>
      <SegmentedControl
        ariaLabel="Brand type"
        size="sm"
        value={image ? "image" : "text"}
        onChange={(v) => {
          if (v === "text") return onChange({ ...brand, imageAssetId: undefined });
          const first = brandImages[0];
          if (first) onChange({ ...brand, imageAssetId: first.assetId });
          else onUpload();
        }}
        options={[
          { value: "text", label: "Text" },
          { value: "image", label: "Image" },
        ]}
      />
      {image ? (
        <OptionSelect
          aria-label="Brand image"
          value={brand.imageAssetId ?? ""}
          onChange={(v: string) => (v === "upload" ? onUpload() : onChange({ ...brand, imageAssetId: v }))}
          options={[...brandImages.map((a) => ({ value: a.assetId, label: a.fileName || "Image" })), { value: "upload", label: "Upload brand image" }]}
        />
      ) : (
        <>
          <Field label="Text">
            <TextInput value={brand.text ?? ""} maxLength={40} onChange={(e) => onChange({ ...brand, text: e.target.value })} />
          </Field>
          <Field label="Font">
            <OptionSelect
              aria-label="Font"
              value={brand.fontFamily ?? "Inter"}
              onChange={(v: string) => onChange({ ...brand, fontFamily: v })}
              options={DESIGN_FONT_FAMILIES.map((f) => ({ value: f, label: f }))}
            />
          </Field>
          <Field label="Weight">
            <OptionSelect aria-label="Weight" value={String(brand.fontWeight ?? 600)} onChange={(v: string) => onChange({ ...brand, fontWeight: Number(v) })} options={WEIGHTS} />
          </Field>
          <Field label="Size">
            <Slider label="Brand size" {...BRAND_SIZE} value={brand.fontSize ?? 17} onChange={(fontSize) => onChange({ ...brand, fontSize })} />
          </Field>
          <ColorField label="Color" value={brand.color} onChange={(color) => onChange({ ...brand, color })} />
          {settings.darkMode && <ColorField label="Brand in dark mode" value={brand.darkColor} onChange={(darkColor) => onChange({ ...brand, darkColor })} />}
        </>
      )}
      {alignAllowed && (
        <Field label="Position" hint="Android 12+ always centers it.">
          <SegmentedControl<BrandAlign>
            ariaLabel="Position"
            size="sm"
            value={brand.align ?? "center"}
            onChange={(align) => onChange({ ...brand, align })}
            options={[
              { value: "left", label: "Left" },
              { value: "center", label: "Center" },
              { value: "right", label: "Right" },
            ]}
          />
        </Field>
      )}
    </>
  );
}

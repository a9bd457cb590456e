// The website's style: logo, accent, background and font.
import { ColorField } from "../kit/ColorPicker";
import { Field } from "../kit/inputs";
import { Select } from "../kit/Select";
import type { UiProject } from "../store/uiStore";
import { FONT_LABELS, SITE_FONTS, type SiteFont, type SiteTheme } from "../shared/website/websiteModel";
import { FormGroup } from "./formPieces";
import { LogoRow } from "./LogoRow";
import { BackgroundControl } from "./SiteAssets";
import type { ProjectAsset } from "./siteImages";
import type { useSiteEditor } from "./useSiteEditor";

export interface SiteStyleGroupProps {
  project: UiProject;
  theme: SiteTheme;
  assets: readonly ProjectAsset[];
  editSettings: ReturnType<typeof useSiteEditor>["editSettings"];
  open: boolean;
  onToggle: (open: boolean) => void;
}

export function SiteStyleGroup({
  project,
  theme,
  assets,
  editSettings,
  open,
  onToggle,
}: SiteStyleGroupProps) {
  return (
    <FormGroup title="Style" open={open} onToggle={onToggle}>
      <LogoRow project={project} />
      <Field label="Accent" hint="Buttons, links and highlights.">
        <ColorField
          value={theme.accent}
          onChange={(accent: string) =>
            editSettings((s) => ({
              ...s,
              theme: { ...s.theme, accent },
            }))
          }
        />
      </Field>
      <Field label="Background">
        <BackgroundControl
          value={{
            color: theme.background,
            imageAssetId: theme.backgroundImageAssetId,
          }}
          clearable={false}
          videos={false}
          assets={assets}
          onChange={(background) =>
            editSettings((s) => {
              const theme = {
                ...s.theme,
                background: background.color ?? s.theme.background,
                backgroundImageAssetId: background.imageAssetId,
              };
              if (!theme.backgroundImageAssetId)
                delete theme.backgroundImageAssetId;
              return { ...s, theme };
            })
          }
        />
      </Field>
      <Field label="Font">
        <Select
          value={theme.font}
          onChange={(e) =>
            editSettings((s) => ({
              ...s,
              theme: { ...s.theme, font: e.target.value as SiteFont },
            }))
          }
        >
          {SITE_FONTS.map((font) => (
            <option key={font} value={font}>
              {FONT_LABELS[font]}
            </option>
          ))}
        </Select>
      </Field>
    </FormGroup>
  );
}

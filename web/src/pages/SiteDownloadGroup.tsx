// The website's store links, with the project's own addresses as placeholders.
import { forwardRef } from "react";
import { Field, TextInput } from "../kit/inputs";
import { SITE_LIMITS, validateSiteSettings, type SiteSettings } from "../shared/website/websiteModel";
import { FormGroup } from "./formPieces";
import type { useSiteEditor } from "./useSiteEditor";

export interface SiteDownloadGroupProps {
  links: SiteSettings["links"];
  defaults: Partial<Record<"appStoreUrl" | "playStoreUrl", string>> | undefined;
  errors: ReturnType<typeof validateSiteSettings>;
  editSettings: ReturnType<typeof useSiteEditor>["editSettings"];
  open: boolean;
  onToggle: (open: boolean) => void;
}

export const SiteDownloadGroup = forwardRef<
  HTMLElement,
  SiteDownloadGroupProps
>(function SiteDownloadGroup(
  { links, defaults, errors, editSettings, open, onToggle },
  ref,
) {
  return (
    <FormGroup ref={ref} title="Download" open={open} onToggle={onToggle}>
      {(["appStoreUrl", "playStoreUrl"] as const).map((key) => (
        <Field
          key={key}
          label={key === "appStoreUrl" ? "App Store" : "Google Play"}
          error={errors[key]}
        >
          <TextInput
            value={links[key] ?? ""}
            maxLength={SITE_LIMITS.address}
            placeholder={
              defaults?.[key] ??
              (key === "appStoreUrl"
                ? "https://apps.apple.com/app/id0000000000"
                : "https://play.google.com/store/apps/details?id=com.example.app")
            }
            onChange={(e) =>
              editSettings((s) => ({
                ...s,
                links: { ...s.links, [key]: e.target.value },
              }))
            }
          />
        </Field>
      ))}
    </FormGroup>
  );
});

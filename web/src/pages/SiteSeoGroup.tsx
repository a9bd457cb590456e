// How the website shows in search results and when its link is shared: the search preview, title,
// description, share image and whether search engines leave it out.
import { Button } from "../kit/Button";
import { Switch } from "../kit/controls";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { AppIdentity } from "../store/identity";
import { SITE_LIMITS, type SiteSettings } from "../shared/website/websiteModel";
import { FormGroup } from "./formPieces";
import { AssetThumb } from "./SiteAssets";
import type { ProjectAsset } from "./siteImages";
import { siteAddress } from "./sitePreview";
import type { DraftBody } from "./siteSaving";
import type { useSiteEditor } from "./useSiteEditor";

function codePoints(text: string | undefined): number {
  return [...(text ?? "")].length;
}

function Counter({ text, limit }: { text: string | undefined; limit: number }) {
  const count = codePoints(text);
  return (
    <span className={count > limit ? "pages-count is-over" : "pages-count"}>
      {`${count}/${limit}`}
    </span>
  );
}

export interface SiteSeoGroupProps {
  /** The site's address name, when it has one. */
  host: string | null;
  /** The title the search preview shows. */
  title: string;
  draft: DraftBody;
  locale: string;
  editDraft: ReturnType<typeof useSiteEditor>["editDraft"];
  seo: SiteSettings["seo"];
  assets: readonly ProjectAsset[];
  onPickShareImage: () => void;
  setSeo: (change: Partial<NonNullable<SiteSettings["seo"]>>) => void;
  open: boolean;
  onToggle: (open: boolean) => void;
}

export function SiteSeoGroup({
  host,
  title,
  draft,
  locale,
  editDraft,
  seo,
  assets,
  onPickShareImage,
  setSeo,
  open,
  onToggle,
}: SiteSeoGroupProps) {
  const shareImage = seo?.shareImageAssetId;
  return (
    <FormGroup
      title="SEO"
      hint="How the page shows in Google and when the link is shared."
      open={open}
      onToggle={onToggle}
    >
      <div className="pages-search-preview">
        <span className="pages-address">
          {(host
            ? siteAddress(host)
            : `https://your-app.${AppIdentity.domain}`
          ).replace(/^https:\/\//, "")}
        </span>
        <strong>{title}</strong>
        <span>
          {draft.meta?.description?.trim() ||
            "Add a description so people know what they will find."}
        </span>
      </div>
      <Field
        label="Title"
        hint="Shown as the blue link. Put the app name and what people search for."
        action={
          <Counter text={draft.meta?.title} limit={SITE_LIMITS.searchTitle} />
        }
      >
        <TextInput
          value={draft.meta?.title ?? ""}
          maxLength={SITE_LIMITS.searchTitle}
          onChange={(e) =>
            editDraft(locale, (d) => ({
              ...d,
              meta: {
                title: e.target.value,
                description: d.meta?.description ?? "",
              },
            }))
          }
        />
      </Field>
      <Field
        label="Description"
        hint="Shown under the link. One or two sentences with a reason to click."
        action={
          <Counter
            text={draft.meta?.description}
            limit={SITE_LIMITS.searchDescription}
          />
        }
      >
        <TextArea
          rows={2}
          value={draft.meta?.description ?? ""}
          maxLength={SITE_LIMITS.searchDescription}
          onChange={(e) =>
            editDraft(locale, (d) => ({
              ...d,
              meta: {
                title: d.meta?.title ?? "",
                description: e.target.value,
              },
            }))
          }
        />
      </Field>
      <Field
        label="Share image"
        hint="Shown when the link is shared in messages and social apps. Without one, it is made from your headline. Best size 1200 × 630."
      >
        <div className="pages-row">
          {shareImage && (
            <AssetThumb asset={assets.find((a) => a.assetId === shareImage)} />
          )}
          <Button size="sm" variant="secondary" onClick={onPickShareImage}>
            Share image
          </Button>
          {shareImage && (
            <Button
              size="sm"
              variant="ghost"
              onClick={() => setSeo({ shareImageAssetId: undefined })}
            >
              Remove
            </Button>
          )}
        </div>
      </Field>
      <div className="pages-row pages-switch-row">
        <span title="For pages only meant for ads or testing. Search engines leave the site out.">
          Hide from Google
        </span>
        <Switch
          label="Hide from Google"
          checked={Boolean(seo?.hidden)}
          onChange={(hidden) => setSeo({ hidden })}
        />
      </div>
    </FormGroup>
  );
}

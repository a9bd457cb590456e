import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { Button } from "../kit/Button";
import { Switch } from "../kit/controls";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { Select } from "../kit/Select";
import { FormGroup, MenuButton, RowActions } from "./formPieces";
import { ImagesField } from "./ImagesField";
import { BackgroundControl } from "./SiteAssets";
import type { SiteUploadDeps } from "./siteUploads";
import {
  moveEntry,
  sectionImageLimit,
  type ProjectAsset,
  type ProjectStores,
} from "./siteImages";
import {
  LAYOUT_LABELS,
  SITE_LIMITS,
  logoShown,
  sectionKind,
  type SectionTexts,
  type SectionType,
  type SiteImage,
  type SiteSection,
} from "../shared/website/websiteModel";

const ITEM_LABELS: Partial<Record<SectionType, [string, string, string]>> = {
  features: ["Features", "Title", "Text"],
  faq: ["Questions", "Question", "Answer"],
  comparison: ["Plans", "Plan name", "What's included, one benefit per line"],
  reviews: ["Reviews", "Name or source", "Review"],
};

const TYPE_ICONS: Readonly<Record<SectionType, string>> = {
  hero: "★",
  features: "☰",
  gallery: "▦",
  faq: "?",
  banner: "↓",
  text: "¶",
  comparison: "⇆",
  reviews: "❝",
  video: "▶",
};

function codePoints(text: string | undefined): number {
  return [...(text ?? "")].length;
}

export interface SectionCardProps {
  section: SiteSection;
  index: number;
  count: number;
  expanded: boolean;
  outlined: boolean;
  texts: SectionTexts;
  images: readonly SiteImage[];
  inheritedFrom?: string;
  videoError?: string;
  pageBackground: string;
  assets: readonly ProjectAsset[];
  stores: ProjectStores;
  uploads: SiteUploadDeps;
  onExpand: (open: boolean) => void;
  onTexts: (change: Partial<SectionTexts>) => void;
  onImages: (images: SiteImage[]) => void;
  onSection: (change: Partial<SiteSection>) => void;
  onMove: (to: number) => void;
  onDuplicate: () => void;
  onRemove: () => void;
  drag: SectionDrag;
}

/** Pointer dragging of sections, shared by every card of the list. */
export interface SectionDrag {
  start: (index: number, event: PointerEvent<HTMLElement>) => void;
}

/** One section of the website with its texts, images and appearance. */
export function SectionCard(props: SectionCardProps) {
  const { section, texts, index, count } = props;
  const kind = sectionKind(section.type);
  const items = ITEM_LABELS[section.type];
  const [appearance, setAppearance] = useState(false);
  const limit = sectionImageLimit(section);
  const summary = texts.heading?.trim() || texts.items?.[0]?.title?.trim();
  const onHandleKey = (event: KeyboardEvent) => {
    if (event.key === "ArrowUp" && index > 0) props.onMove(index - 1);
    else if (event.key === "ArrowDown" && index < count - 1)
      props.onMove(index + 1);
    else return;
    event.preventDefault();
  };
  return (
    <div
      className={`pages-section${props.outlined ? " is-drop-target" : ""}`}
      data-section={section.id}
    >
      <div className="pages-row pages-section-head">
        <button
          type="button"
          className="pages-handle"
          aria-label={`Reorder ${kind.label}. Drag, or use arrow keys to move.`}
          data-like="Reorder"
          title="Drag to reorder. Use arrow keys to move."
          onKeyDown={onHandleKey}
          onPointerDown={(event) => props.drag.start(index, event)}
        >
          ⋮⋮
        </button>
        <button
          type="button"
          className="pages-section-toggle"
          aria-expanded={props.expanded}
          onClick={() => props.onExpand(!props.expanded)}
        >
          <span aria-hidden="true">{TYPE_ICONS[section.type]}</span>{" "}
          <strong>{kind.label}</strong>
          {!props.expanded && summary && (
            <span className="pages-note"> {summary}</span>
          )}
        </button>
        <MenuButton
          aria-label={`Section options: ${kind.label}`}
          data-like="Section options"
          actions={() => [
            {
              label: "Duplicate",
              disabled: count >= SITE_LIMITS.sections,
              run: props.onDuplicate,
            },
            {
              label: "Move up",
              disabled: index === 0,
              run: () => props.onMove(index - 1),
            },
            {
              label: "Move down",
              disabled: index === count - 1,
              run: () => props.onMove(index + 1),
            },
            { label: "Remove section", danger: true, run: props.onRemove },
          ]}
        >
          ⋯
        </MenuButton>
      </div>
      {props.expanded && (
        <>
          <Field
            label="Heading"
            action={
              <span
                className={
                  codePoints(texts.heading) > SITE_LIMITS.heading
                    ? "pages-count is-over"
                    : "pages-count"
                }
              >{`${codePoints(texts.heading)}/${SITE_LIMITS.heading}`}</span>
            }
          >
            <TextInput
              value={texts.heading ?? ""}
              maxLength={SITE_LIMITS.heading}
              data-field="heading"
              placeholder={
                section.type === "features"
                  ? "Features"
                  : section.type === "faq"
                    ? "FAQ"
                    : undefined
              }
              onChange={(e) => props.onTexts({ heading: e.target.value })}
            />
          </Field>
          {section.type !== "gallery" && section.type !== "faq" && (
            <Field label="Text">
              <TextArea
                rows={section.type === "text" ? 6 : 2}
                value={texts.body ?? ""}
                maxLength={SITE_LIMITS.body}
                data-field="body"
                onChange={(e) => props.onTexts({ body: e.target.value })}
              />
            </Field>
          )}
          {section.type === "video" && (
            <Field label="Video link" error={props.videoError}>
              <TextInput
                value={section.videoUrl ?? ""}
                maxLength={SITE_LIMITS.address}
                placeholder="YouTube or Vimeo URL"
                onChange={(e) => props.onSection({ videoUrl: e.target.value })}
              />
            </Field>
          )}
          {items && (
            <ItemList
              labels={items}
              items={texts.items ?? []}
              note={
                section.type === "reviews"
                  ? "Add real reviews you have permission to share."
                  : undefined
              }
              onChange={(list) => props.onTexts({ items: list })}
            />
          )}
          {limit > 0 && (
            <ImagesField
              images={props.images}
              inheritedFrom={props.inheritedFrom}
              limit={limit}
              assets={props.assets}
              stores={props.stores}
              uploads={props.uploads}
              onChange={props.onImages}
            />
          )}
          <FormGroup
            title="Appearance"
            open={appearance}
            onToggle={setAppearance}
          >
            <Appearance {...props} />
          </FormGroup>
        </>
      )}
    </div>
  );
}

function Appearance({
  section,
  onSection,
  pageBackground,
  assets,
}: SectionCardProps) {
  const layouts = sectionKind(section.type).layouts;
  const withButtons = section.type === "hero" || section.type === "banner";
  return (
    <>
      {layouts.length > 0 && (
        <Field label="Layout">
          <Select
            value={section.layout ?? layouts[0]}
            onChange={(e) =>
              onSection({ layout: e.target.value as SiteSection["layout"] })
            }
          >
            {layouts.map((layout) => (
              <option key={layout} value={layout}>
                {LAYOUT_LABELS[layout]}
              </option>
            ))}
          </Select>
        </Field>
      )}
      {withButtons && (
        <>
          <div className="pages-row pages-switch-row">
            <span>Store buttons</span>
            <Switch
              label="Store buttons"
              checked={Boolean(section.stores)}
              onChange={(stores) => onSection({ stores })}
            />
          </div>
          <div className="pages-row pages-switch-row">
            <span>Logo</span>
            <Switch
              label="Logo"
              checked={logoShown(section)}
              onChange={(logo) => onSection({ logo })}
            />
          </div>
        </>
      )}
      <Field label="Background">
        <BackgroundControl
          value={section.background ?? {}}
          fallback={pageBackground}
          clearable
          videos
          assets={assets}
          onChange={(background) =>
            onSection({
              background:
                background.color || background.imageAssetId
                  ? withoutEmpty(background)
                  : undefined,
            })
          }
        />
      </Field>
    </>
  );
}

function withoutEmpty(background: { color?: string; imageAssetId?: string }) {
  const result: { color?: string; imageAssetId?: string } = {};
  if (background.color) result.color = background.color;
  if (background.imageAssetId) result.imageAssetId = background.imageAssetId;
  return result;
}

function ItemList({
  labels,
  items,
  note,
  onChange,
}: {
  labels: [string, string, string];
  items: { title: string; text: string }[];
  note?: string;
  onChange: (items: { title: string; text: string }[]) => void;
}) {
  const [heading, title, text] = labels;
  const set = (
    index: number,
    change: Partial<{ title: string; text: string }>,
  ) =>
    onChange(
      items.map((item, i) => (i === index ? { ...item, ...change } : item)),
    );
  return (
    <div className="pages-items" data-field="items">
      <h4>{heading}</h4>
      {note && <p className="pages-note">{note}</p>}
      {items.map((item, index) => (
        <div key={index} className="pages-item">
          <TextInput
            aria-label={title}
            placeholder={title}
            value={item.title}
            maxLength={SITE_LIMITS.itemTitle}
            data-item-title={index}
            onChange={(e) => set(index, { title: e.target.value })}
          />
          <TextArea
            aria-label={text}
            placeholder={text}
            rows={2}
            value={item.text}
            maxLength={SITE_LIMITS.itemText}
            onChange={(e) => set(index, { text: e.target.value })}
          />
          <RowActions
            index={index}
            count={items.length}
            onMove={(to) => onChange(moveEntry(items, index, to))}
            onRemove={() => onChange(items.filter((_, i) => i !== index))}
          />
        </div>
      ))}
      <Button
        size="sm"
        variant="secondary"
        disabled={items.length >= SITE_LIMITS.items}
        onClick={() => onChange([...items, { title: "", text: "" }])}
      >
        Add
      </Button>
    </div>
  );
}

/**
 * Reordering by dragging a handle: after 5 px of vertical travel the section under the
 * pointer is outlined and scrolled into view; releasing moves the dragged one there.
 */
export function useSectionDrag(onMove: (from: number, to: number) => void) {
  const [target, setTarget] = useState<number | null>(null);
  const latest = useRef(onMove);
  latest.current = onMove;
  const drag: SectionDrag = {
    start: (from, event) => {
      if (event.button !== 0) return;
      const startY = event.clientY;
      const list = event.currentTarget.closest("[data-section-list]");
      let over: number | null = null;
      const move = (e: globalThis.PointerEvent) => {
        if (over === null && Math.abs(e.clientY - startY) < 5) return;
        const cards = [...(list?.querySelectorAll("[data-section]") ?? [])];
        const under = document
          .elementFromPoint(e.clientX, e.clientY)
          ?.closest("[data-section]");
        const found = under ? cards.indexOf(under) : -1;
        if (found >= 0 && found !== over) {
          over = found;
          setTarget(found);
          under!.scrollIntoView?.({ block: "nearest" });
        } else if (over === null) {
          over = from;
          setTarget(from);
        }
      };
      const end = () => {
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", end);
        window.removeEventListener("pointercancel", cancel);
        setTarget(null);
        if (over !== null && over !== from) latest.current(from, over);
      };
      const cancel = () => {
        over = null;
        end();
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", end);
      window.addEventListener("pointercancel", cancel);
    },
  };
  return { drag, target };
}

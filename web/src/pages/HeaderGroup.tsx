import { forwardRef } from "react";
import { Switch } from "../kit/controls";
import { Field, TextInput } from "../kit/inputs";
import { FormGroup, MenuButton, RowActions } from "./formPieces";
import { PAGE_TITLES } from "./pageBlanks";
import { editableHeader, headerLinkChoices } from "./siteHeader";
import { moveEntry } from "./siteImages";
import type { DraftBody } from "./siteSaving";
import {
  SITE_LIMITS,
  isValidHeaderLink,
  sectionKind,
  type HeaderWithDefaults,
  type SiteHeaderLink,
  type SiteSettings,
} from "../shared/website/websiteModel";

export interface HeaderGroupProps {
  settings: SiteSettings;
  locale: string;
  draft: DraftBody;
  languageCount: number;
  open: boolean;
  onToggle: (open: boolean) => void;
  editSettings: (change: (settings: SiteSettings) => SiteSettings) => void;
  setNavigationLabel: (sectionId: string, label: string) => void;
}

/** The site header: what it shows and its links. */
export const HeaderGroup = forwardRef<HTMLElement, HeaderGroupProps>(
  function HeaderGroup(props, ref) {
    const { settings, locale, draft } = props;
    const header = editableHeader(settings);
    const editHeader = (
      change: (h: HeaderWithDefaults) => HeaderWithDefaults,
    ) =>
      props.editSettings((s) => ({
        ...s,
        header: change(editableHeader(s)),
      }));
    const setLinks = (change: (links: SiteHeaderLink[]) => SiteHeaderLink[]) =>
      editHeader((h) => ({ ...h, links: change(h.links) }));
    const switches: [keyof HeaderWithDefaults, string][] = [
      ["showLogo", "Logo"],
      ["showName", "App name"],
      ["button", "Download button"],
    ];
    if (props.languageCount > 1)
      switches.push(["languages", "Language switcher"]);

    return (
      <FormGroup
        ref={ref}
        title="Header"
        open={props.open}
        onToggle={props.onToggle}
      >
        {switches.map(([key, label]) => (
          <div key={key} className="pages-row pages-switch-row">
            <span>{label}</span>
            <Switch
              label={label}
              checked={Boolean(header[key])}
              onChange={(on) => editHeader((h) => ({ ...h, [key]: on }))}
            />
          </div>
        ))}
        <Field
          label="Links"
          hint="Sections scroll down the page. Pages show once they are published."
          action={
            <MenuButton
              disabled={header.links.length >= SITE_LIMITS.headerLinks}
              actions={() =>
                headerLinkChoices(settings, draft.texts).map((choice) => ({
                  label: choice.label,
                  separated: choice.separated,
                  run: () => setLinks((links) => [...links, choice.link]),
                }))
              }
            >
              Add
            </MenuButton>
          }
        >
          <div className="pages-items">
            {header.links.length === 0 && (
              <p className="pages-note">No links</p>
            )}
            {header.links.map((link, index) => (
              <div key={linkKey(link)} className="pages-link-row">
                <LinkRow
                  link={link}
                  {...props}
                  onChange={(next) =>
                    setLinks((links) =>
                      links.map((l, i) => (i === index ? next : l)),
                    )
                  }
                />
                <RowActions
                  index={index}
                  count={header.links.length}
                  onMove={(to) =>
                    setLinks((links) => moveEntry(links, index, to))
                  }
                  onRemove={() =>
                    setLinks((links) => links.filter((_, i) => i !== index))
                  }
                />
              </div>
            ))}
          </div>
        </Field>
      </FormGroup>
    );

    function LinkRow({
      link,
      onChange,
    }: {
      link: SiteHeaderLink;
      onChange: (link: SiteHeaderLink) => void;
    }) {
      if (link.type === "page") return <span>{PAGE_TITLES[link.page]}</span>;
      if (link.type === "section") {
        const section = settings.sections.find((s) => s.id === link.id);
        const texts = draft.texts?.[link.id];
        const heading =
          texts?.heading?.trim() ||
          (section ? sectionKind(section.type).label : "");
        return (
          <Field
            label="Label"
            hint="A short name for this language. Leave empty to use the section heading."
            description={heading}
          >
            <TextInput
              value={texts?.navigationLabel ?? ""}
              placeholder={heading}
              maxLength={SITE_LIMITS.navigationLabel}
              onChange={(e) =>
                props.setNavigationLabel(link.id, e.target.value)
              }
            />
          </Field>
        );
      }
      return (
        <>
          <Field label="Link label">
            <TextInput
              value={link.labels[locale] ?? ""}
              maxLength={SITE_LIMITS.navigationLabel}
              onChange={(e) =>
                onChange({
                  ...link,
                  labels: { ...link.labels, [locale]: e.target.value },
                })
              }
            />
          </Field>
          <Field
            label="URL"
            error={
              !isValidHeaderLink(link.url)
                ? "Enter a web, email or phone link."
                : undefined
            }
          >
            <TextInput
              value={link.url}
              maxLength={SITE_LIMITS.address}
              placeholder="https://example.com/blog"
              onChange={(e) => onChange({ ...link, url: e.target.value })}
            />
          </Field>
        </>
      );
    }
  },
);

function linkKey(link: SiteHeaderLink): string {
  return link.type === "page" ? `page:${link.page}` : `${link.type}:${link.id}`;
}

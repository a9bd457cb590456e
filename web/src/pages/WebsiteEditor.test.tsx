import {
  act,
  fireEvent,
  render,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { appStoreLocaleName } from "../shared/stores/appStoreLocales";
import {
  callsOf,
  givePageAddress,
  mountPages,
  openProject,
  pagesBackend,
} from "./pagesTestKit";
import { PublishDialog } from "./PublishDialog";
import { takeSnapshot } from "./sitePublishing";
import { SELECT_MESSAGE } from "./sitePreview";
import type { SiteSettings } from "../shared/website/websiteModel";

let backend: FakeBackend;
const calls = (name: string) => callsOf(backend, name);
const lastSettings = () =>
  calls("sites:save").at(-1)?.settings as SiteSettings | undefined;

const SETTINGS: SiteSettings = {
  theme: { accent: "#2563eb", background: "#ffffff", font: "modern" },
  sections: [
    { id: "hero", type: "hero", layout: "center", stores: true },
    { id: "feat", type: "features", layout: "rows" },
    { id: "faq", type: "faq" },
  ],
  links: {},
  appLinks: {},
};

const GERMAN = appStoreLocaleName("de-DE");

const ASSETS = [
  {
    assetId: "shot1",
    kind: "screenshot",
    url: "https://cdn.test/1.png",
    width: 1242,
    height: 2688,
  },
  {
    assetId: "shot2",
    kind: "screenshot",
    url: "https://cdn.test/2.png",
    width: 1242,
    height: 2688,
    origin: "asc",
  },
];

beforeEach(async () => {
  backend = pagesBackend({ assets: ASSETS });
  await backend.mutation("sites:save", {
    projectId: "p1",
    expectedRevision: 0,
    settings: SETTINGS,
    locales: [
      { locale: "en-US", texts: { hero: { heading: "Plan your day" } } },
    ],
  });
  await backend.mutation("sites:ensurePreviewToken", { projectId: "p1" });
  await givePageAddress(backend);
  openProject({ locales: ["en-US", "de-DE"] });
});

afterEach(() => localStorage.clear());

async function mount() {
  mountPages(backend);
  await screen.findByText("Website", { selector: "h2" });
}

const group = (title: string) =>
  screen.getByRole("button", { name: title, expanded: false });
const sectionOrder = () =>
  [...document.querySelectorAll("[data-section]")].map((e) =>
    e.getAttribute("data-section"),
  );

describe("the website form", () => {
  it("edits the header: switches, a custom link that must be valid to save, and its order", async () => {
    await mount();
    fireEvent.click(group("Header"));
    fireEvent.click(screen.getByRole("switch", { name: "Download button" }));
    await waitFor(() => expect(lastSettings()?.header?.button).toBe(false));
    // The stored header takes the default links with it.
    expect(lastSettings()?.header?.links).toEqual([
      { type: "section", id: "feat" },
      { type: "section", id: "faq" },
    ]);

    const header = document.querySelector<HTMLElement>(
      '[data-group="Header"]',
    )!;
    fireEvent.click(within(header).getByRole("button", { name: "Add" }));
    const menu = screen.getByRole("menu");
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((b) => b.textContent),
    ).toEqual(["Privacy Policy", "Terms of Service", "Support", "Custom link"]);
    fireEvent.click(
      within(menu).getByRole("menuitem", { name: "Custom link" }),
    );
    expect(
      screen.getAllByText("Enter a web, email or phone link.").length,
    ).toBeGreaterThan(0);
    const saves = calls("sites:save").length;
    fireEvent.change(screen.getByLabelText("Link label"), {
      target: { value: "Blog" },
    });
    fireEvent.change(screen.getAllByLabelText(/Heading/)[0]!, {
      target: { value: "Plan your week" },
    });
    // Text edits save while the settings hold an invalid link; the settings stay behind.
    await waitFor(
      () => expect(calls("sites:save").length).toBeGreaterThan(saves),
    );
    expect(lastSettings()).toBeUndefined();
    fireEvent.change(screen.getByLabelText("URL"), {
      target: { value: "https://planner.example/blog" },
    });
    await waitFor(
      () =>
        expect(lastSettings()?.header?.links?.at(-1)).toMatchObject({
          type: "custom",
          url: "https://planner.example/blog",
          labels: { "en-US": "Blog" },
        }),
    );

    const moveUps = screen.getAllByRole("button", { name: "Move up" });
    fireEvent.click(moveUps.at(-1)!);
    await waitFor(
      () =>
        expect(lastSettings()?.header?.links?.[1]).toMatchObject({
          type: "custom",
        }),
    );
  });

  it("moves a section with the arrow keys on its handle, as an undoable step", async () => {
    await mount();
    const handles = () =>
      screen.getAllByRole("button", {
        name: /^Reorder .*Drag, or use arrow keys to move\.$/,
      });
    fireEvent.keyDown(handles()[0]!, { key: "ArrowDown" });
    expect(sectionOrder()).toEqual(["feat", "hero", "faq"]);
    fireEvent.keyDown(handles()[0]!, { key: "ArrowUp" });
    expect(sectionOrder()).toEqual(["feat", "hero", "faq"]);
    fireEvent.click(screen.getByRole("button", { name: "Undo (Ctrl+Z)" }));
    expect(sectionOrder()).toEqual(["hero", "feat", "faq"]);
  });

  it("shows the primary language's images in another language until it gets its own", async () => {
    await mount();
    const hero = () =>
      document.querySelector<HTMLElement>('[data-section="hero"]')!;
    fireEvent.click(within(hero()).getByRole("button", { name: "Add" }));
    const dialog = screen.getByRole("dialog", { name: "Add images" });
    fireEvent.click(
      within(dialog).getByRole("button", { name: /Screenshot 1/ }),
    );
    fireEvent.click(
      within(dialog).getByRole("button", { name: /Screenshot 2/ }),
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "Add 2" }));
    await waitFor(
      () => {
        const locales = calls("sites:save").at(-1)?.locales as
          { locale: string; images?: unknown }[] | undefined;
        expect(locales?.find((l) => l.locale === "en-US")?.images).toEqual({
          hero: [
            { assetId: "shot1", frame: "builtin:iphone-18-pro-black" },
            { assetId: "shot2" },
          ],
        });
      },
    );

    fireEvent.click(screen.getByRole("combobox", { name: "Language" }));
    fireEvent.click(screen.getByRole("option", { name: GERMAN }));
    expect(within(hero()).getByText(/^Images · same as/)).toBeTruthy();
    fireEvent.click(
      within(hero()).getAllByRole("button", { name: "Remove" })[0]!,
    );
    expect(within(hero()).getByText("Images")).toBeTruthy();
    await waitFor(
      () => {
        const locales = calls("sites:save").at(-1)?.locales as
          { locale: string; images?: unknown }[] | undefined;
        expect(locales?.find((l) => l.locale === "de-DE")?.images).toEqual({
          hero: [{ assetId: "shot2" }],
        });
      },
    );
  });

  it("edits an image's appearance and stores it whole", async () => {
    await backend.mutation("sites:save", {
      projectId: "p1",
      expectedRevision: 1,
      locales: [
        {
          locale: "en-US",
          texts: { hero: { heading: "Plan your day" } },
          images: {
            hero: [{ assetId: "shot1", frame: "builtin:iphone-18-pro-black" }],
          },
        },
      ],
    });
    await mount();
    const hero = document.querySelector<HTMLElement>('[data-section="hero"]')!;
    fireEvent.click(within(hero).getByRole("button", { name: "Edit image" }));
    const dialog = screen.getByRole("dialog", { name: "Edit image" });
    expect(
      within(dialog).queryByRole("radiogroup", { name: "Crop" }),
    ).toBeNull();
    fireEvent.click(
      within(
        within(dialog).getByRole("radiogroup", { name: "Shadow" }),
      ).getByRole("radio", { name: "Strong" }),
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "Apply" }));
    await waitFor(
      () => {
        const en = (
          calls("sites:save").at(-1)?.locales as
            { locale: string; images?: unknown }[] | undefined
        )?.find((l) => l.locale === "en-US");
        expect(en?.images).toEqual({
          hero: [
            {
              assetId: "shot1",
              frame: "builtin:iphone-18-pro-black",
              appearance: {
                crop: "original",
                focalX: 50,
                focalY: 0,
                radius: 20,
                size: 100,
                shadow: "strong",
              },
            },
          ],
        });
      },
    );
  });

  it("shows an upload's refusal above the section's images", async () => {
    await mount();
    const hero = document.querySelector<HTMLElement>('[data-section="hero"]')!;
    const input = within(hero).getByTestId("images-upload");
    fireEvent.change(input, {
      target: { files: [new File(["x"], "a.gif", { type: "image/gif" })] },
    });
    expect(
      await within(hero).findByText(
        "Choose a PNG, JPEG or WebP image up to 20 MB.",
      ),
    ).toBeTruthy();
  });

  it("keeps the editor when the project's images cannot be read, and reads them on Try again", async () => {
    let failing = true;
    backend.handle({
      queries: {
        "assets:listEditorAssets": () => {
          if (failing) throw new Error("Assets are unavailable right now.");
          return ASSETS;
        },
      },
    });
    await mount();
    const failed = (await screen.findByText("The project's images and videos could not load")).closest("[role=alert]") as HTMLElement;
    expect(failed.textContent).toContain("Assets are unavailable right now.");
    expect(screen.getByText("Website", { selector: "h2" })).toBeTruthy();
    failing = false;
    fireEvent.click(within(failed).getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(screen.queryByText("The project's images and videos could not load")).toBeNull());
  });

  it("opens the group or section a click in the preview names", async () => {
    await mount();
    const frame = (await screen.findByTitle(
      "Website preview",
    )) as HTMLIFrameElement;
    const origin = new URL(frame.src).origin;
    const token = new URL(frame.src).pathname.split("/").at(-1);
    const select = (data: Record<string, unknown>) =>
      act(() => {
        window.dispatchEvent(
          new MessageEvent("message", {
            data: { type: SELECT_MESSAGE, token, ...data },
            origin,
            source: frame.contentWindow,
          }),
        );
      });
    select({ sectionId: "hero", field: "header" });
    expect(
      screen.getByRole("button", { name: "Header", expanded: true }),
    ).toBeTruthy();
    select({ sectionId: "hero", field: "stores" });
    expect(
      screen.getByRole("button", { name: "Download", expanded: true }),
    ).toBeTruthy();
    select({ sectionId: "faq", field: "items", index: 1, locale: "de-DE" });
    const faq = document.querySelector('[data-section="faq"]')!;
    expect(within(faq as HTMLElement).getByLabelText("Heading")).toBeTruthy();
    expect(
      screen.getByRole("combobox", { name: "Language" }).textContent,
    ).toContain(GERMAN);
    select({ sectionId: "feat", field: "heading" });
    expect(document.activeElement).toBe(
      document.querySelector('[data-section="feat"] [data-field="heading"]'),
    );
  });
});

describe("filling in with AI", () => {
  it("starts with the unfilled parts ticked and keeps the sections the user wrote", async () => {
    await mount();
    fireEvent.click(screen.getByRole("button", { name: "Fill in with AI" }));
    const dialog = screen.getByRole("dialog", { name: "Fill in with AI" });
    expect(
      within(dialog).getByText(
        "You changed some parts. Tick the ones AI may replace.",
      ),
    ).toBeTruthy();
    const box = (name: string | RegExp) =>
      within(dialog).getByRole("checkbox", { name }) as HTMLInputElement;
    expect(box("Sections and texts · keep mine").checked).toBe(false);
    expect([
      box("Images").checked,
      box("Colors and font").checked,
      box("SEO").checked,
    ]).toEqual([true, true, true]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Game" }));
    expect(
      (within(dialog).getByRole("textbox") as HTMLTextAreaElement).value,
    ).toMatch(/^This is a game\./);
    fireEvent.click(within(dialog).getByRole("button", { name: "Generate" }));
    await waitFor(() =>
      expect(
        screen.queryByRole("dialog", { name: "Fill in with AI" }),
      ).toBeNull(),
    );
    expect(calls("ai/siteCopy:generateSite")[0]).toMatchObject({
      projectId: "p1",
      projectName: "Planner",
      locale: "en-US",
      screenshotCount: 2,
      imageAssetIds: ["shot1", "shot2"],
    });
    await waitFor(
      () => {
        const saved = calls("sites:save").at(-1);
        expect((saved?.settings as SiteSettings | undefined)?.theme.font).toBe(
          "friendly",
        );
        const en = (
          saved?.locales as {
            locale: string;
            texts?: Record<string, unknown>;
            meta?: unknown;
          }[]
        ).find((l) => l.locale === "en-US");
        expect(en?.texts?.hero).toEqual({ heading: "Plan your day" });
        expect(en?.meta).toEqual({
          title: "Planner: made simple",
          description: "Everything Planner does, in one place.",
        });
      },
    );
    expect(lastSettings()?.sections.map((s) => s.id)).toEqual([
      "hero",
      "feat",
      "faq",
    ]);
  });
});

describe("translating the website", () => {
  it("replaces the translated sections' texts of each chosen language as one undo step", async () => {
    await backend.mutation("sites:save", {
      projectId: "p1",
      expectedRevision: 1,
      locales: [
        {
          locale: "de-DE",
          texts: {
            faq: { heading: "Fragen" },
            hero: { heading: "Alt", navigationLabel: "Start" },
          },
        },
      ],
    });
    await mount();
    fireEvent.click(screen.getByRole("button", { name: "Translate" }));
    const dialog = screen.getByRole("dialog", { name: "Translate website" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Translate" }));
    await waitFor(() =>
      expect(calls("ai/siteCopy:translateSiteCopy")).toHaveLength(1),
    );
    expect(calls("ai/siteCopy:translateSiteCopy")[0]).toEqual({
      projectId: "p1",
      sourceLocale: "en-US",
      targetLocales: ["de-DE"],
      texts: { hero: { heading: "Plan your day" } },
      meta: { title: "", description: "" },
    });
    await waitFor(
      () => {
        const de = (
          calls("sites:save").at(-1)?.locales as
            { locale: string; texts?: unknown }[] | undefined
        )?.find((l) => l.locale === "de-DE");
        expect(de?.texts).toEqual({
          faq: { heading: "Fragen" },
          hero: { heading: "[de-DE] Plan your day" },
        });
      },
    );
  });
});

describe("the publish dialog", () => {
  it("checks every image before publishing and lists the button destinations", async () => {
    const state = {
      settings: {
        ...SETTINGS,
        links: { appStoreUrl: "https://apps.apple.com/app/id1" },
        header: {
          links: [
            {
              type: "custom" as const,
              id: "blog",
              url: "https://planner.example/blog",
              labels: { "en-US": "Blog" },
            },
          ],
        },
      },
      drafts: {
        "en-US": {
          texts: { hero: { heading: "Plan" } },
          images: { hero: [{ assetId: "shot1" }, { assetId: "shot2" }] },
        },
      },
    };
    const editor = {
      state,
      revision: 1,
      answer: { site: { revision: 1 }, defaults: {}, publishedContent: null },
    } as unknown as Parameters<typeof PublishDialog>[0]["editor"];
    let fail: () => void = () => {};
    const load = (url: string) =>
      url.endsWith("2.png")
        ? new Promise<void>((_, reject) => (fail = () => reject(new Error())))
        : Promise.resolve();
    render(
      <BackendContext.Provider value={backend}>
        <PublishDialog
          projectId="p1"
          snapshot={takeSnapshot(state, 1)}
          editor={editor}
          host="planner"
          primary="en-US"
          languages={["en-US"]}
          assets={ASSETS}
          saved
          hasErrors={false}
          onSnapshot={() => {}}
          load={load}
        />
      </BackendContext.Provider>,
    );
    expect(screen.getByText("Checking images…")).toBeTruthy();
    expect(
      (
        screen.getByRole("button", {
          name: "Publish website",
        }) as HTMLButtonElement
      ).disabled,
    ).toBe(true);
    await act(async () => fail());
    expect(
      await screen.findByText(
        "Images that could not load: English (U.S.) · Plan",
      ),
    ).toBeTruthy();
    fireEvent.click(
      screen.getByRole("button", { name: "Button destinations" }),
    );
    expect(
      [...document.querySelectorAll(".pages-destinations li")].map(
        (li) => li.textContent,
      ),
    ).toEqual([
      "App Store https://apps.apple.com/app/id1",
      "Blog https://planner.example/blog",
    ]);
  });
});

// The hosted one-page website: its settings record (shared by all languages), one draft per
// language, their limits and validation, the section catalogue and the page templates.
// Pure: the editor, the preview, publishing and the agent tools all build on it.
import { z } from "zod";

export const SITE_LIMITS = {
  sections: 12,
  sectionId: 16,
  heading: 120,
  body: 1200,
  items: 8,
  itemTitle: 160,
  itemText: 700,
  images: 8,
  navigationLabel: 40,
  address: 300,
  searchTitle: 70,
  searchDescription: 170,
  assetId: 200,
  headerLinks: 6,
  frameId: 100,
} as const;

export const SECTION_TYPES = [
  "hero",
  "features",
  "gallery",
  "faq",
  "banner",
  "text",
  "comparison",
  "reviews",
  "video",
] as const;
export type SectionType = (typeof SECTION_TYPES)[number];

export const SECTION_LAYOUTS = [
  "center",
  "split",
  "rows",
  "showcase",
  "grid",
  "strip",
  "marquee",
  "image-left",
  "image-right",
] as const;
export type SectionLayout = (typeof SECTION_LAYOUTS)[number];

export const SITE_FONTS = [
  "modern",
  "friendly",
  "elegant",
  "technical",
] as const;
export type SiteFont = (typeof SITE_FONTS)[number];

export const LEGAL_PAGES = ["privacy", "terms", "support"] as const;
export type LegalPage = (typeof LEGAL_PAGES)[number];

const colour = z.string().regex(/^#[0-9a-fA-F]{6}$/);
const address = z.string().max(SITE_LIMITS.address);
const assetId = z.string().min(1).max(SITE_LIMITS.assetId);
const sectionId = z.string().regex(/^[a-z0-9]{1,16}$/);

export const siteThemeSchema = z.strictObject({
  accent: colour,
  background: colour,
  font: z.enum(SITE_FONTS),
  backgroundImageAssetId: assetId.optional(),
});

export const siteSectionSchema = z.strictObject({
  id: sectionId,
  type: z.enum(SECTION_TYPES),
  layout: z.enum(SECTION_LAYOUTS).optional(),
  videoUrl: address.optional(),
  stores: z.boolean().optional(),
  logo: z.boolean().optional(),
  background: z
    .strictObject({
      color: colour.optional(),
      imageAssetId: assetId.optional(),
    })
    .optional(),
});

export const siteHeaderLinkSchema = z.discriminatedUnion("type", [
  z.strictObject({
    type: z.literal("custom"),
    id: sectionId,
    url: address,
    labels: z.record(z.string(), z.string().max(SITE_LIMITS.navigationLabel)),
  }),
  z.strictObject({ type: z.literal("section"), id: sectionId }),
  z.strictObject({ type: z.literal("page"), page: z.enum(LEGAL_PAGES) }),
]);

export const siteHeaderSchema = z.strictObject({
  showLogo: z.boolean().optional(),
  showName: z.boolean().optional(),
  languages: z.boolean().optional(),
  button: z.boolean().optional(),
  links: z.array(siteHeaderLinkSchema).max(SITE_LIMITS.headerLinks).optional(),
});

export const siteSettingsSchema = z.strictObject({
  theme: siteThemeSchema,
  sections: z.array(siteSectionSchema).max(SITE_LIMITS.sections),
  links: z.strictObject({
    appStoreUrl: address.optional(),
    playStoreUrl: address.optional(),
  }),
  appLinks: z.strictObject({
    appleTeamId: z.string().optional(),
    iosBundleId: z.string().optional(),
    androidPackage: z.string().optional(),
    androidFingerprints: z.array(z.string()).optional(),
  }),
  seo: z
    .strictObject({
      shareImageAssetId: assetId.optional(),
      hidden: z.boolean().optional(),
    })
    .optional(),
  header: siteHeaderSchema.optional(),
});

/** How a section's picture is cut, placed and framed. */
export const imageAppearanceSchema = z.strictObject({
  crop: z.enum(["original", "square", "landscape", "portrait"]),
  focalX: z.number().min(0).max(100),
  focalY: z.number().min(0).max(100),
  radius: z.number().min(0).max(48),
  size: z.number().min(50).max(100),
  shadow: z.enum(["none", "soft", "strong"]),
});

export const siteImageSchema = z.strictObject({
  assetId,
  frame: z.string().max(SITE_LIMITS.frameId).optional(),
  appearance: imageAppearanceSchema.optional(),
});

export const sectionTextsSchema = z.strictObject({
  navigationLabel: z.string().max(SITE_LIMITS.navigationLabel).optional(),
  heading: z.string().max(SITE_LIMITS.heading).optional(),
  body: z.string().max(SITE_LIMITS.body).optional(),
  items: z
    .array(
      z.strictObject({
        title: z.string().max(SITE_LIMITS.itemTitle),
        text: z.string().max(SITE_LIMITS.itemText),
      }),
    )
    .max(SITE_LIMITS.items)
    .optional(),
});

export const siteLocaleDraftSchema = z.strictObject({
  locale: z.string().min(2).max(20),
  texts: z.record(z.string(), sectionTextsSchema).optional(),
  images: z
    .record(z.string(), z.array(siteImageSchema).max(SITE_LIMITS.images))
    .optional(),
  meta: z
    .strictObject({
      title: z.string().max(SITE_LIMITS.searchTitle),
      description: z.string().max(SITE_LIMITS.searchDescription),
    })
    .optional(),
});

export type SiteTheme = z.infer<typeof siteThemeSchema>;
export type SiteSection = z.infer<typeof siteSectionSchema>;
export type SiteHeaderLink = z.infer<typeof siteHeaderLinkSchema>;
export type SiteHeader = z.infer<typeof siteHeaderSchema>;
export type SiteSettings = z.infer<typeof siteSettingsSchema>;
export type SiteImage = z.infer<typeof siteImageSchema>;
export type SectionTexts = z.infer<typeof sectionTextsSchema>;
export type SiteLocaleDraft = z.infer<typeof siteLocaleDraftSchema>;
/** Drafts by locale. */
export type SiteDrafts = Readonly<Record<string, SiteLocaleDraft>>;

export interface SectionKind {
  type: SectionType;
  label: string;
  /** First is the default. */
  layouts: readonly SectionLayout[];
}

/** In the order "Add section" offers them. */
export const SECTION_CATALOGUE: readonly SectionKind[] = [
  { type: "hero", label: "Hero", layouts: ["center", "split", "image-left"] },
  {
    type: "features",
    label: "Features",
    layouts: ["rows", "showcase", "grid", "image-left", "image-right"],
  },
  {
    type: "gallery",
    label: "Screenshots",
    layouts: ["strip", "marquee", "grid"],
  },
  { type: "faq", label: "Questions", layouts: [] },
  { type: "banner", label: "Download banner", layouts: [] },
  { type: "text", label: "Text", layouts: [] },
  { type: "comparison", label: "Plan comparison", layouts: [] },
  { type: "reviews", label: "Reviews", layouts: [] },
  { type: "video", label: "Video", layouts: [] },
];

export const LAYOUT_LABELS: Readonly<Record<SectionLayout, string>> = {
  center: "Centered",
  split: "Text beside image",
  "image-left": "Image on the left",
  "image-right": "Image on the right",
  rows: "Rows with images",
  showcase: "Interactive showcase",
  grid: "Grid",
  strip: "Carousel",
  marquee: "Moving gallery",
};

export const FONT_LABELS: Readonly<Record<SiteFont, string>> = {
  modern: "Modern",
  friendly: "Friendly",
  elegant: "Elegant",
  technical: "Technical",
};

export const DEFAULT_THEME: SiteTheme = {
  accent: "#2563eb",
  background: "#ffffff",
  font: "modern",
};

export function sectionKind(type: SectionType): SectionKind {
  return (
    SECTION_CATALOGUE.find((kind) => kind.type === type) ?? {
      type,
      label: type,
      layouts: [],
    }
  );
}

/** Whether the section shows images in its layout ("grid" features show none). */
export function sectionHasImages(
  section: Pick<SiteSection, "type" | "layout">,
): boolean {
  if (section.type === "hero" || section.type === "gallery") return true;
  if (section.type === "features") return (section.layout ?? "rows") !== "grid";
  return false;
}

export type RandomSource = () => number;

export function freshSectionId(random: RandomSource = Math.random): string {
  return random().toString(36).slice(2, 10) || "s";
}

export function newSection(
  type: SectionType,
  random: RandomSource = Math.random,
): SiteSection {
  const section: SiteSection = { id: freshSectionId(random), type };
  const layouts = sectionKind(type).layouts;
  if (layouts.length > 0) section.layout = layouts[0];
  if (type === "hero" || type === "banner") section.stores = true;
  return section;
}

export function logoShown(
  section: Pick<SiteSection, "type" | "logo">,
): boolean {
  return section.logo ?? section.type === "banner";
}

export function emptyDraft(locale: string): SiteLocaleDraft {
  return {
    locale,
    texts: {},
    images: {},
    meta: { title: "", description: "" },
  };
}

export function newSite(random: RandomSource = Math.random): SiteSettings {
  return {
    theme: { ...DEFAULT_THEME },
    sections: templateSections("spotlight", random),
    links: {},
    appLinks: {},
    seo: {},
  };
}

export interface HeaderWithDefaults {
  showLogo: boolean;
  showName: boolean;
  languages: boolean;
  button: boolean;
  links: SiteHeaderLink[];
}

export function headerWithDefaults(
  header: SiteHeader | undefined,
  sections: readonly SiteSection[],
): HeaderWithDefaults {
  const defaultLinks: SiteHeaderLink[] = [];
  for (const type of ["features", "faq"] as const) {
    const found = sections.find((section) => section.type === type);
    if (found) defaultLinks.push({ type: "section", id: found.id });
  }
  return {
    showLogo: header?.showLogo ?? true,
    showName: header?.showName ?? true,
    languages: header?.languages ?? false,
    button: header?.button ?? true,
    links: header?.links ?? defaultLinks,
  };
}

function parseUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/;
const YOUTUBE_HOSTS = new Set([
  "youtube.com",
  "www.youtube.com",
  "m.youtube.com",
]);

function youtubeId(url: URL): string | null {
  if (url.hostname === "youtu.be") return url.pathname.slice(1);
  if (!YOUTUBE_HOSTS.has(url.hostname)) return null;
  if (url.pathname === "/watch") return url.searchParams.get("v");
  const match = /^\/(?:shorts|embed)\/([^/]*)$/.exec(url.pathname);
  return match?.[1] ?? null;
}

/** The embeddable player address of a YouTube or Vimeo link, or null for any other link. */
export function videoEmbedUrl(link: string): string | null {
  const url = parseUrl(link.trim());
  if (!url || url.protocol !== "https:") return null;
  const id = youtubeId(url);
  if (id !== null)
    return YOUTUBE_ID.test(id)
      ? `https://www.youtube-nocookie.com/embed/${id}`
      : null;
  if (url.hostname === "vimeo.com" || url.hostname === "www.vimeo.com") {
    const match = /^\/(\d+)$/.exec(url.pathname);
    return match ? `https://player.vimeo.com/video/${match[1]}` : null;
  }
  return null;
}

const LINK_SCHEMES = new Set(["https:", "http:", "mailto:", "tel:"]);

/** A header link may point to a web page, an email address or a phone number. */
export function isValidHeaderLink(link: string): boolean {
  const url = parseUrl(link.trim());
  return url !== null && LINK_SCHEMES.has(url.protocol);
}

export function normalizeFingerprint(text: string): string {
  const hex = text.replace(/[^0-9a-fA-F]/g, "").toUpperCase();
  if (hex.length === 64) return hex.match(/../g)!.join(":");
  return text.trim().toUpperCase();
}

const FINGERPRINT = /^[0-9A-F]{2}(?::[0-9A-F]{2}){31}$/;

export function isValidFingerprint(text: string): boolean {
  return FINGERPRINT.test(text);
}

export type SiteFieldKey =
  | "header"
  | "video"
  | "appStoreUrl"
  | "playStoreUrl"
  | "appleTeamId"
  | "iosBundleId"
  | "androidPackage"
  | "androidFingerprints";

export type SiteFieldErrors = Partial<Record<SiteFieldKey, string>>;

function storeLinkError(value: string | undefined): string | undefined {
  const text = value?.trim() ?? "";
  if (text === "") return undefined;
  const url = parseUrl(text);
  if (!url) return "Not a valid link";
  return url.protocol === "https:" ? undefined : "Starts with https://";
}

/** Field messages; while any exists the settings are neither saved nor published. */
export function validateSiteSettings(settings: SiteSettings): SiteFieldErrors {
  const errors: SiteFieldErrors = {};
  const customLinks = (settings.header?.links ?? []).filter(
    (link) => link.type === "custom",
  );
  if (customLinks.some((link) => !isValidHeaderLink(link.url))) {
    errors.header = "Enter a web, email or phone link.";
  }
  if (
    settings.sections.some(
      (s) => s.videoUrl?.trim() && videoEmbedUrl(s.videoUrl) === null,
    )
  ) {
    errors.video = "Use a YouTube or Vimeo link.";
  }
  const appStore = storeLinkError(settings.links.appStoreUrl);
  if (appStore) errors.appStoreUrl = appStore;
  const playStore = storeLinkError(settings.links.playStoreUrl);
  if (playStore) errors.playStoreUrl = playStore;

  const { appleTeamId, iosBundleId, androidPackage, androidFingerprints } =
    settings.appLinks;
  const teamId = appleTeamId?.trim() ?? "";
  if (teamId && !/^[A-Z0-9]{10}$/.test(teamId))
    errors.appleTeamId = "10 letters or digits";
  const bundleId = iosBundleId?.trim() ?? "";
  if (bundleId && !/^[A-Za-z0-9.-]{1,155}$/.test(bundleId)) {
    errors.iosBundleId = "Not a valid bundle ID";
  }
  const packageName = androidPackage?.trim() ?? "";
  if (
    packageName &&
    !/^[A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z][A-Za-z0-9_]*)+$/.test(packageName)
  ) {
    errors.androidPackage = "Not a valid package name";
  }
  const badFingerprint = (androidFingerprints ?? []).some(
    (line) =>
      line.trim() !== "" && !isValidFingerprint(normalizeFingerprint(line)),
  );
  if (badFingerprint) errors.androidFingerprints = "32 pairs like AB:CD:…";
  return errors;
}

function withoutEmpty<T extends object>(record: T): Partial<T> {
  const kept: Partial<T> = {};
  for (const [key, value] of Object.entries(record) as [keyof T, unknown][]) {
    if (
      value === undefined ||
      value === "" ||
      (Array.isArray(value) && value.length === 0)
    )
      continue;
    kept[key] = value as T[keyof T];
  }
  return kept;
}

/** The settings as they are stored: addresses and app-link values trimmed, empty ones left out. */
export function savedSiteSettings(settings: SiteSettings): SiteSettings {
  const saved: SiteSettings = {
    theme: settings.theme,
    sections: settings.sections,
    links: withoutEmpty({
      appStoreUrl: settings.links.appStoreUrl?.trim(),
      playStoreUrl: settings.links.playStoreUrl?.trim(),
    }),
    appLinks: withoutEmpty({
      appleTeamId: settings.appLinks.appleTeamId?.trim(),
      iosBundleId: settings.appLinks.iosBundleId?.trim(),
      androidPackage: settings.appLinks.androidPackage?.trim(),
      androidFingerprints: (settings.appLinks.androidFingerprints ?? [])
        .map((line) => line.trim())
        .filter((line) => line !== ""),
    }),
  };
  if (settings.seo !== undefined) saved.seo = settings.seo;
  if (settings.header !== undefined) saved.header = settings.header;
  return saved;
}

export const TEMPLATE_IDS = [
  "spotlight",
  "gallery",
  "minimal",
  "game",
  "productivity",
  "fitness",
] as const;
export type TemplateId = (typeof TEMPLATE_IDS)[number];

export interface SiteTemplate {
  id: TemplateId;
  label: string;
  description: string;
  sections: readonly (readonly [SectionType, SectionLayout?])[];
}

export const SITE_TEMPLATES: readonly SiteTemplate[] = [
  {
    id: "spotlight",
    label: "Spotlight",
    description: "A clear introduction with features and answers.",
    sections: [["hero", "center"], ["features", "rows"], ["faq"], ["banner"]],
  },
  {
    id: "gallery",
    label: "Gallery",
    description: "Let screenshots tell the story.",
    sections: [
      ["hero", "split"],
      ["gallery"],
      ["features", "grid"],
      ["faq"],
      ["banner"],
    ],
  },
  {
    id: "minimal",
    label: "Minimal",
    description: "Only the essentials, on one short page.",
    sections: [["hero", "center"], ["features", "grid"], ["banner"]],
  },
  {
    id: "game",
    label: "Game",
    description: "Show the gameplay and invite people to play.",
    sections: [
      ["hero", "split"],
      ["gallery"],
      ["features", "grid"],
      ["faq"],
      ["banner"],
    ],
  },
  {
    id: "productivity",
    label: "Productivity",
    description: "Explain the benefits and compare your plans.",
    sections: [
      ["hero", "image-left"],
      ["features", "rows"],
      ["comparison"],
      ["faq"],
      ["banner"],
    ],
  },
  {
    id: "fitness",
    label: "Fitness",
    description: "Show the routine and make getting started easy.",
    sections: [
      ["hero", "split"],
      ["features", "image-right"],
      ["gallery"],
      ["faq"],
      ["banner"],
    ],
  },
];

export function findTemplate(id: string): SiteTemplate | undefined {
  return SITE_TEMPLATES.find((template) => template.id === id);
}

/** A fresh id not in `used` (which it joins). */
function unusedSectionId(used: Set<string>, random: RandomSource): string {
  let id = freshSectionId(random);
  for (let tries = 0; used.has(id); tries++) {
    id = tries < 20 ? freshSectionId(random) : `s${tries}`;
  }
  used.add(id);
  return id;
}

function templateSections(
  id: TemplateId,
  random: RandomSource,
  used: Set<string> = new Set(),
): SiteSection[] {
  const template = findTemplate(id)!;
  return template.sections.map(([type, layout]) => {
    const section = newSection(type, random);
    if (used.has(section.id)) section.id = unusedSectionId(used, random);
    else used.add(section.id);
    if (layout) section.layout = layout;
    return section;
  });
}

// Ten phrases per language: 0-1 play, 2-3 focus, 4-5 rhythm (hero heading and body of the
// game-like, productivity and fitness templates), 6 features, 7 gallery, 8 questions, 9 banner.
type Phrases = readonly [
  string,
  string,
  string,
  string,
  string,
  string,
  string,
  string,
  string,
  string,
];

const STARTER_PHRASES: Readonly<Record<string, Phrases>> = {
  en: [
    "Make time for a little play",
    "Discover your next favourite game.",
    "More focus. Less friction.",
    "Make room for the work that matters.",
    "Find your rhythm",
    "Make movement part of your everyday.",
    "Made for your everyday",
    "Take a closer look",
    "Your questions, answered",
    "Ready to get started?",
  ],
  sk: [
    "Nájdite si čas na trochu hry",
    "Objavte svoju ďalšiu obľúbenú hru.",
    "Viac sústredenia. Menej trenia.",
    "Urobte miesto pre prácu, na ktorej záleží.",
    "Nájdite svoj rytmus",
    "Urobte z pohybu súčasť každého dňa.",
    "Vytvorené pre váš každý deň",
    "Pozrite sa bližšie",
    "Odpovede na vaše otázky",
    "Pripravení začať?",
  ],
  cs: [
    "Najděte si čas na trochu hry",
    "Objevte svou další oblíbenou hru.",
    "Více soustředění. Méně tření.",
    "Udělejte místo pro práci, na které záleží.",
    "Najděte svůj rytmus",
    "Udělejte z pohybu součást každého dne.",
    "Vytvořeno pro váš každý den",
    "Podívejte se blíž",
    "Odpovědi na vaše otázky",
    "Připraveni začít?",
  ],
  de: [
    "Nimm dir Zeit für ein bisschen Spiel",
    "Entdecke dein nächstes Lieblingsspiel.",
    "Mehr Fokus. Weniger Reibung.",
    "Schaffe Raum für die Arbeit, die zählt.",
    "Finde deinen Rhythmus",
    "Mach Bewegung zu einem Teil deines Alltags.",
    "Gemacht für deinen Alltag",
    "Sieh genauer hin",
    "Deine Fragen, beantwortet",
    "Bereit loszulegen?",
  ],
  fr: [
    "Prenez le temps de jouer un peu",
    "Découvrez votre prochain jeu préféré.",
    "Plus de concentration. Moins de friction.",
    "Faites de la place pour le travail qui compte.",
    "Trouvez votre rythme",
    "Faites du mouvement une partie de votre quotidien.",
    "Conçu pour votre quotidien",
    "Regardez de plus près",
    "Vos questions, nos réponses",
    "Prêt à commencer ?",
  ],
  es: [
    "Haz tiempo para jugar un poco",
    "Descubre tu próximo juego favorito.",
    "Más concentración. Menos fricción.",
    "Haz espacio para el trabajo que importa.",
    "Encuentra tu ritmo",
    "Haz del movimiento parte de tu día a día.",
    "Hecho para tu día a día",
    "Míralo más de cerca",
    "Tus preguntas, respondidas",
    "¿Listo para empezar?",
  ],
  pt: [
    "Arranje tempo para jogar um pouco",
    "Descubra o seu próximo jogo favorito.",
    "Mais foco. Menos atrito.",
    "Abra espaço para o trabalho que importa.",
    "Encontre o seu ritmo",
    "Faça do movimento parte do seu dia a dia.",
    "Feito para o seu dia a dia",
    "Veja mais de perto",
    "As suas perguntas, respondidas",
    "Pronto para começar?",
  ],
  it: [
    "Trova il tempo per giocare un po'",
    "Scopri il tuo prossimo gioco preferito.",
    "Più concentrazione. Meno attrito.",
    "Fai spazio al lavoro che conta.",
    "Trova il tuo ritmo",
    "Rendi il movimento parte della tua giornata.",
    "Fatto per la tua giornata",
    "Dai un'occhiata più da vicino",
    "Le tue domande, con risposta",
    "Pronto per iniziare?",
  ],
  nl: [
    "Maak tijd voor een beetje spel",
    "Ontdek je volgende favoriete game.",
    "Meer focus. Minder frictie.",
    "Maak ruimte voor het werk dat ertoe doet.",
    "Vind je ritme",
    "Maak beweging onderdeel van je dag.",
    "Gemaakt voor elke dag",
    "Bekijk het van dichterbij",
    "Je vragen, beantwoord",
    "Klaar om te beginnen?",
  ],
  pl: [
    "Znajdź czas na odrobinę zabawy",
    "Odkryj swoją następną ulubioną grę.",
    "Więcej skupienia. Mniej tarcia.",
    "Zrób miejsce na pracę, która ma znaczenie.",
    "Znajdź swój rytm",
    "Niech ruch stanie się częścią Twojej codzienności.",
    "Stworzone na co dzień",
    "Przyjrzyj się bliżej",
    "Odpowiedzi na Twoje pytania",
    "Gotowy, by zacząć?",
  ],
  sv: [
    "Ta dig tid för lite lek",
    "Upptäck ditt nästa favoritspel.",
    "Mer fokus. Mindre friktion.",
    "Ge plats åt det arbete som betyder något.",
    "Hitta din rytm",
    "Gör rörelse till en del av din vardag.",
    "Gjord för din vardag",
    "Ta en närmare titt",
    "Dina frågor, besvarade",
    "Redo att komma igång?",
  ],
  ru: [
    "Найдите время немного поиграть",
    "Откройте свою следующую любимую игру.",
    "Больше фокуса. Меньше трения.",
    "Освободите место для работы, которая важна.",
    "Найдите свой ритм",
    "Сделайте движение частью каждого дня.",
    "Создано для каждого дня",
    "Посмотрите поближе",
    "Ответы на ваши вопросы",
    "Готовы начать?",
  ],
  uk: [
    "Знайдіть час трохи пограти",
    "Відкрийте свою наступну улюблену гру.",
    "Більше фокусу. Менше тертя.",
    "Звільніть місце для роботи, яка має значення.",
    "Знайдіть свій ритм",
    "Зробіть рух частиною кожного дня.",
    "Створено для кожного дня",
    "Погляньте ближче",
    "Відповіді на ваші запитання",
    "Готові почати?",
  ],
  tr: [
    "Biraz oyuna zaman ayırın",
    "Bir sonraki favori oyununuzu keşfedin.",
    "Daha fazla odak. Daha az sürtünme.",
    "Önemli olan işe yer açın.",
    "Ritminizi bulun",
    "Hareketi gününüzün bir parçası yapın.",
    "Her gününüz için tasarlandı",
    "Daha yakından bakın",
    "Sorularınız, yanıtlarıyla",
    "Başlamaya hazır mısınız?",
  ],
  ja: [
    "ちょっと遊ぶ時間をつくろう",
    "次のお気に入りのゲームを見つけよう。",
    "もっと集中、もっとスムーズに。",
    "大切な仕事のための時間をつくろう。",
    "自分のリズムを見つけよう",
    "体を動かすことを毎日の習慣に。",
    "毎日のためにつくられました",
    "もっと詳しく見る",
    "よくある質問",
    "さあ、始めましょう",
  ],
  ko: [
    "잠깐의 놀이 시간을 가져보세요",
    "다음으로 좋아하게 될 게임을 찾아보세요.",
    "더 많은 집중. 더 적은 마찰.",
    "중요한 일을 위한 여유를 만드세요.",
    "나만의 리듬을 찾으세요",
    "움직임을 일상의 일부로 만드세요.",
    "당신의 일상을 위해 만들었습니다",
    "자세히 살펴보세요",
    "자주 묻는 질문",
    "시작할 준비가 되셨나요?",
  ],
  zh: [
    "抽点时间玩一玩",
    "发现你的下一款心爱游戏。",
    "更专注，更顺畅。",
    "为真正重要的工作腾出空间。",
    "找到你的节奏",
    "让运动成为日常的一部分。",
    "为你的日常而打造",
    "仔细看看",
    "你的问题，我们来解答",
    "准备好开始了吗？",
  ],
};

export interface StarterText {
  heading: string;
  body?: string;
}

/** Starter heading and body per section type for a template in the locale's language. */
export function starterTexts(
  template: TemplateId,
  locale: string,
): Partial<Record<SectionType, StarterText>> | null {
  const language = locale.split("-")[0] ?? "";
  const phrases = STARTER_PHRASES[language.toLowerCase()];
  if (!phrases) return null;
  const heroStart: 0 | 2 | 4 =
    template === "productivity" ? 2 : template === "fitness" ? 4 : 0;
  return {
    hero: {
      heading: phrases[heroStart] ?? "",
      body: phrases[heroStart + 1] ?? "",
    },
    features: { heading: phrases[6] },
    gallery: { heading: phrases[7] },
    faq: { heading: phrases[8] },
    banner: { heading: phrases[9] },
  };
}

function withoutUndefined<T extends object>(record: T): T {
  return Object.fromEntries(
    Object.entries(record).filter(([, v]) => v !== undefined),
  ) as T;
}

function hasValue(value: string | readonly unknown[] | undefined): boolean {
  if (value === undefined) return false;
  return typeof value === "string" ? value.trim() !== "" : value.length > 0;
}

export interface AppliedTemplate {
  settings: SiteSettings;
  drafts: Record<string, SiteLocaleDraft>;
}

/**
 * Lays the template's sections over the site: each template section takes the first unused
 * existing section of its type (keeping its id and background), unmatched sections are dropped
 * from the page (their drafts stay). With starter text, empty headings and bodies are filled.
 */
export function applyTemplate(
  settings: SiteSettings,
  drafts: SiteDrafts,
  templateId: TemplateId,
  locales: readonly string[],
  withStarterText: boolean,
  random: RandomSource = Math.random,
): AppliedTemplate {
  const taken = new Set<string>();
  const used = new Set(settings.sections.map((section) => section.id));
  const sections = templateSections(templateId, random, used).map((fresh) => {
    const existing = settings.sections.find(
      (s) => s.type === fresh.type && !taken.has(s.id),
    );
    if (!existing) return fresh;
    taken.add(existing.id);
    return withoutUndefined({
      ...existing,
      ...fresh,
      id: existing.id,
      background: existing.background,
    });
  });
  const nextDrafts: Record<string, SiteLocaleDraft> = { ...drafts };
  if (withStarterText) {
    for (const locale of locales) {
      const starters = starterTexts(templateId, locale);
      if (!starters) continue;
      const draft = drafts[locale] ?? emptyDraft(locale);
      const texts = { ...draft.texts };
      for (const section of sections) {
        const starter = starters[section.type];
        if (!starter) continue;
        const current = texts[section.id] ?? {};
        const merged: SectionTexts = { ...current };
        if (!hasValue(current.heading)) merged.heading = starter.heading;
        if (starter.body !== undefined && !hasValue(current.body))
          merged.body = starter.body;
        texts[section.id] = merged;
      }
      nextDrafts[locale] = { ...draft, texts };
    }
  }
  return { settings: { ...settings, sections }, drafts: nextDrafts };
}

/** Copies a section (with its texts and images in every language) right after itself. */
export function duplicateSection(
  settings: SiteSettings,
  drafts: SiteDrafts,
  sectionId: string,
  random: RandomSource = Math.random,
): AppliedTemplate {
  const index = settings.sections.findIndex(
    (section) => section.id === sectionId,
  );
  if (index < 0 || settings.sections.length >= SITE_LIMITS.sections) {
    return { settings, drafts: { ...drafts } };
  }
  const id = unusedSectionId(
    new Set(settings.sections.map((section) => section.id)),
    random,
  );
  const copy: SiteSection = {
    ...structuredClone(settings.sections[index]!),
    id,
  };
  const sections = [...settings.sections];
  sections.splice(index + 1, 0, copy);
  const nextDrafts: Record<string, SiteLocaleDraft> = {};
  for (const [locale, draft] of Object.entries(drafts)) {
    const next: SiteLocaleDraft = { ...draft };
    if (draft.texts?.[sectionId]) {
      next.texts = {
        ...draft.texts,
        [id]: structuredClone(draft.texts[sectionId]),
      };
    }
    if (draft.images?.[sectionId]) {
      next.images = {
        ...draft.images,
        [id]: structuredClone(draft.images[sectionId]),
      };
    }
    nextDrafts[locale] = next;
  }
  return { settings: { ...settings, sections }, drafts: nextDrafts };
}

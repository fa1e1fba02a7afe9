// The locale sets the interface ships, each under the one namespace. The first
// page carries only the fallback's groups it draws; the whole fallback and
// every other set are chunks of their own, loaded when needed.
import firstPageGroups from "virtual:first-page-strings";

export type TranslationSet = { [key: string]: string | TranslationSet };

export interface LocaleInfo {
  readonly code: string;
  /** Label in the language list of the settings. */
  readonly label: string;
}

export const FALLBACK_LOCALE = "en-US";

export const LOCALES: readonly LocaleInfo[] = [
  { code: "en-US", label: "English (US)" },
  { code: "en-GB", label: "English (UK)" },
  { code: "en-CA", label: "English (Canada)" },
  { code: "fr-FR", label: "French" },
  { code: "fr-CA", label: "French (Canada)" },
  { code: "es-ES", label: "Spanish" },
  { code: "es-US", label: "Spanish (US)" },
  { code: "nb-NO", label: "Norwegian" },
];

/** The fallback's groups the welcome page draws, present from the start. */
export const FIRST_PAGE_RESOURCES: TranslationSet = firstPageGroups;

const loaders = import.meta.glob<TranslationSet>("./*.json", { import: "default" });

/** The whole fallback set. */
export const loadFallbackResources = loaders[`./${FALLBACK_LOCALE}.json`]!;

/** Loads a shipped locale set other than the fallback; undefined for a code we do not ship. */
export function localeLoader(code: string): (() => Promise<TranslationSet>) | undefined {
  return code === FALLBACK_LOCALE ? undefined : loaders[`./${code}.json`];
}

/** The codes whose sets load on demand. */
export const ON_DEMAND_LOCALES: readonly string[] = Object.keys(loaders)
  .map((path) => path.replace(/^\.\/(.*)\.json$/, "$1"))
  .filter((code) => code !== FALLBACK_LOCALE);

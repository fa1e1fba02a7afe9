// The locale sets the interface ships, each under the one namespace. Only the
// fallback is part of the first page; every other set is its own chunk,
// loaded when the language is chosen.
import enUS from "./en-US.json";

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

/** The fallback set, always present. */
export const FALLBACK_RESOURCES: TranslationSet = enUS;

const loaders = import.meta.glob<TranslationSet>(["./*.json", "!./en-US.json"], { import: "default" });

/** Loads a shipped locale set other than the fallback; undefined for a code we do not ship. */
export function localeLoader(code: string): (() => Promise<TranslationSet>) | undefined {
  return loaders[`./${code}.json`];
}

/** The codes whose sets load on demand. */
export const ON_DEMAND_LOCALES: readonly string[] = Object.keys(loaders).map((path) =>
  path.replace(/^\.\/(.*)\.json$/, "$1"),
);

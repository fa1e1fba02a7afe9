// The locale sets the interface ships, each under the one namespace.
import enCA from "./en-CA.json";
import enGB from "./en-GB.json";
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
];

export const LOCALE_RESOURCES: Record<string, { translation: TranslationSet }> = {
  "en-US": { translation: enUS },
  "en-GB": { translation: enGB },
  "en-CA": { translation: enCA },
};

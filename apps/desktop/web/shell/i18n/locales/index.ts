// The locale sets the interface ships, each under the one namespace.
import enCA from "./en-CA.json";
import enGB from "./en-GB.json";
import enUS from "./en-US.json";
import esES from "./es-ES.json";
import esUS from "./es-US.json";
import frCA from "./fr-CA.json";
import frFR from "./fr-FR.json";
import nbNO from "./nb-NO.json";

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

export const LOCALE_RESOURCES: Record<string, { translation: TranslationSet }> = {
  "en-US": { translation: enUS },
  "en-GB": { translation: enGB },
  "en-CA": { translation: enCA },
  "fr-FR": { translation: frFR },
  "fr-CA": { translation: frCA },
  "es-ES": { translation: esES },
  "es-US": { translation: esUS },
  "nb-NO": { translation: nbNO },
};

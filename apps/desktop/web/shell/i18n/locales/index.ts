// The locale sets the interface ships, each under the one namespace.
import enUS from "./en-US.json";

export type TranslationSet = { [key: string]: string | TranslationSet };

export interface LocaleInfo {
  readonly code: string;
  /** Label in the language list of the settings. */
  readonly label: string;
}

export const FALLBACK_LOCALE = "en-US";

export const LOCALES: readonly LocaleInfo[] = [{ code: "en-US", label: "English (US)" }];

export const LOCALE_RESOURCES: Record<string, { translation: TranslationSet }> = {
  "en-US": { translation: enUS },
};

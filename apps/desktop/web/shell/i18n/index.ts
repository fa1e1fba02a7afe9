// The translation instance, set up synchronously when the module loads.
import i18next, { type i18n as I18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { createLogger } from "@shell/lib/logger";
import { FALLBACK_LOCALE, LOCALE_RESOURCES, type TranslationSet } from "@shell/i18n/locales";

export { FALLBACK_LOCALE, LOCALES, LOCALE_RESOURCES } from "@shell/i18n/locales";

const log = createLogger("i18n");

export const UI_PREFERENCES_KEY = "cv-ui";

/** The display language stored in the UI preferences, or the fallback. */
export function readStoredLanguage(storage: Pick<Storage, "getItem"> | undefined = safeLocalStorage()): string {
  try {
    const raw = storage?.getItem(UI_PREFERENCES_KEY);
    if (!raw) return FALLBACK_LOCALE;
    const parsed: unknown = JSON.parse(raw);
    const state = (parsed as { state?: unknown } | null)?.state;
    const language = (state as { displayLanguage?: unknown } | null | undefined)?.displayLanguage;
    return typeof language === "string" && language !== "" ? language : FALLBACK_LOCALE;
  } catch (error) {
    log.warn("Failed to read stored language from localStorage", error);
    return FALLBACK_LOCALE;
  }
}

function safeLocalStorage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

/** Sets the document's language to the part of the code before the first "-". */
export function applyDocumentLanguage(code: string): void {
  if (typeof document === "undefined") return;
  const language = code.split("-")[0] || code;
  document.documentElement.lang = language;
}

/**
 * Gives every `_other` form a `_many` twin where the language has a "many"
 * plural the catalogue leaves out (French and Spanish use it for multiples of
 * a million); without it those counts would fall through to English.
 */
export function withManyForms(set: TranslationSet, locale: string): TranslationSet {
  let categories: readonly string[];
  try {
    categories = new Intl.PluralRules(locale).resolvedOptions().pluralCategories;
  } catch {
    return set;
  }
  if (!categories.includes("many")) return set;
  const fill = (group: TranslationSet): TranslationSet => {
    const out: TranslationSet = {};
    for (const [key, value] of Object.entries(group)) {
      out[key] = typeof value === "string" ? value : fill(value);
    }
    for (const [key, value] of Object.entries(group)) {
      if (typeof value !== "string" || !key.endsWith("_other")) continue;
      const many = `${key.slice(0, -"_other".length)}_many`;
      if (!(many in out)) out[many] = value;
    }
    return out;
  };
  return fill(set);
}

let prepared: typeof LOCALE_RESOURCES | undefined;
function preparedResources(): typeof LOCALE_RESOURCES {
  prepared ??= Object.fromEntries(
    Object.entries(LOCALE_RESOURCES).map(([code, { translation }]) => [
      code,
      { translation: withManyForms(translation, code) },
    ]),
  );
  return prepared;
}

/** A ready translation instance; `bindReact` makes it the one the hooks use. */
export function createI18n(language: string, bindReact = false): I18n {
  const instance = i18next.createInstance();
  if (bindReact) instance.use(initReactI18next);
  void instance.init({
    // Each instance gets its own copy: i18next adds bundles into the object it is given.
    resources: structuredClone(preparedResources()),
    lng: language,
    fallbackLng: FALLBACK_LOCALE,
    ns: ["translation"],
    defaultNS: "translation",
    // React escapes what it renders; values stay plain text here.
    interpolation: { escapeValue: false },
    returnNull: false,
    initAsync: false,
    showSupportNotice: false,
  });
  return instance;
}

export const i18n: I18n = createI18n(readStoredLanguage(), true);

applyDocumentLanguage(i18n.language);
i18n.on("languageChanged", (language: string) => applyDocumentLanguage(language));

export default i18n;

// Importing the hook from here guarantees the instance is set up first.
export { useTranslation } from "react-i18next";

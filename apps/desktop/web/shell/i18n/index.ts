// The translation instance, set up synchronously when the module loads.
import i18next, { type i18n as I18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { createLogger } from "@shell/lib/logger";
import { FALLBACK_LOCALE, LOCALE_RESOURCES } from "@shell/i18n/locales";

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

/** A ready translation instance; `bindReact` makes it the one the hooks use. */
export function createI18n(language: string, bindReact = false): I18n {
  const instance = i18next.createInstance();
  if (bindReact) instance.use(initReactI18next);
  void instance.init({
    resources: LOCALE_RESOURCES,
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

// The translation instance, set up synchronously when the module loads.
import i18next, { type i18n as I18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { createLogger } from "@shell/lib/logger";
import {
  FALLBACK_LOCALE,
  FIRST_PAGE_RESOURCES,
  loadFallbackResources,
  localeLoader,
  type TranslationSet,
} from "@shell/i18n/locales";

export { FALLBACK_LOCALE, LOCALES } from "@shell/i18n/locales";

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

// The whole fallback set once it has loaded; instances made after that start with it.
let wholeFallback: TranslationSet | undefined;

/** A ready translation instance; `bindReact` makes it the one the hooks use. */
export function createI18n(language: string, bindReact = false): I18n {
  const instance = i18next.createInstance();
  if (bindReact) instance.use(initReactI18next);
  void instance.init({
    // Each instance gets its own copy: i18next adds bundles into the object it is given.
    // Other languages' sets arrive through `loadLanguage`.
    resources: { [FALLBACK_LOCALE]: { translation: structuredClone(wholeFallback ?? FIRST_PAGE_RESOURCES) } },
    lng: language,
    fallbackLng: FALLBACK_LOCALE,
    ns: ["translation"],
    defaultNS: "translation",
    // React escapes what it renders; values stay plain text here.
    interpolation: { escapeValue: false },
    returnNull: false,
    initAsync: false,
    showSupportNotice: false,
    // What was drawn before the whole fallback arrived draws again when it does.
    react: { bindI18nStore: "added" },
  });
  return instance;
}

/** Each set's prepared form, loaded once per page. */
const loading = new Map<string, Promise<TranslationSet>>();

function preparedSet(code: string): Promise<TranslationSet> | undefined {
  const load = localeLoader(code);
  if (!load) return undefined;
  let pending = loading.get(code);
  if (!pending) {
    pending = load().then((set) => withManyForms(set, code));
    // A failed load may be tried again later.
    pending.catch(() => loading.delete(code));
    loading.set(code, pending);
  }
  return pending;
}

/**
 * Loads the language's set if it is not there yet, then switches to it. A code
 * we do not ship, or a set that fails to load, leaves the interface in the
 * fallback language.
 */
export async function loadLanguage(code: string, instance: I18n = i18n): Promise<void> {
  if (code !== FALLBACK_LOCALE && !instance.hasResourceBundle(code, "translation")) {
    try {
      const set = preparedSet(code);
      if (!set) log.warn(`No translations for "${code}"; showing ${FALLBACK_LOCALE}`);
      else instance.addResourceBundle(code, "translation", structuredClone(await set));
    } catch (error) {
      log.error(`Failed to load the translations for "${code}"; showing ${FALLBACK_LOCALE}`, error);
      await instance.changeLanguage(FALLBACK_LOCALE);
      return;
    }
  }
  await instance.changeLanguage(code);
}

// Starts in the fallback; the boot waits for `loadLanguage` of the stored language.
export const i18n: I18n = createI18n(FALLBACK_LOCALE, true);

let fallbackLoading: Promise<void> | undefined;

/**
 * Loads the whole fallback set into the page's instance, once. The welcome page
 * draws from the groups present at the start; every other page waits for this.
 * A failure is logged and lets the page show (its missing texts as keys); the
 * next call tries again.
 */
export function loadWholeFallback(): Promise<void> {
  fallbackLoading ??= loadFallbackResources().then(
    (set) => {
      wholeFallback = set;
      i18n.addResourceBundle(FALLBACK_LOCALE, "translation", structuredClone(set), true, true);
    },
    (error: unknown) => {
      log.error(`Failed to load the ${FALLBACK_LOCALE} translations`, error);
      fallbackLoading = undefined;
    },
  );
  return fallbackLoading;
}

applyDocumentLanguage(i18n.language);
i18n.on("languageChanged", (language: string) => applyDocumentLanguage(language));

export default i18n;

// Importing the hook from here guarantees the instance is set up first.
export { useTranslation } from "react-i18next";

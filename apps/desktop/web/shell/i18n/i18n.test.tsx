import { afterEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import { I18nextProvider, useTranslation } from "react-i18next";
import { applyDocumentLanguage, createI18n, i18n, loadLanguage, readStoredLanguage, withManyForms } from "@shell/i18n";

function storage(value: string | null | (() => never)) {
  return { getItem: () => (typeof value === "function" ? value() : value) };
}

describe("readStoredLanguage", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["no record", null, "en-US"],
    ["a stored language", JSON.stringify({ state: { displayLanguage: "fr-CA" }, version: 0 }), "fr-CA"],
    ["an unknown code, taken as stored", JSON.stringify({ state: { displayLanguage: "xx-YY" } }), "xx-YY"],
    ["an empty language", JSON.stringify({ state: { displayLanguage: "" } }), "en-US"],
    ["no state", JSON.stringify({ version: 1 }), "en-US"],
    ["a JSON null", "null", "en-US"],
    ["a non-text language", JSON.stringify({ state: { displayLanguage: 5 } }), "en-US"],
    ["malformed JSON", "{", "en-US"],
  ])("%s gives %s", (_name, raw, expected) => {
    expect(readStoredLanguage(storage(raw))).toBe(expected);
  });

  it("falls back when storage cannot be read", () => {
    expect(
      readStoredLanguage(
        storage(() => {
          throw new Error("denied");
        }),
      ),
    ).toBe("en-US");
  });
});

describe("document language", () => {
  it.each([
    ["fr-CA", "fr"],
    ["en-US", "en"],
    ["nb-NO", "nb"],
    ["xx", "xx"],
  ])("%s sets %s", (code, lang) => {
    applyDocumentLanguage(code);
    expect(document.documentElement.lang).toBe(lang);
  });

  it("follows language changes of the instance", async () => {
    await loadLanguage("fr-FR");
    expect(document.documentElement.lang).toBe("fr");
    await i18n.changeLanguage("en-US");
    expect(document.documentElement.lang).toBe("en");
  });
});

const FALLBACK = "en-US";

describe("loading a language", () => {
  it("starts with the fallback set only; another set arrives when its language is chosen", async () => {
    const instance = createI18n(FALLBACK);
    expect(instance.hasResourceBundle("nb-NO", "translation")).toBe(false);
    await loadLanguage("nb-NO", instance);
    expect(instance.language).toBe("nb-NO");
    expect(instance.hasResourceBundle("nb-NO", "translation")).toBe(true);
    expect(instance.t("common.cancel")).not.toBe("Cancel");
  });

  it("a code we do not ship keeps its name and shows the fallback texts", async () => {
    const instance = createI18n(FALLBACK);
    await loadLanguage("xx-YY", instance);
    expect(instance.language).toBe("xx-YY");
    expect(instance.t("common.cancel")).toBe("Cancel");
  });
});

describe("lookup", () => {
  const fr = createI18n("fr-FR");
  fr.addResourceBundle("fr-FR", "translation", {
    common: { sessionCount: "{{count}} séance", sessionCount_other: "{{count}} séances" },
  });
  const en = createI18n("en-US");

  it.each([
    [en, 0, "0 sessions"],
    [en, 1, "1 session"],
    [en, 5, "5 sessions"],
    [fr, 0, "0 séance"],
    [fr, 1, "1 séance"],
    [fr, 2, "2 séances"],
  ])("plural of common.sessionCount in %#", (instance, count, text) => {
    expect(instance.t("common.sessionCount", { count })).toBe(text);
  });

  // French and Spanish put multiples of a million in their "many" plural.
  it.each([
    ["fr-FR", 1_000_000, "1000000 séances"],
    ["fr-CA", 2_000_000, "2000000 séances"],
    ["es-ES", 1_000_000, "1000000 sesiones"],
    ["fr-FR", 1_500_000, "1500000 séances"],
    ["en-US", 1_000_000, "1000000 sessions"],
  ])("%s counts %i in its own language", async (code, count, text) => {
    const instance = createI18n(FALLBACK);
    await loadLanguage(code, instance);
    expect(instance.t("common.sessionCount", { count })).toBe(text);
  });

  it("keeps a bundle added to one instance out of the others", async () => {
    const other = createI18n(FALLBACK);
    await loadLanguage("fr-FR", other);
    expect(other.t("common.sessionCount_other", { count: 2 })).toBe("2 séances");
    await loadLanguage("fr-FR");
    expect(i18n.getResource("fr-FR", "translation", "common.sessionCount_many")).toBe("{{count}} séances");
  });

  it("keeps a written many form and leaves languages without one alone", () => {
    const set = { a: { n_other: "others", n_many: "many", m_other: "ms" } };
    expect(withManyForms(set, "fr-FR")).toEqual({
      a: { n_other: "others", n_many: "many", m_other: "ms", m_many: "ms" },
    });
    expect(withManyForms(set, "en-US")).toBe(set);
  });

  it.each([
    [1, "Uploads in progress (1)"],
    [3, "Uploads in progress (3)"],
  ])("upload.inProgressCount with %i uses its variants", (count, text) => {
    expect(en.t("upload.inProgressCount", { count })).toBe(text);
  });

  it("falls back to en-US and then to the key itself", () => {
    // Every registered locale is complete, so the fallback is seen through a partial set.
    const partial = createI18n("xx-YY");
    partial.addResourceBundle("xx-YY", "translation", { common: { cancel: "Abbrechen" } });
    expect(partial.t("common.cancel")).toBe("Abbrechen");
    expect(partial.t("offline.reconnected")).toBe("You're back online!");
    expect(en.t("nowhere.toBeFound")).toBe("nowhere.toBeFound");
  });

  it("leaves a placeholder without a value unchanged", () => {
    expect(en.t("country.flagAlt")).toBe("{{country}} flag");
  });

  it("renders user data in a text as text, never as markup", () => {
    const payload = '<img src=x onerror="window.__pwned=1">';
    function Flag() {
      const { t } = useTranslation();
      return <p data-testid="flag">{t("country.flagAlt", { country: payload })}</p>;
    }
    render(
      <I18nextProvider i18n={en}>
        <Flag />
      </I18nextProvider>,
    );
    const p = screen.getByTestId("flag");
    expect(p.textContent).toBe(`${payload} flag`);
    expect(p.querySelector("img")).toBeNull();
    expect((window as unknown as { __pwned?: number }).__pwned).toBeUndefined();
  });
});

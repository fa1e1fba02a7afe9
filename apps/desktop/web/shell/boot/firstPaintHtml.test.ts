// The head script that decides, before any style sheet or module, whether the
// welcome picture shows, and the texts it can show.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { join } from "node:path";
import { FIRST_PAINT_STYLE, firstPaintScript, firstPaintTexts } from "./firstPaintHtml";
import { FIRST_PAINT_TEXTS } from "./FirstPaintFrame";
import { SESSION_HINT_KEY } from "./firstPaint";

const LANGUAGES = ["en-US", "fr-FR", "nb-NO"];
const desktopGlobal = window as unknown as { __CORVANE__?: unknown };

function runHead() {
  new Function(firstPaintScript(LANGUAGES, SESSION_HINT_KEY))();
  return {
    shown: document.documentElement.getAttribute("data-first-paint"),
    style: [...document.head.querySelectorAll("style")].map((s) => s.textContent).join(""),
  };
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  window.history.replaceState(null, "", "/");
});
afterEach(() => {
  document.documentElement.removeAttribute("data-first-paint");
  document.head.querySelectorAll("style").forEach((s) => s.remove());
  delete desktopGlobal.__CORVANE__;
});

describe("the first paint's decision", () => {
  it.each([
    ["a profile nobody has signed in on", {}, "/", "web"],
    ["a stored sign-out", { [SESSION_HINT_KEY]: "0", "cv-data-owner": "h" }, "/", "web"],
    ["the default zoom stored", { [SESSION_HINT_KEY]: "0", "cv-zoom": '{"state":{"zoomLevel":100}}' }, "/", "web"],
    ["a stored session", { [SESSION_HINT_KEY]: "1", "cv-data-owner": "h" }, "/", null],
    ["no hint on a profile someone signed in on", { "cv-data-owner": "h" }, "/", null],
    ["web-storage tokens", { accessToken: "a" }, "/", null],
    ["another zoom", { "cv-zoom": '{"state":{"zoomLevel":125}}' }, "/", null],
    ["an unreadable zoom", { "cv-zoom": "{" }, "/", null],
    ["another page", {}, "/dashboard", null],
    ["a pop-out window", {}, "/popout/s1/notes", null],
  ])("%s: %s", (_name, stored: Record<string, string>, path, shown) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    window.history.replaceState(null, "", path);
    expect(runHead().shown).toBe(shown);
  });

  it("keeps the picture away from a browser tab's session-only sign-in", () => {
    sessionStorage.setItem("accessToken", "a");
    expect(runHead().shown).toBeNull();
  });

  it("draws the window buttons only in the desktop program", () => {
    desktopGlobal.__CORVANE__ = {};
    expect(runHead().shown).toBe("desktop");
    expect(FIRST_PAINT_STYLE).toContain(
      "html[data-first-paint=web] #first-paint [data-first-paint-chrome]{display:none}",
    );
  });

  it.each([
    ["fr-FR", "fr-FR"],
    ["de-DE", "en-US"],
    ['"]{}*{display:none}', "en-US"],
  ])("shows the wording of the stored language %s as %s", (stored, shown) => {
    localStorage.setItem("cv-ui", JSON.stringify({ state: { displayLanguage: stored } }));
    expect(runHead().style).toBe(
      `#first-paint [data-first-paint-lang]:not([data-first-paint-lang~="${shown}"]){display:none}`,
    );
  });
});

describe("the first paint's texts", () => {
  it("has both texts in every shipped language, from the language's own set", () => {
    const texts = firstPaintTexts(join(__dirname, "../i18n/locales"), FIRST_PAINT_TEXTS);
    expect(Object.keys(texts).sort()).toEqual(["en-CA", "en-GB", "en-US", "es-ES", "es-US", "fr-CA", "fr-FR", "nb-NO"]);
    expect(texts["en-US"]).toEqual({ logIn: "Log in", signUp: "Sign up" });
    expect(texts["fr-FR"]).toEqual({ logIn: "Se connecter", signUp: "S'inscrire" });
    for (const t of Object.values(texts)) expect(t.logIn && t.signUp).toBeTruthy();
  });
});

// Build step: index.html draws the welcome page before its script has loaded.
// The picture is the real page rendered to markup (FirstPaintFrame.tsx) with
// the app's own classes, so the style sheet draws it exactly as the app will;
// a small script in the page shows it only for a start that will land on the
// welcome page, in the stored language, and the faces it draws are preloaded.
// The imports are relative: this file is also read in Node by vite.config.ts.
import { readFileSync, readdirSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Plugin } from "vite";
import { firstPageLooks } from "../ui/firstPageLooks";
import { firstPageStrings } from "../i18n/locales/firstPageStrings";

/** The faces the welcome page draws: its heading, its links, the body text. */
export const WELCOME_FACES = ["Fraunces_500Medium", "Manrope_500Medium", "Manrope_400Regular"] as const;

type Texts = { logIn: string; signUp: string };
type Set = { [key: string]: string | Set };

const FALLBACK = "en-US";
const ROOT_ELEMENT = '<div id="root"></div>';
// The element id of shell/boot/firstPaint.ts, checked against it when built.
const FRAME = "first-paint";

function textAt(set: Set, path: string): string | undefined {
  let value: string | Set | undefined = set;
  for (const part of path.split(".")) value = typeof value === "object" ? value[part] : undefined;
  return typeof value === "string" ? value : undefined;
}

/** The picture's texts in every shipped language, the fallback's where one lacks a text. */
export function firstPaintTexts(localesDir: string, keys: Record<keyof Texts, string>): Record<string, Texts> {
  const sets = Object.fromEntries(
    readdirSync(localesDir)
      .filter((f) => f.endsWith(".json"))
      .map((f) => [f.slice(0, -".json".length), JSON.parse(readFileSync(join(localesDir, f), "utf8")) as Set]),
  );
  const fallback = sets[FALLBACK];
  if (!fallback) throw new Error(`no ${FALLBACK} set in ${localesDir}`);
  const pick = (set: Set): Texts => ({
    logIn: textAt(set, keys.logIn) ?? textAt(fallback, keys.logIn) ?? "",
    signUp: textAt(set, keys.signUp) ?? textAt(fallback, keys.signUp) ?? "",
  });
  return Object.fromEntries(Object.entries(sets).map(([code, set]) => [code, pick(set)]));
}

/**
 * The page's own decision, run in its head before any style sheet or module:
 * the picture shows only when the window opens at "/" with no session stored
 * (the hint the app keeps, or a profile nobody has signed in on yet), no
 * web-storage tokens and the default zoom; anything else keeps the neutral
 * background. It picks the stored language's wording (a known code only) and,
 * on the desktop but not macOS, the window buttons. Plain old JavaScript: it
 * runs before any module, in every engine the page supports.
 */
export function firstPaintScript(languages: readonly string[], hintKey: string): string {
  return `(function () {
  try {
    var local = window.localStorage;
    var session = window.sessionStorage;
    var hint = local.getItem(${JSON.stringify(hintKey)});
    var signedOut = hint === "0" || (hint === null && local.getItem("cv-data-owner") === null);
    var tokens = local.getItem("accessToken") !== null || (session && session.getItem("accessToken") !== null);
    var zoom = JSON.parse(local.getItem("cv-zoom") || "null");
    var level = zoom && zoom.state && typeof zoom.state.zoomLevel === "number" ? zoom.state.zoomLevel : 100;
    if (location.pathname !== "/" || !signedOut || tokens || level !== 100) return;
    var ui = JSON.parse(local.getItem("cv-ui") || "null");
    var language = ui && ui.state && ui.state.displayLanguage;
    if (${JSON.stringify(languages)}.indexOf(language) < 0) language = ${JSON.stringify(FALLBACK)};
    var style = document.createElement("style");
    style.textContent = "#${FRAME} [data-first-paint-lang]:not([data-first-paint-lang~=" + JSON.stringify(language) + "]){display:none}";
    document.head.appendChild(style);
    var desktop = !!(window.__CORVANE__ || window.__CORVANE_INTERNALS__);
    var mac = /Mac|iPhone|iPad|iPod/i.test(navigator.platform || navigator.userAgent || "");
    document.documentElement.setAttribute("data-first-paint", desktop && !mac ? "desktop" : "web");
  } catch (e) {}
})();`;
}

/** Hidden unless the head's script chose it; the window buttons on the desktop only. */
export const FIRST_PAINT_STYLE = `#${FRAME}{display:none}html[data-first-paint] #${FRAME}{display:block}html[data-first-paint=web] #${FRAME} [data-first-paint-chrome]{display:none}`;

export interface FirstPaintHtmlOptions {
  /** The web app's folder. */
  root: string;
}

export function firstPaintHtml({ root }: FirstPaintHtmlOptions): Plugin {
  const localesDir = join(root, "shell/i18n/locales");
  return {
    name: "corvane-first-paint-html",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      async handler(html, ctx) {
        // The app's own page only, not the test and bench pages of other modes.
        if (resolve(ctx.filename) !== resolve(root, "index.html") || !html.includes(ROOT_ELEMENT)) return html;
        // The real components, rendered with the app's own module graph.
        const { createServer } = await import("vite");
        const server = await createServer({
          configFile: false,
          root,
          logLevel: "error",
          appType: "custom",
          server: { middlewareMode: true, hmr: false, ws: false },
          optimizeDeps: { noDiscovery: true, include: [] },
          resolve: { alias: [{ find: "@shell", replacement: join(root, "shell") }] },
          plugins: [firstPageStrings(join(localesDir, `${FALLBACK}.json`)), firstPageLooks()],
        });
        let head: string;
        try {
          const frame = await server.ssrLoadModule("/shell/boot/FirstPaintFrame.tsx");
          const runtime = await server.ssrLoadModule("/shell/boot/firstPaint.ts");
          if (runtime.FIRST_PAINT_ID !== FRAME)
            throw new Error(`the picture's id is ${runtime.FIRST_PAINT_ID}, not ${FRAME}`);
          const texts = firstPaintTexts(localesDir, frame.FIRST_PAINT_TEXTS);
          html = html.replace(ROOT_ELEMENT, `${frame.firstPaintMarkup(texts)}\n    ${ROOT_ELEMENT}`);
          head = `<style>${FIRST_PAINT_STYLE}</style>\n    <script>${firstPaintScript(Object.keys(texts), runtime.SESSION_HINT_KEY)}</script>`;
        } finally {
          await server.close();
        }
        const faces = Object.values(ctx.bundle ?? {})
          .filter((file) => file.type === "asset" && file.fileName.endsWith(".woff2"))
          .filter((file) => WELCOME_FACES.some((face) => file.fileName.includes(`/${face}-`)))
          .map((file) => file.fileName);
        const preloads = faces
          .map((file) => `<link rel="preload" href="/${file}" as="font" type="font/woff2" crossorigin>`)
          .join("\n    ");
        return html.replace("</title>", `</title>\n    ${head}${preloads ? `\n    ${preloads}` : ""}`);
      },
    },
  };
}

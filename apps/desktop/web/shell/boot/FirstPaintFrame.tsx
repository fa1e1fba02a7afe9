// The welcome page as index.html draws it before the script: the real page's
// parts with the links as plain text and no handlers, rendered to markup when
// the app is built (firstPaintHtml.ts). Each link holds its text in every
// shipped language (`data-first-paint-lang` lists the languages of one
// wording); the page's head shows the stored language's and, on the desktop,
// the window buttons (`data-first-paint-chrome`).
import { renderToStaticMarkup } from "react-dom/server";
import { WelcomeScreen } from "@shell/pages/WelcomePage";
import { WindowButtons } from "@shell/layout/WindowButtons";
import looks from "virtual:first-page-looks";
import { FIRST_PAINT_ID } from "./firstPaint";

/** The translation keys of the texts the picture draws. */
export const FIRST_PAINT_TEXTS = { logIn: "auth.logIn", signUp: "auth.signUp" } as const;

export type FirstPaintTexts = Record<keyof typeof FIRST_PAINT_TEXTS, string>;

const ignore = () => {};

/** One wording per distinct text, with the languages that use it. */
function wordings(byLanguage: Record<string, FirstPaintTexts>, key: keyof FirstPaintTexts): [string, string[]][] {
  const out = new Map<string, string[]>();
  for (const [language, texts] of Object.entries(byLanguage))
    out.set(texts[key], [...(out.get(texts[key]) ?? []), language]);
  return [...out];
}

function Wordings({ byLanguage, name }: { byLanguage: Record<string, FirstPaintTexts>; name: keyof FirstPaintTexts }) {
  return wordings(byLanguage, name).map(([text, languages]) => (
    <span key={text} data-first-paint-lang={languages.join(" ")}>
      {text}
    </span>
  ));
}

export function FirstPaintFrame({ texts }: { texts: Record<string, FirstPaintTexts> }) {
  return (
    <div id={FIRST_PAINT_ID} aria-hidden="true" inert className="fixed inset-0 z-[100] overflow-hidden bg-background">
      <WelcomeScreen
        headingAs="p"
        loginSlot={
          <span className={looks.welcomeLogIn}>
            <Wordings byLanguage={texts} name="logIn" />
          </span>
        }
        signUpSlot={
          <span className={looks.welcomeSignUp}>
            <Wordings byLanguage={texts} name="signUp" />
          </span>
        }
      />
      <div className="absolute right-0 top-0 z-50 h-8" data-first-paint-chrome="">
        <WindowButtons isMaximized={false} onMinimize={ignore} onToggleMaximize={ignore} onClose={ignore} />
      </div>
    </div>
  );
}

/** The picture's markup; index.html's head decides whether it shows. */
export function firstPaintMarkup(texts: Record<string, FirstPaintTexts>): string {
  return renderToStaticMarkup(<FirstPaintFrame texts={texts} />);
}

import { Link } from "@tanstack/react-router";
import { useLayoutEffect, type ReactNode } from "react";
import { useTranslation } from "@shell/i18n";
import { Logo } from "@shell/ui/logo";
import looks from "virtual:first-page-looks";
import { dropFirstPaint } from "@shell/boot/firstPaint";
import { useDocumentTitle } from "./auth/documentTitle";

export interface WelcomeScreenProps {
  loginSlot: ReactNode;
  signUpSlot: ReactNode;
  /** The picture drawn before the script (firstPaintHtml.ts) has no heading of its own. */
  headingAs?: "h1" | "p";
}

export function WelcomeScreen({ loginSlot, signUpSlot, headingAs: Heading = "h1" }: WelcomeScreenProps) {
  return (
    <div className="flex min-h-screen flex-col items-center justify-center bg-background px-4">
      <Logo width={64} height={64} />
      <Heading className="mt-8 text-balance text-center font-heading text-5xl font-medium leading-[1.17] text-foreground">
        Welcome to
        <br />
        Corvane
      </Heading>
      <div className="mt-32 flex w-full max-w-sm flex-col gap-4">
        {loginSlot}
        {signUpSlot}
      </div>
    </div>
  );
}

export function WelcomePage() {
  const { t } = useTranslation();
  useDocumentTitle(t("nav.brandName"));
  // The same page replaces the picture index.html drew, before the next paint.
  useLayoutEffect(() => dropFirstPaint(), []);
  return (
    <WelcomeScreen
      loginSlot={
        <Link to="/login" className={looks.welcomeLogIn}>
          {t("auth.logIn")}
        </Link>
      }
      signUpSlot={
        <Link to="/signup" className={looks.welcomeSignUp}>
          {t("auth.signUp")}
        </Link>
      }
    />
  );
}

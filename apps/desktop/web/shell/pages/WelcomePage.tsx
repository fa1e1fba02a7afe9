import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { useTranslation } from "@shell/i18n";
import { Logo } from "@shell/ui/logo";
import looks from "virtual:first-page-looks";
import { useDocumentTitle } from "./auth/documentTitle";

export function WelcomeScreen({ loginSlot, signUpSlot }: { loginSlot: ReactNode; signUpSlot: ReactNode }) {
  return (
    <div className="flex min-h-screen flex-col items-center justify-center bg-background px-4">
      <Logo width={64} height={64} />
      <h1 className="mt-8 text-center font-heading text-5xl font-medium leading-[1.17] text-foreground">
        Welcome to
        <br />
        Corvane
      </h1>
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

import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { useTranslation } from "@shell/i18n";
import { Logo } from "@shell/ui/logo";
import { cn } from "@shell/lib/cn";
import { buttonVariants } from "@shell/ui/button";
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
  const big = "h-14 w-full rounded-xl text-base";
  return (
    <WelcomeScreen
      loginSlot={
        <Link
          to="/login"
          className={cn(
            buttonVariants({ size: "lg" }),
            big,
            "bg-surface-white text-surface-dark hover:bg-surface-white/90",
          )}
        >
          {t("auth.logIn")}
        </Link>
      }
      signUpSlot={
        <Link to="/signup" className={cn(buttonVariants({ size: "lg" }), big)}>
          {t("auth.signUp")}
        </Link>
      }
    />
  );
}

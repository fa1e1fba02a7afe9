// The maker's support contacts, social pages and the tour replay.
import type { ReactNode } from "react";
import { MailIcon, MessageCircleIcon, PhoneIcon, RotateCcwIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import {
  SOCIAL_ICON_PATHS,
  SOCIAL_LINKS,
  SUPPORT_CONTACT_URL,
  SUPPORT_EMAIL,
  SUPPORT_PHONE,
  telHref,
} from "@shell/config/support";
import { focusRing } from "@shell/config/constants";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { ExternalLink } from "@shell/ui/external-link";
import { IconTile } from "@shell/ui/icon-tile";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";

const linkClass = cn("text-sm font-medium text-primary underline-offset-4 hover:underline", focusRing);

function ContactRow({
  icon,
  label,
  hours,
  children,
}: {
  icon: ReactNode;
  label: string;
  hours?: string;
  children: ReactNode;
}) {
  return (
    <div className="flex items-start gap-3">
      <IconTile className="bg-primary/10 text-primary">{icon}</IconTile>
      <div className="flex flex-col">
        <span className="text-sm font-semibold">{label}</span>
        {hours ? <span className="text-sm text-muted-foreground">{hours}</span> : null}
        {children}
      </div>
    </div>
  );
}

export function SupportTab({ onReplayTour }: { onReplayTour?: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <h3 className="font-heading text-xl font-semibold">{t("settings.contactUs")}</h3>
      <div className="flex flex-col gap-4">
        <ContactRow icon={<MailIcon aria-hidden="true" />} label={t("settings.emailLabel")}>
          <a href={`mailto:${SUPPORT_EMAIL}`} className={linkClass}>
            {SUPPORT_EMAIL}
          </a>
        </ContactRow>
        <ContactRow
          icon={<MessageCircleIcon aria-hidden="true" />}
          label={t("settings.liveChatLabel")}
          hours={t("settings.liveChatHours")}
        >
          <ExternalLink href={SUPPORT_CONTACT_URL} className={linkClass}>
            {t("settings.liveChatLink")}
          </ExternalLink>
        </ContactRow>
        <ContactRow
          icon={<PhoneIcon aria-hidden="true" />}
          label={t("settings.phoneLabel")}
          hours={t("settings.liveChatHours")}
        >
          <a href={telHref(SUPPORT_PHONE)} className={linkClass}>
            {SUPPORT_PHONE}
          </a>
        </ContactRow>
      </div>
      <p className="text-sm text-muted-foreground">{t("settings.companyAddress")}</p>
      <TooltipProvider delayDuration={300}>
        <ul className="flex gap-2">
          {SOCIAL_LINKS.map((link) => (
            <li key={link.name}>
              <Tooltip>
                <TooltipTrigger asChild>
                  <ExternalLink
                    href={link.href}
                    aria-label={link.name}
                    className={cn(
                      "inline-flex size-10 items-center justify-center rounded-lg border border-border text-foreground hover:bg-accent",
                      focusRing,
                    )}
                  >
                    <svg viewBox="0 0 24 24" className="size-4" fill="currentColor" aria-hidden="true">
                      <path fillRule="evenodd" d={SOCIAL_ICON_PATHS[link.name]} />
                    </svg>
                  </ExternalLink>
                </TooltipTrigger>
                <TooltipContent>{link.name}</TooltipContent>
              </Tooltip>
            </li>
          ))}
        </ul>
      </TooltipProvider>
      {onReplayTour ? (
        <>
          <hr className="border-border" />
          <div className="flex items-start gap-3" data-testid="settings-tour-block">
            <RotateCcwIcon className="mt-0.5 size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
            <div className="flex flex-col items-start gap-2">
              <h4 className="text-sm font-semibold">{t("settings.onboardingTour")}</h4>
              <p className="text-sm text-muted-foreground">{t("settings.onboardingTourDescription")}</p>
              <Button variant="outline" onClick={onReplayTour}>
                {t("settings.replayTour")}
              </Button>
            </div>
          </div>
        </>
      ) : null}
    </div>
  );
}

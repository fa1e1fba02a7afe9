// The guest's display options: text size, auto-scroll, font, bold, colour,
// and the way into presentation mode. Holds no state of its own.
import { ChevronsDownIcon, MaximizeIcon, PauseCircleIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { captionFontSizes, type CaptionSizeClass } from "../../media/captions/captionVocabulary";
import { guestCaptionColours, guestCaptionFonts } from "./displayChoices";

export interface GuestCaptionSettingsProps {
  fontSize: CaptionSizeClass;
  setFontSize: (size: CaptionSizeClass) => void;
  autoScroll: boolean;
  toggleAutoScroll: () => void;
  fontFamilyId: string;
  setFontFamilyId: (id: string) => void;
  fontBold: boolean;
  toggleFontBold: () => void;
  fontColorId: string;
  setFontColorId: (id: string) => void;
  onEnterPresentationMode: () => void;
}

const LETTER_SIZES: Record<string, string> = { "text-xl": "text-sm", "text-2xl": "text-base", "text-3xl": "text-lg" };
const pressedLook = "bg-primary/15 text-primary ring-1 ring-primary/40";
const heading = "mb-1.5 text-xs font-medium text-muted-foreground";

export function GuestCaptionSettings(p: GuestCaptionSettingsProps) {
  const { t } = useTranslation();
  const state = (on: boolean) => (on ? t("captioner.autoScrollOn") : t("captioner.autoScrollOff"));
  return (
    <div className="flex flex-col gap-3">
      <div>
        <p className={heading}>{t("guestCaption.textSize")}</p>
        <div
          role="group"
          aria-label={t("captioner.fontSizeAriaLabel")}
          className="flex overflow-hidden rounded-md border"
        >
          {captionFontSizes
            .filter((s) => s.choice)
            .map((s) => {
              const title = t(s.choice!.titleKey);
              const on = p.fontSize === s.sizeClass;
              return (
                <Tooltip key={s.sizeClass}>
                  <TooltipTrigger asChild>
                    <button
                      type="button"
                      aria-label={title}
                      aria-pressed={on}
                      onClick={() => p.setFontSize(s.sizeClass)}
                      className={cn("flex h-8 flex-1 items-center justify-center hover:bg-muted", on && pressedLook)}
                    >
                      <span className={cn("font-semibold", LETTER_SIZES[s.sizeClass])}>A</span>
                    </button>
                  </TooltipTrigger>
                  <TooltipContent>{title}</TooltipContent>
                </Tooltip>
              );
            })}
        </div>
      </div>
      <button
        type="button"
        aria-pressed={p.autoScroll}
        onClick={p.toggleAutoScroll}
        className={cn(
          "flex w-full items-center gap-2 rounded-md border px-2.5 py-1.5 text-sm hover:bg-muted",
          p.autoScroll && pressedLook,
        )}
      >
        {p.autoScroll ? (
          <ChevronsDownIcon className="size-4" aria-hidden />
        ) : (
          <PauseCircleIcon className="size-4" aria-hidden />
        )}
        <span className="flex-1 text-left">{t("captioner.autoScroll")}</span>
        <span className="text-xs">{state(p.autoScroll)}</span>
      </button>
      <hr />
      <div>
        <p className={heading}>{t("guestCaption.font")}</p>
        <div className="flex flex-col gap-1">
          {guestCaptionFonts.map((f) => (
            <button
              key={f.id}
              type="button"
              aria-pressed={p.fontFamilyId === f.id}
              onClick={() => p.setFontFamilyId(f.id)}
              style={f.value ? { fontFamily: f.value } : undefined}
              className={cn(
                "rounded-md px-2.5 py-1 text-left text-sm hover:bg-muted",
                p.fontFamilyId === f.id && pressedLook,
              )}
            >
              {f.label}
            </button>
          ))}
        </div>
      </div>
      <button
        type="button"
        aria-pressed={p.fontBold}
        onClick={p.toggleFontBold}
        className={cn(
          "flex w-full items-center gap-2 rounded-md border px-2.5 py-1.5 text-sm hover:bg-muted",
          p.fontBold && pressedLook,
        )}
      >
        <span className="flex-1 text-left font-bold">{t("guestCaption.boldText")}</span>
        <span className="text-xs">{state(p.fontBold)}</span>
      </button>
      <hr />
      <div>
        <p className={heading}>{t("guestCaption.textColour")}</p>
        <div className="flex flex-wrap gap-2">
          {guestCaptionColours.map((c) => {
            const on = p.fontColorId === c.id;
            return (
              <Tooltip key={c.id}>
                <TooltipTrigger asChild>
                  <button
                    type="button"
                    aria-label={c.label}
                    aria-pressed={on}
                    onClick={() => p.setFontColorId(c.id)}
                    style={c.value ? { backgroundColor: c.value } : undefined}
                    className={cn(
                      "flex size-7 items-center justify-center rounded-full border-2 border-border transition-transform",
                      on && "scale-110 border-primary",
                    )}
                  >
                    {c.value ? null : <span className="text-xs font-bold">A</span>}
                  </button>
                </TooltipTrigger>
                <TooltipContent>{c.label}</TooltipContent>
              </Tooltip>
            );
          })}
        </div>
      </div>
      <hr />
      <button
        type="button"
        onClick={p.onEnterPresentationMode}
        className="flex w-full items-center justify-center gap-2 rounded-md border px-2.5 py-1.5 text-sm hover:bg-muted"
      >
        <MaximizeIcon className="size-4" aria-hidden />
        {t("captioner.presentationModeLabel")}
      </button>
    </div>
  );
}

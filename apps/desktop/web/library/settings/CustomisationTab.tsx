// Theme, app zoom, reading voice, display language, date format, text size and
// bullet style; every choice takes effect at once.
import { useEffect, useRef, useState } from "react";
import {
  CalendarIcon,
  LanguagesIcon,
  ListIcon,
  LoaderCircleIcon,
  MonitorIcon,
  MoonIcon,
  PlayIcon,
  SquareIcon,
  SunIcon,
  TypeIcon,
  Volume2Icon,
  ZoomInIcon,
} from "lucide-react";
import { loadLanguage, useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { focusRing } from "@shell/config/constants";
import { languageFlag } from "@shell/config/flags";
import { isDesktop } from "@shell/platform/flags";
import { AUTO_DATE_FORMAT } from "@shell/preferences/dateFormats";
import { DARK_SCHEME_QUERY, applyTheme, readTheme, type ThemeChoice } from "@shell/preferences/theme";
import { Button } from "@shell/ui/button";
import { SelectItem } from "@shell/ui/select";
import { SettingsSelectRow } from "./SettingsSelectRow";
import { ReadingVoiceDialog, type ReadingVoiceOption } from "../../media/voices/ReadingVoiceDialog";
import { isPlayableAddress } from "../../media/voices/playableAddress";

export interface ReadingVoiceList {
  voices: ReadingVoiceOption[];
  defaultVoiceId: string;
}

export interface CustomisationTabProps {
  displayLanguage: string;
  displayLanguages: readonly { label: string; code: string }[];
  onDisplayLanguageChange(code: string): void;
  dateFormat: string;
  resolvedDateFormat: string;
  dateFormats: readonly { value: string; label: string; example: string }[];
  onDateFormatChange(value: string): void;
  zoomLevel: number;
  zoomLevels: readonly number[];
  onZoomLevelChange(percent: number): void;
  readingVoiceId?: string | null;
  onReadingVoiceChange?(voiceId: string): void;
  onGetReadingVoices?: () => Promise<ReadingVoiceList>;
  onPreviewVoice?(voiceId: string): Promise<string>;
  textSize: string;
  textSizes: readonly { value: string; scale: number }[];
  onTextSizeChange(value: string): void;
  bulletStyle: string;
  bulletStyles: readonly { value: string; glyph: string }[];
  onBulletStyleChange(value: string): void;
}

const THEMES: readonly { id: ThemeChoice; icon: typeof SunIcon }[] = [
  { id: "light", icon: SunIcon },
  { id: "dark", icon: MoonIcon },
  { id: "system", icon: MonitorIcon },
];

function Flag({ code }: { code: string }) {
  const src = languageFlag(code);
  return src ? <img src={src} alt="" className="h-4 w-6 shrink-0 rounded-sm object-cover" /> : null;
}

export function CustomisationTab(props: CustomisationTabProps) {
  const { t } = useTranslation();
  const { onGetReadingVoices, onPreviewVoice, readingVoiceId = null } = props;
  const [theme, setTheme] = useState<ThemeChoice>(readTheme);
  const [voices, setVoices] = useState<ReadingVoiceOption[]>([]);
  const [defaultVoiceId, setDefaultVoiceId] = useState("");
  const [voicesLoading, setVoicesLoading] = useState(false);
  const [cardPlaying, setCardPlaying] = useState(false);
  const [voiceDialogOpen, setVoiceDialogOpen] = useState(false);
  const cardAudio = useRef<HTMLAudioElement | null>(null);
  // Moves on at every stop, so a sample that arrives after the user stopped is dropped.
  const cardRequest = useRef(0);
  const changeVoiceButton = useRef<HTMLButtonElement | null>(null);

  useEffect(() => {
    if (theme !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const follow = () => applyTheme("system");
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);

  useEffect(() => {
    if (!onGetReadingVoices) {
      setVoices([]);
      setDefaultVoiceId("");
      return;
    }
    let current = true;
    setVoicesLoading(true);
    onGetReadingVoices()
      .then(
        (list) => {
          if (!current) return;
          setVoices(list.voices);
          setDefaultVoiceId(list.defaultVoiceId);
        },
        // A failed list keeps the one shown before.
        () => undefined,
      )
      .finally(() => {
        if (current) setVoicesLoading(false);
      });
    return () => {
      current = false;
    };
  }, [onGetReadingVoices]);

  const stopCard = () => {
    cardRequest.current += 1;
    cardAudio.current?.pause();
    cardAudio.current = null;
    setCardPlaying(false);
  };
  useEffect(
    () => () => {
      cardAudio.current?.pause();
      cardAudio.current = null;
    },
    [],
  );

  const voiceInEffect = readingVoiceId ?? defaultVoiceId;
  const currentVoice = voices.find((v) => v.voiceId === voiceInEffect);
  const languageLabel =
    props.displayLanguages.find((l) => l.code === props.displayLanguage)?.label ?? props.displayLanguage;

  const previewCard = async () => {
    if (cardPlaying) {
      stopCard();
      return;
    }
    if (!onGetReadingVoices || !onPreviewVoice || !currentVoice || currentVoice.voiceId === defaultVoiceId) return;
    setCardPlaying(true);
    const mine = ++cardRequest.current;
    try {
      const address = await onPreviewVoice(currentVoice.voiceId);
      if (cardRequest.current !== mine) return;
      if (!isPlayableAddress(address)) throw new Error("The sample address is not playable");
      const audio = new Audio(address);
      cardAudio.current = audio;
      audio.addEventListener("ended", () => {
        setCardPlaying(false);
        if (cardAudio.current === audio) stopCard();
      });
      await audio.play();
    } catch {
      // A sample that cannot be fetched or played is simply not heard.
      if (cardRequest.current === mine) stopCard();
    }
  };

  const resolvedLabel =
    props.dateFormats.find((f) => f.value === props.resolvedDateFormat)?.label ?? props.resolvedDateFormat;

  return (
    <div className="flex flex-col gap-8">
      <div className="flex flex-col gap-1">
        <h3 className="font-heading text-xl font-semibold">{t("settings.customisationTitle")}</h3>
        <p className="text-sm text-muted-foreground">{t("settings.customisationDescription")}</p>
      </div>

      <section className="flex flex-col gap-3" aria-labelledby="settings-theme-heading">
        <h4 id="settings-theme-heading" className="text-xs font-semibold tracking-wide uppercase">
          {t("settings.theme")}
        </h4>
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
          {THEMES.map(({ id, icon: Icon }) => {
            const chosen = theme === id;
            return (
              <button
                key={id}
                type="button"
                aria-pressed={chosen}
                onClick={() => {
                  setTheme(id);
                  applyTheme(id);
                }}
                className={cn(
                  "flex items-start gap-3 rounded-lg border border-border p-3 text-left transition-colors hover:bg-accent",
                  chosen && "border-primary bg-primary/10",
                  focusRing,
                )}
              >
                <Icon className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
                <span className="flex flex-col">
                  <span className="text-sm font-medium">{t(`settings.${id}`)}</span>
                  <span className="text-xs text-muted-foreground">{t(`settings.${id}Description`)}</span>
                </span>
              </button>
            );
          })}
        </div>
      </section>

      {isDesktop ? (
        <SettingsSelectRow
          icon={<ZoomInIcon aria-hidden="true" />}
          title={t("settings.appZoom")}
          description={t("settings.appZoomDescription")}
          ariaLabel={t("settings.selectAppZoom")}
          value={String(props.zoomLevel)}
          onValueChange={(v) => props.onZoomLevelChange(Number(v))}
          triggerClassName="sm:max-w-[20rem]"
        >
          {props.zoomLevels.map((level) => (
            <SelectItem key={level} value={String(level)}>
              {t("settings.appZoomPercent", { percent: level })}
            </SelectItem>
          ))}
        </SettingsSelectRow>
      ) : null}

      {onGetReadingVoices ? (
        <section className="flex flex-col gap-2" aria-labelledby="settings-voice-heading">
          <div className="flex items-center gap-2">
            <Volume2Icon className="size-4 text-muted-foreground" aria-hidden="true" />
            <h4 id="settings-voice-heading" className="text-xs font-semibold tracking-wide uppercase">
              {t("settings.readingVoice")}
            </h4>
          </div>
          <p className="text-sm text-muted-foreground">{t("settings.readingVoiceDescription")}</p>
          <div className="flex items-center gap-3 rounded-lg border border-border p-3" data-testid="reading-voice-card">
            <span className="inline-flex size-9 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary">
              <Volume2Icon className="size-4" aria-hidden="true" />
            </span>
            <div className="flex min-w-0 flex-1 flex-col gap-0.5">
              <div className="flex flex-wrap items-center gap-2">
                <span className="text-sm font-medium" data-testid="reading-voice-name">
                  {currentVoice?.name ?? t("settings.readingVoiceDefault")}
                </span>
                <span className="rounded-full bg-muted px-2 py-0.5 text-xs text-muted-foreground">
                  {t("settings.defaultForLanguage", { language: languageLabel })}
                </span>
              </div>
              {currentVoice?.description ? (
                <span className="truncate text-xs text-muted-foreground">{currentVoice.description}</span>
              ) : null}
            </div>
            <Button
              variant="outline"
              size="icon-sm"
              className="rounded-full"
              aria-label={t("settings.previewVoice")}
              disabled={voicesLoading}
              onClick={() => void previewCard()}
            >
              {voicesLoading ? (
                <LoaderCircleIcon className="animate-spin" aria-hidden="true" />
              ) : cardPlaying ? (
                <SquareIcon aria-hidden="true" />
              ) : (
                <PlayIcon aria-hidden="true" />
              )}
            </Button>
            <Button ref={changeVoiceButton} variant="outline" size="sm" onClick={() => setVoiceDialogOpen(true)}>
              {t("settings.changeVoice")}
            </Button>
          </div>
        </section>
      ) : null}

      <div className="grid gap-6 [grid-template-columns:repeat(auto-fit,minmax(200px,1fr))]">
        <SettingsSelectRow
          icon={<LanguagesIcon aria-hidden="true" />}
          title={t("settings.displayLanguage")}
          description={t("settings.displayLanguageDescription")}
          ariaLabel={t("settings.selectDisplayLanguage")}
          value={props.displayLanguage}
          onValueChange={(code) => {
            props.onDisplayLanguageChange(code);
            void loadLanguage(code);
          }}
        >
          {props.displayLanguages.map((language) => (
            <SelectItem key={language.code} value={language.code}>
              <span className="flex items-center gap-2">
                <Flag code={language.code} />
                <span>{language.label}</span>
                <span className="text-xs text-muted-foreground">{language.code}</span>
              </span>
            </SelectItem>
          ))}
        </SettingsSelectRow>
        <SettingsSelectRow
          icon={<CalendarIcon aria-hidden="true" />}
          title={t("settings.dateFormat")}
          description={`${t("settings.dateFormatDescription")} ${t("settings.dateFormatAutomaticDescription")}`}
          ariaLabel={t("settings.selectDateFormat")}
          value={props.dateFormat}
          onValueChange={props.onDateFormatChange}
        >
          <SelectItem value={AUTO_DATE_FORMAT}>
            <span className="flex items-center gap-2">
              <span>{t("settings.dateFormatAutomatic")}</span>
              <span className="text-xs text-muted-foreground">{resolvedLabel}</span>
            </span>
          </SelectItem>
          {props.dateFormats.map((format) => (
            <SelectItem key={format.value} value={format.value}>
              <span className="flex items-center gap-2">
                <span>{format.label}</span>
                <span className="text-xs text-muted-foreground">{format.example}</span>
              </span>
            </SelectItem>
          ))}
        </SettingsSelectRow>
      </div>

      <div className="grid gap-6 [grid-template-columns:repeat(auto-fit,minmax(200px,1fr))]">
        <SettingsSelectRow
          icon={<TypeIcon aria-hidden="true" />}
          title={t("settings.textSize")}
          description={t("settings.textSizeDescription")}
          ariaLabel={t("settings.selectTextSize")}
          value={props.textSize}
          onValueChange={props.onTextSizeChange}
        >
          {props.textSizes.map((size) => (
            <SelectItem key={size.value} value={size.value}>
              {t(`settings.textSize_${size.value}`)}
            </SelectItem>
          ))}
        </SettingsSelectRow>
        <SettingsSelectRow
          icon={<ListIcon aria-hidden="true" />}
          title={t("settings.bulletStyle")}
          description={t("settings.bulletStyleDescription")}
          ariaLabel={t("settings.selectBulletStyle")}
          value={props.bulletStyle}
          onValueChange={props.onBulletStyleChange}
        >
          {props.bulletStyles.map((style) => (
            <SelectItem key={style.value} value={style.value}>
              <span className="flex items-center gap-2">
                <span className="w-4 text-muted-foreground" aria-hidden="true">
                  {style.glyph}
                </span>
                <span>{t(`settings.bulletStyle_${style.value}`)}</span>
              </span>
            </SelectItem>
          ))}
        </SettingsSelectRow>
      </div>

      {onGetReadingVoices && props.onReadingVoiceChange ? (
        <ReadingVoiceDialog
          open={voiceDialogOpen}
          onClose={() => setVoiceDialogOpen(false)}
          voices={voices}
          defaultVoiceId={defaultVoiceId}
          selectedVoiceId={readingVoiceId}
          displayLanguageName={languageLabel}
          onConfirm={(voiceId) => props.onReadingVoiceChange?.(voiceId)}
          onPreviewVoice={onPreviewVoice}
          returnFocusRef={changeVoiceButton}
        />
      ) : null}
    </div>
  );
}

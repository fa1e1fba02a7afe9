// The transcript tile's options: display switches, speaker names and colours,
// and the transcript downloads.
import { useState } from "react";
import { SettingsIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Switch } from "@shell/ui/switch";
import { TileMenuTrigger } from "../lib/TileMenuTrigger";

const VISIBLE_SPEAKERS = 5;

/** The editor's label of a speaker: trailing digits + 1, else 1. */
export function speakerEditorNumber(speakerId: string): number {
  const m = /(\d+)$/.exec(speakerId);
  return m ? Number(m[1]) + 1 : 1;
}

export interface SpeakersEditorProps {
  speakers: readonly string[];
  speakerNames: Readonly<Record<string, string>>;
  speakerColours: Readonly<Record<string, string>>;
  speakerLabel(speakerId: string): string;
  colourOptions: readonly string[];
  onRenameSpeaker(speakerId: string, name: string): void;
  onColourSpeaker(speakerId: string, colour: string): void;
}

export function SpeakersEditor(p: SpeakersEditorProps) {
  const { t } = useTranslation();
  const [all, setAll] = useState(false);
  const shown = all ? p.speakers : p.speakers.slice(0, VISIBLE_SPEAKERS);
  return (
    <div data-speakers-editor="">
      <h3 className="mb-1 text-xs font-semibold text-muted-foreground uppercase">{t("session.speakers")}</h3>
      <ul className="space-y-1.5">
        {shown.map((id) => (
          <SpeakerRow key={id} id={id} {...p} />
        ))}
      </ul>
      {p.speakers.length > VISIBLE_SPEAKERS && (
        <Button type="button" size="sm" variant="ghost" className="mt-1" onClick={() => setAll(!all)}>
          {all
            ? t("session.showLessSpeakers")
            : t("session.showMoreSpeakers", { count: p.speakers.length - VISIBLE_SPEAKERS })}
        </Button>
      )}
    </div>
  );
}

function SpeakerRow({ id, ...p }: SpeakersEditorProps & { id: string }) {
  const { t } = useTranslation();
  const label = p.speakerLabel(id);
  const colour = Object.hasOwn(p.speakerColours, id) ? p.speakerColours[id]! : "";
  const name = Object.hasOwn(p.speakerNames, id) ? p.speakerNames[id]! : "";
  return (
    <li className="flex items-center gap-2">
      <Popover>
        <PopoverTrigger>
          <button
            type="button"
            aria-label={t("session.speakerColour")}
            className="size-5 shrink-0 rounded-full border border-border"
            style={colour ? { background: colour } : undefined}
          />
        </PopoverTrigger>
        <PopoverContent className="w-auto max-w-[160px] p-2">
          <div className="flex flex-wrap gap-1.5">
            {p.colourOptions.map((option, i) => (
              <button
                key={option}
                type="button"
                aria-label={t("session.speakerColourOption", { number: i + 1 })}
                aria-pressed={option === colour}
                className={cn(
                  "size-5 rounded-full border border-border",
                  option === colour && "ring-2 ring-ring ring-offset-1",
                )}
                style={{ background: option }}
                onClick={() => p.onColourSpeaker(id, option)}
              />
            ))}
          </div>
        </PopoverContent>
      </Popover>
      <input
        key={name}
        type="text"
        defaultValue={name || label}
        placeholder={label}
        aria-label={label}
        className="h-7 min-w-0 flex-1 rounded border border-input bg-background px-2 text-sm"
        onBlur={(e) => p.onRenameSpeaker(id, e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") e.currentTarget.blur();
        }}
      />
    </li>
  );
}

export interface TranscriptOptionsProps {
  showSpeakers: boolean;
  showTimestamps: boolean;
  autoScroll: boolean;
  onShowSpeakersChange(on: boolean): void;
  onShowTimestampsChange(on: boolean): void;
  onAutoScrollChange(on: boolean): void;
  speakers: Omit<SpeakersEditorProps, "speakerLabel"> | null;
  hasWords: boolean;
  hasMarkup: boolean;
  exporting: boolean;
  /** The transcript download that runs, which reads as busy. */
  pendingItem?: "text" | "pdf" | "docx" | null;
  onDownloadText(): void;
  onDownloadPdf(): void;
  onDownloadDocx(): void;
}

export function TranscriptOptions(p: TranscriptOptionsProps) {
  const { t } = useTranslation();
  const busy = (props: TranscriptOptionsProps, item: "text" | "pdf" | "docx") =>
    props.pendingItem === item ? t("session.exporting") : null;
  const switchRow = (label: string, checked: boolean, onChange: (on: boolean) => void) => (
    <label className="flex items-center justify-between gap-2 py-1 text-sm">
      {label}
      <Switch checked={checked} onCheckedChange={onChange} aria-label={label} />
    </label>
  );
  const speakerLabel = (id: string) => t("session.speaker", { num: speakerEditorNumber(id) });
  return (
    <Popover>
      <TileMenuTrigger label={t("session.transcriptOptions")}>
        <SettingsIcon className="size-4" aria-hidden="true" />
      </TileMenuTrigger>
      <PopoverContent align="end" className="max-h-[70vh] w-72 space-y-3 overflow-y-auto">
        <div>
          <h3 className="mb-1 text-xs font-semibold text-muted-foreground uppercase">{t("session.displayOptions")}</h3>
          {switchRow(t("session.showSpeakerLabels"), p.showSpeakers, p.onShowSpeakersChange)}
          {switchRow(t("session.showTimestampLabels"), p.showTimestamps, p.onShowTimestampsChange)}
          {switchRow(t("session.autoScroll"), p.autoScroll, p.onAutoScrollChange)}
        </div>
        {p.speakers && p.speakers.speakers.length > 0 && <SpeakersEditor {...p.speakers} speakerLabel={speakerLabel} />}
        {p.hasWords && (
          <div className="flex flex-col gap-1">
            <Button type="button" size="sm" variant="ghost" disabled={p.exporting} onClick={p.onDownloadText}>
              {busy(p, "text") ?? t("session.downloadTranscriptAsText")}
            </Button>
            {p.hasMarkup && (
              <>
                <Button type="button" size="sm" variant="ghost" disabled={p.exporting} onClick={p.onDownloadPdf}>
                  {busy(p, "pdf") ?? t("session.downloadTranscriptAsPdf")}
                </Button>
                <Button type="button" size="sm" variant="ghost" disabled={p.exporting} onClick={p.onDownloadDocx}>
                  {busy(p, "docx") ?? t("session.downloadTranscriptAsDocx")}
                </Button>
              </>
            )}
          </div>
        )}
      </PopoverContent>
    </Popover>
  );
}

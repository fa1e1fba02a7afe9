// Our own picker in place of the web view's sharing dialog: screens first,
// then windows by title, each with its thumbnail. Under Wayland the one
// choice is the desktop's own dialog, which tells us no titles or pictures.
import { useEffect, useState } from "react";
import { MonitorIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { FormDialog } from "@shell/feedback/FormDialog";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { useSourcePickerStore, type CaptureSource } from "./sourcePickerStore";
import { forgetChoice, keptChoice } from "./portalChoice";

export function sourceLabel(source: CaptureSource, t: (key: string, o?: Record<string, unknown>) => string): string {
  if (source.sourceType === "window") return source.name;
  if (source.sourceType === "portal") return t("recording.capturePickerPortal");
  const number = source.screenNumber ?? 1;
  return source.isPrimary ? t("recording.screenLabelPrimary", { number }) : t("recording.screenLabel", { number });
}

export function SourcePickerDialog() {
  const { t } = useTranslation();
  const sources = useSourcePickerStore((s) => s.sources);
  const choose = useSourcePickerStore((s) => s.choose);
  const [selected, setSelected] = useState<string | null>(null);
  // A request still open when the page goes is answered with none.
  useEffect(() => () => useSourcePickerStore.getState().choose(null), []);
  const [remembered, setRemembered] = useState(() => keptChoice() !== null);
  const open = sources !== null;
  const list = sources ?? [];
  const viaDesktop = list.some((s) => s.sourceType === "portal");
  // Read again each time the picker opens: a sign-out may have dropped it.
  const [seenOpen, setSeenOpen] = useState(open);
  if (seenOpen !== open) {
    setSeenOpen(open);
    if (open) setRemembered(keptChoice() !== null);
  }
  const picked = list.find((s) => s.id === selected) ?? null;
  const group = (type: CaptureSource["sourceType"], heading: string) => {
    const items = list.filter((s) => s.sourceType === type);
    if (items.length === 0) return null;
    return (
      <section className="flex flex-col gap-2">
        <h3 className="text-sm font-medium">{heading}</h3>
        <div role="listbox" aria-label={heading} className="grid grid-cols-2 gap-2 sm:grid-cols-3">
          {items.map((s) => (
            <button
              key={s.id}
              type="button"
              role="option"
              aria-selected={s.id === selected}
              data-source-id={s.id}
              onClick={() => setSelected(s.id)}
              onDoubleClick={() => choose(s)}
              className={cn(
                "flex flex-col items-center gap-1 rounded-md border p-2 text-xs",
                s.id === selected ? "border-primary ring-primary ring-2" : "hover:bg-muted",
              )}
            >
              {s.thumbnail ? (
                <img src={s.thumbnail} alt="" className="aspect-video w-full rounded object-contain" />
              ) : (
                <MonitorIcon className="text-muted-foreground aspect-video size-12" aria-hidden />
              )}
              <span className="line-clamp-2 text-center">{sourceLabel(s, t)}</span>
            </button>
          ))}
        </div>
      </section>
    );
  };
  return (
    <FormDialog
      open={open}
      onOpenChange={(o) => {
        if (!o) {
          setSelected(null);
          choose(null);
        }
      }}
      icon={MonitorIcon}
      title={t("recording.capturePickerTitle")}
      description={t("recording.capturePickerDescription")}
      submitLabel={t("recording.capturePickerShare")}
      submitDisabled={!picked}
      maxWidth="max-w-3xl"
      onSubmit={(e) => {
        e.preventDefault();
        if (!picked) return;
        setSelected(null);
        choose(picked);
      }}
    >
      {list.length === 0 ? <p className="text-sm">{t("recording.capturePickerEmpty")}</p> : null}
      {viaDesktop ? (
        <>
          {group("portal", t("recording.capturePickerScreens"))}
          <p className="text-muted-foreground text-xs">{t("recording.capturePickerPortalHint")}</p>
          {remembered ? (
            <div className="flex flex-wrap items-center gap-2 text-xs">
              <span className="text-muted-foreground">{t("recording.capturePickerPortalRemembered")}</span>
              <Button
                type="button"
                variant="outline"
                size="sm"
                onClick={() => {
                  forgetChoice();
                  setRemembered(false);
                }}
              >
                {t("recording.capturePickerForget")}
              </Button>
            </div>
          ) : null}
        </>
      ) : (
        <>
          {group("screen", t("recording.capturePickerScreens"))}
          {group("window", t("recording.capturePickerWindows"))}
          <p className="text-muted-foreground text-xs">{t("recording.capturePickerNoWindowsHint")}</p>
        </>
      )}
    </FormDialog>
  );
}

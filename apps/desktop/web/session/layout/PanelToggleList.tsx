// The panel switches of the player bar's menu and the PDF footer's settings.
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";

export interface OfferedPanel {
  id: string;
  label: string;
}

export function PanelToggleList({
  activePanelIds,
  availablePanels,
  hasSavedLayout,
  onTogglePanel,
  onLoadSaved,
}: {
  activePanelIds: readonly string[];
  availablePanels: readonly OfferedPanel[];
  hasSavedLayout: boolean;
  onTogglePanel(id: string): void;
  onLoadSaved(): void;
}) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-1" data-panel-toggles="">
      {hasSavedLayout && (
        <Button type="button" variant="outline" size="sm" onClick={onLoadSaved} className="mb-1 justify-start">
          {t("session.savedLayout")}
        </Button>
      )}
      {availablePanels.map((p) => {
        const on = activePanelIds.includes(p.id);
        return (
          <button
            key={p.id}
            type="button"
            role="switch"
            aria-checked={on}
            onClick={() => onTogglePanel(p.id)}
            className="flex items-center justify-between gap-3 rounded-md px-2 py-1.5 text-left text-sm hover:bg-muted"
          >
            <span>{p.label}</span>
            <span
              aria-hidden="true"
              className={cn(
                "relative inline-flex h-5 w-9 shrink-0 rounded-full transition-colors",
                on ? "bg-primary" : "bg-muted-foreground/30",
              )}
            >
              <span
                className={cn(
                  "absolute top-0.5 size-4 rounded-full bg-background shadow transition-all",
                  on ? "left-4.5" : "left-0.5",
                )}
              />
            </span>
          </button>
        );
      })}
    </div>
  );
}

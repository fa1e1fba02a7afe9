// The header of a full-page library list: Back, the page's heading (hidden on
// narrow windows) and the controls at its right end.
import type { ReactNode } from "react";
import { ChevronLeftIcon, SearchIcon } from "lucide-react";
import { focusRing } from "@shell/config/constants";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";

export function PageHeader({ title, onBack, children }: { title: string; onBack(): void; children?: ReactNode }) {
  const { t } = useTranslation();
  return (
    <header className="flex flex-wrap items-center gap-3">
      <button
        type="button"
        onClick={onBack}
        className={cn(
          "inline-flex items-center gap-1 rounded-full border px-3 py-1 text-sm font-medium hover:bg-accent",
          focusRing,
        )}
      >
        <ChevronLeftIcon className="size-4" aria-hidden="true" />
        {t("common.back")}
      </button>
      <h1 className="hidden min-w-0 flex-1 truncate font-heading text-xl font-semibold sm:block">{title}</h1>
      <div className="ml-auto flex w-full items-center gap-2 sm:w-auto">{children}</div>
    </header>
  );
}

/** A list's own search box: full width on narrow windows, wider while focused. */
export function ListSearchField({
  value,
  onChange,
  placeholder,
  ariaLabel,
  tour,
}: {
  value: string;
  onChange(value: string): void;
  placeholder: string;
  ariaLabel: string;
  tour?: string;
}) {
  return (
    <label className="relative flex flex-1 items-center sm:flex-none" data-tour={tour}>
      <SearchIcon className="pointer-events-none absolute left-2 size-4 text-muted-foreground" aria-hidden="true" />
      <input
        type="search"
        value={value}
        placeholder={placeholder}
        aria-label={ariaLabel}
        onChange={(e) => onChange(e.target.value)}
        className={cn(
          "h-9 w-full rounded-md border bg-background pr-2 pl-8 text-sm transition-[width] sm:w-56 sm:focus:w-72",
          focusRing,
        )}
      />
    </label>
  );
}

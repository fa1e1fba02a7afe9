import { useRef } from "react";
import { Check, ChevronDown, ChevronLeft, ChevronRight } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuTrigger,
} from "@shell/ui/dropdown-menu";
import { dragRegion } from "./dragRegion";
import { SearchBox } from "./SearchBox";
import { WindowButtons } from "./WindowButtons";
import { useHotkeys } from "./hotkeys";

export interface TitleBarProps {
  isMac: boolean;
  showWindowControls: boolean;
  isMaximized: boolean;
  onMinimize(): void;
  onToggleMaximize(): void;
  onClose(): void;
  canGoBack: boolean;
  canGoForward: boolean;
  historyEntries: { label: string }[];
  currentHistoryIndex: number;
  onBack(): void;
  onForward(): void;
  onJumpTo(index: number): void;
  pageTitle: string;
  showSearch: boolean;
  searchQuery: string;
  onSearchQueryChange(query: string): void;
  searchHistory: readonly string[];
  onRemoveSearch(term: string): void;
  tourRunning?: boolean;
  zoomFactor?: number;
}

const squareButton =
  "inline-flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-muted hover:text-foreground disabled:pointer-events-none disabled:opacity-40 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring";

export function HistoryControls(
  props: Pick<
    TitleBarProps,
    "canGoBack" | "canGoForward" | "historyEntries" | "currentHistoryIndex" | "onBack" | "onForward" | "onJumpTo"
  >,
) {
  const { t } = useTranslation();
  const { canGoBack, canGoForward, historyEntries, currentHistoryIndex, onBack, onForward, onJumpTo } = props;
  const newestFirst = historyEntries.map((entry, index) => ({ entry, index })).reverse();
  return (
    <div className="flex items-center gap-0.5">
      <button
        type="button"
        className={squareButton}
        aria-label={t("titleBar.back")}
        title={t("titleBar.back")}
        disabled={!canGoBack}
        onClick={onBack}
      >
        <ChevronLeft className="size-4" aria-hidden />
      </button>
      <button
        type="button"
        className={squareButton}
        aria-label={t("titleBar.forward")}
        title={t("titleBar.forward")}
        disabled={!canGoForward}
        onClick={onForward}
      >
        <ChevronRight className="size-4" aria-hidden />
      </button>
      <DropdownMenu>
        <DropdownMenuTrigger asChild disabled={historyEntries.length === 0}>
          <button
            type="button"
            className={cn(squareButton, "w-6")}
            aria-label={t("titleBar.history")}
            title={t("titleBar.history")}
          >
            <ChevronDown className="size-3.5" aria-hidden />
          </button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" className="w-64">
          <DropdownMenuLabel>{t("titleBar.recentlyVisited")}</DropdownMenuLabel>
          {newestFirst.map(({ entry, index }) => {
            const current = index === currentHistoryIndex;
            return (
              <DropdownMenuItem
                key={index}
                aria-current={current ? "page" : undefined}
                className={cn("justify-between", current && "font-bold")}
                onSelect={() => onJumpTo(index)}
              >
                <span className="truncate">{entry.label}</span>
                {current ? <Check className="size-3.5" aria-hidden /> : null}
              </DropdownMenuItem>
            );
          })}
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}

export function TitleBar(props: TitleBarProps) {
  const { t } = useTranslation();
  const searchRef = useRef<HTMLInputElement | null>(null);
  const macInset = props.isMac && !props.showWindowControls;
  useHotkeys(props.showSearch && !props.tourRunning, {
    sequences: {},
    keys: [
      { match: (e) => e.key === "/" && !e.ctrlKey && !e.metaKey && !e.altKey, run: () => searchRef.current?.focus() },
      {
        match: (e) => e.key.toLowerCase() === "k" && (props.isMac ? e.metaKey : e.ctrlKey),
        run: () => searchRef.current?.focus(),
        inText: true,
      },
    ],
  });
  return (
    <header
      role="banner"
      aria-label={t("titleBar.label")}
      className={cn(
        "flex h-12 shrink-0 select-none items-center gap-2 border-b border-border bg-background",
        props.showWindowControls ? "pr-0" : "pr-2",
        !macInset && "pl-2",
      )}
      style={macInset ? { paddingLeft: `max(5rem, ${80 / (props.zoomFactor ?? 1)}px)` } : undefined}
      {...dragRegion}
    >
      <HistoryControls {...props} />
      <div className="flex h-full min-w-0 flex-1 items-center justify-center" {...dragRegion}>
        {props.showSearch ? (
          <SearchBox
            ref={searchRef}
            className="max-w-md"
            query={props.searchQuery}
            onQueryChange={props.onSearchQueryChange}
            searchHistory={props.searchHistory}
            onRemoveSearch={props.onRemoveSearch}
            historyContainerId="title-bar-search-history"
          />
        ) : (
          <span className="truncate text-sm font-medium text-foreground" data-testid="title-bar-title">
            {props.pageTitle}
          </span>
        )}
      </div>
      {props.showWindowControls ? (
        <WindowButtons
          isMaximized={props.isMaximized}
          onMinimize={props.onMinimize}
          onToggleMaximize={props.onToggleMaximize}
          onClose={props.onClose}
        />
      ) : null}
    </header>
  );
}

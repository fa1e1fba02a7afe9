// "My live sessions": the captioning assignments with guest links, retries of
// kept audio and a box to open a session by its id.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import {
  AlertCircleIcon,
  AudioLinesIcon,
  CheckIcon,
  CopyIcon,
  LogInIcon,
  Loader2Icon,
  RotateCwIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDateTime, useDateFormat } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { Skeleton } from "@shell/ui/skeleton";
import { Table, TableBody, TableCell, TableHead, TableRow } from "@shell/ui/table";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { LoadFailed } from "@shell/ui/lists/loadFailed";
import { useListTable } from "@shell/ui/lists/listTable";
import {
  COPIED_MARK_MS,
  guestLink,
  liveSessionColumns,
  liveSessionStatusBadge,
  liveSessionValue,
  type LiveSessionRow,
} from "./noteTakerModel";
import { CollapsibleSection, SortHeaderRow, StatusPill } from "./tableParts";
import { currentGuestLinkBase } from "../guestLink";

export interface LiveSessionsSectionProps {
  sessions: readonly LiveSessionRow[];
  loading: boolean;
  /** The list's load failed: a retry, never "no live sessions". */
  failed?: boolean;
  onRetry?(): void;
  onOpenSession(id: string): void;
  onJoinBySessionId?(id: string): void;
  pendingUploadSessionIds?: ReadonlySet<string>;
  /** Where guest links point; null when this build has none, which disables the copy buttons. */
  guestLinkBase?: string | null;
  onRetryUpload?(id: string): Promise<void>;
}

type RetryState = "idle" | "retrying" | "error";

const NO_GUEST_LINK_HINT_ID = "live-sessions-no-guest-link";
const SORT_KEYS = liveSessionColumns.map((c) => c.key);
const NEWEST_FIRST = { key: "date", direction: "desc" } as const;
const rowId = (row: LiveSessionRow) => row.id ?? "";

/** Keys on the row itself open it; keys on its buttons stay with the buttons. */
export function rowKeyHandler(open: () => void) {
  return (e: KeyboardEvent<HTMLElement>) => {
    if (e.target !== e.currentTarget) return;
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    open();
  };
}

export function LiveSessionsSection({
  sessions,
  loading,
  failed = false,
  onRetry,
  onOpenSession,
  onJoinBySessionId,
  pendingUploadSessionIds,
  onRetryUpload,
  guestLinkBase = currentGuestLinkBase(),
}: LiveSessionsSectionProps) {
  const { t } = useTranslation();
  const dateFormat = useDateFormat();
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const [typedId, setTypedId] = useState("");
  const [retry, setRetry] = useState<ReadonlyMap<string, RetryState>>(new Map());
  const copyTimers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const withIds = useMemo(() => sessions.filter((s) => s.id !== null), [sessions]);
  // Sorted only: the table has neither search nor pages.
  const list = useListTable({
    items: withIds,
    getId: rowId,
    sortKeys: SORT_KEYS,
    valueOf: liveSessionValue,
    initialSort: NEWEST_FIRST,
    pageSize: Number.MAX_SAFE_INTEGER,
  });
  const rows = list.shown;

  useEffect(() => {
    const timers = copyTimers.current;
    return () => timers.forEach(clearTimeout);
  }, []);

  const copy = (id: string) => {
    if (guestLinkBase === null) return;
    const link = guestLink(guestLinkBase, id);
    // The mark only confirms a write that happened.
    navigator.clipboard?.writeText(link).then(
      () => {
        setCopiedId(id);
        // Each copy has its own timer; it clears the mark only while its row holds it.
        const timer = setTimeout(() => {
          copyTimers.current.delete(timer);
          setCopiedId((c) => (c === id ? null : c));
        }, COPIED_MARK_MS);
        copyTimers.current.add(timer);
      },
      () => undefined,
    );
  };

  const setRowRetry = (id: string, state: RetryState) => setRetry((m) => new Map(m).set(id, state));

  const runRetry = async (id: string) => {
    if (!onRetryUpload) return;
    setRowRetry(id, "retrying");
    try {
      await onRetryUpload(id);
      setRowRetry(id, "idle");
    } catch {
      setRowRetry(id, "error");
    }
  };

  const submitId = () => {
    const id = typedId.trim();
    if (!id || !onJoinBySessionId) return;
    onJoinBySessionId(id);
    setTypedId("");
  };

  const noGuestLink = guestLinkBase === null;
  const empty = !loading && !failed && rows.length === 0;
  const body = loading ? (
    [0, 1, 2].map((i) => (
      <TableRow key={i} data-placeholder="">
        <TableCell colSpan={5}>
          <Skeleton className="h-8 w-full animate-pulse" />
        </TableCell>
      </TableRow>
    ))
  ) : failed ? (
    <TableRow>
      <TableCell colSpan={5} className="whitespace-normal">
        <LoadFailed className="py-4" onRetry={onRetry} />
      </TableCell>
    </TableRow>
  ) : empty ? (
    <TableRow>
      <TableCell colSpan={5} className="py-8 text-center">
        <div className="flex flex-col items-center gap-1 text-muted-foreground">
          <AudioLinesIcon aria-hidden="true" className="size-6" />
          <span className="font-bold text-foreground">{t("noteTaker.noLiveSessions")}</span>
          <span>{t("noteTaker.noLiveSessionsDescription")}</span>
        </div>
      </TableCell>
    </TableRow>
  ) : (
    rows.map((row) => {
      const id = row.id!;
      const copied = copiedId === id;
      const retryState = retry.get(id) ?? "idle";
      const showRetry = !!onRetryUpload && !!pendingUploadSessionIds?.has(id);
      return (
        <TableRow
          key={id}
          tabIndex={0}
          aria-label={row.title}
          data-row-id={id}
          className="cursor-pointer"
          onClick={() => onOpenSession(id)}
          onKeyDown={rowKeyHandler(() => onOpenSession(id))}
        >
          <TableCell className="max-w-0">
            <div className="flex min-w-0 items-center gap-2">
              <span className="flex size-8 shrink-0 items-center justify-center rounded-md bg-status-info-subtle text-status-info-foreground">
                <AudioLinesIcon role="img" aria-label={t("session.mediaTypeAudio")} className="size-4" />
              </span>
              <span className="truncate font-medium">{row.title}</span>
            </div>
          </TableCell>
          <TableCell className="w-44">{row.startTime ? formatDateTime(row.startTime, dateFormat) : "—"}</TableCell>
          <TableCell className="w-44">{row.endTime ? formatDateTime(row.endTime, dateFormat) : "—"}</TableCell>
          <TableCell className="w-36">
            <StatusPill
              badge={liveSessionStatusBadge(
                row.status,
                row.cvSubmitted,
                !!row.cvUploadFailed || !!pendingUploadSessionIds?.has(id),
              )}
            />
          </TableCell>
          <TableCell className="text-right">
            <div className="flex items-center justify-end gap-1" onClick={(e) => e.stopPropagation()}>
              {showRetry ? (
                <Tooltip delayDuration={400}>
                  <TooltipTrigger asChild>
                    <Button
                      variant="ghost"
                      size="icon"
                      data-retry={retryState}
                      aria-label={t("noteTaker.pendingUploadRetryAriaLabel", { title: row.title })}
                      disabled={retryState === "retrying"}
                      className={cn(retryState === "retrying" && "opacity-60")}
                      onClick={() => void runRetry(id)}
                    >
                      {retryState === "retrying" ? (
                        <Loader2Icon aria-hidden="true" className="animate-spin" />
                      ) : retryState === "error" ? (
                        <AlertCircleIcon aria-hidden="true" className="text-status-error-foreground" />
                      ) : (
                        <RotateCwIcon aria-hidden="true" className="text-status-warning-foreground" />
                      )}
                    </Button>
                  </TooltipTrigger>
                  <TooltipContent side="left" sideOffset={8}>
                    {t(
                      retryState === "retrying"
                        ? "noteTaker.pendingUploadRetrying"
                        : retryState === "error"
                          ? "noteTaker.pendingUploadFailed"
                          : "noteTaker.pendingUploadRetry",
                    )}
                  </TooltipContent>
                </Tooltip>
              ) : null}
              <Tooltip delayDuration={400}>
                <TooltipTrigger asChild>
                  <Button
                    variant="ghost"
                    size="icon"
                    aria-label={t("captioner.copyGuestLink")}
                    aria-disabled={noGuestLink || undefined}
                    aria-describedby={noGuestLink ? NO_GUEST_LINK_HINT_ID : undefined}
                    className={cn(noGuestLink && "cursor-not-allowed opacity-60")}
                    data-copied={copied ? "" : undefined}
                    onClick={() => copy(id)}
                  >
                    {copied ? (
                      <CheckIcon aria-hidden="true" className="text-status-success-foreground" />
                    ) : (
                      <CopyIcon aria-hidden="true" />
                    )}
                  </Button>
                </TooltipTrigger>
                <TooltipContent side="left" sideOffset={8}>
                  {t(
                    noGuestLink
                      ? "captioner.guestLinkUnavailable"
                      : copied
                        ? "captioner.copied"
                        : "captioner.copyGuestLink",
                  )}
                </TooltipContent>
              </Tooltip>
            </div>
          </TableCell>
        </TableRow>
      );
    })
  );

  return (
    <CollapsibleSection
      heading={t("noteTaker.liveSessionsHeading")}
      loading={loading}
      empty={rows.length === 0 && !failed}
      emptyHint={t("noteTaker.noLiveSessionsDescription")}
    >
      {noGuestLink && (
        <span id={NO_GUEST_LINK_HINT_ID} className="sr-only">
          {t("captioner.guestLinkUnavailable")}
        </span>
      )}
      <Table aria-label={t("noteTaker.liveSessionsHeading")} className="table-fixed">
        <SortHeaderRow columns={liveSessionColumns} sort={list.sort} onSort={list.toggleSort}>
          <TableHead className="w-24">
            <span className="sr-only">{t("common.actions")}</span>
          </TableHead>
        </SortHeaderRow>
        <TableBody>{body}</TableBody>
      </Table>
      {onJoinBySessionId ? (
        <form
          className="mt-4 flex flex-col gap-2 rounded-lg border p-4"
          onSubmit={(e) => {
            e.preventDefault();
            submitId();
          }}
        >
          <h3 className="text-sm font-semibold">{t("noteTaker.openByIdHeading")}</h3>
          <p className="text-xs text-muted-foreground">{t("noteTaker.openByIdDescription")}</p>
          <div className="flex gap-2">
            <Input
              value={typedId}
              onChange={(e) => setTypedId(e.target.value)}
              placeholder="xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
              aria-label={t("dashboard.sessionUuidLabel")}
              spellCheck={false}
              className="font-mono"
            />
            <Button type="submit" disabled={!typedId.trim()}>
              <LogInIcon aria-hidden="true" />
              {t("noteTaker.openSessionButton")}
            </Button>
          </div>
        </form>
      ) : null}
    </CollapsibleSection>
  );
}

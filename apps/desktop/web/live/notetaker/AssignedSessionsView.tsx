// "Assigned Sessions": the sessions the note-taker writes professional notes
// for, searched, sorted and paged on the list table, with the live sessions below.
import { ClockIcon, FileTextIcon, SearchIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationMs } from "@shell/lib/format";
import { Skeleton } from "@shell/ui/skeleton";
import { Table, TableBody, TableCell, TableRow } from "@shell/ui/table";
import { PaginationBar } from "@shell/ui/lists/bars";
import { LoadFailed } from "@shell/ui/lists/loadFailed";
import { SessionMediaIcon } from "../../data/sessions/SessionMediaIcon";
import { sessionDuration } from "../../data/sessions/sessionMedia";
import { useListTable } from "@shell/ui/lists/listTable";
import { type NoteTakerSession } from "../../data/sessions/types";
import {
  ASSIGNED_PAGE_SIZES,
  assignedSessionColumns,
  assignedSessionValue,
  filterAssignedSessions,
  orderStatusBadge,
  turnaroundKey,
  type LiveSessionRow,
} from "./noteTakerModel";
import { LiveSessionsSection, rowKeyHandler } from "./LiveSessionsSection";
import { CollapsibleSection, SortHeaderRow, StatusPill } from "./tableParts";

export interface AssignedSessionsViewProps {
  sessions: readonly NoteTakerSession[];
  loading: boolean;
  /** The list's load failed: a retry, never "no sessions". */
  failed?: boolean;
  onRetry?(): void;
  onOpenSession(id: string): void;
  onJoinBySessionId?(id: string): void;
  liveSessions?: readonly LiveSessionRow[];
  liveSessionsLoading?: boolean;
  liveSessionsFailed?: boolean;
  onRetryLiveSessions?(): void;
  onOpenLiveSession?(id: string): void;
  pendingUploadSessionIds?: ReadonlySet<string>;
  onRetryUpload?(id: string): Promise<void>;
}

const NO_ROWS: readonly LiveSessionRow[] = [];
const SORT_KEYS = assignedSessionColumns.map((c) => c.key);
const sessionId = (s: NoteTakerSession) => s.id;
const titleOrOrderMatches = (s: NoteTakerSession, needle: string) => filterAssignedSessions([s], needle).length > 0;

export function AssignedSessionsView({
  sessions,
  loading,
  failed = false,
  onRetry,
  onOpenSession,
  onJoinBySessionId,
  liveSessions = NO_ROWS,
  liveSessionsLoading = false,
  liveSessionsFailed = false,
  onRetryLiveSessions,
  onOpenLiveSession,
  pendingUploadSessionIds,
  onRetryUpload,
}: AssignedSessionsViewProps) {
  const { t } = useTranslation();
  const list = useListTable({
    items: sessions,
    getId: sessionId,
    sortKeys: SORT_KEYS,
    valueOf: assignedSessionValue,
    matches: titleOrOrderMatches,
    trimSearch: false,
    pageSize: 20,
  });
  const { query, sort, pageItems: shown } = list;
  const matching = list.shown;

  let body;
  if (loading) {
    body = [0, 1, 2, 3, 4].map((i) => (
      <TableRow key={i} data-placeholder="">
        <TableCell colSpan={3}>
          <Skeleton className="h-8 w-full animate-pulse" />
        </TableCell>
      </TableRow>
    ));
  } else if (failed) {
    body = (
      <TableRow>
        <TableCell colSpan={3} className="whitespace-normal">
          <LoadFailed className="py-4" onRetry={onRetry} />
        </TableCell>
      </TableRow>
    );
  } else if (shown.length === 0) {
    body = (
      <TableRow>
        <TableCell colSpan={3} className="py-8 text-center">
          <div className="flex flex-col items-center gap-1 text-muted-foreground">
            <FileTextIcon aria-hidden="true" className="size-6" />
            {query ? (
              <>
                <span className="font-bold text-foreground">{t("common.noResults")}</span>
                <span>{t("common.nothingMatched", { query })}</span>
              </>
            ) : (
              <>
                <span className="font-bold text-foreground">{t("noteTaker.noSessions")}</span>
                <span>{t("noteTaker.noSessionsDescription")}</span>
              </>
            )}
          </div>
        </TableCell>
      </TableRow>
    );
  } else {
    body = shown.map((s) => {
      const duration = sessionDuration(s.uploads);
      const durationText = duration !== null ? formatDurationMs(duration) : null;
      return (
        <TableRow
          key={s.id}
          tabIndex={0}
          aria-label={durationText ? `${s.title}, ${durationText}` : s.title}
          data-row-id={s.id}
          className="cursor-pointer"
          onClick={() => onOpenSession(s.id)}
          onKeyDown={rowKeyHandler(() => onOpenSession(s.id))}
        >
          <TableCell className="max-w-0">
            <div className="flex min-w-0 items-center gap-2">
              <span className="flex size-8 shrink-0 items-center justify-center rounded-md bg-status-info-subtle text-status-info-foreground">
                <SessionMediaIcon uploads={s.uploads} className="size-4" />
              </span>
              <div className="flex min-w-0 flex-col">
                <span className="truncate font-medium">{s.title}</span>
                {durationText ? (
                  <span className="flex items-center gap-1 text-muted-foreground">
                    <ClockIcon aria-hidden="true" className="size-3" />
                    {durationText}
                  </span>
                ) : null}
              </div>
            </div>
          </TableCell>
          <TableCell className="w-36">
            <StatusPill badge={orderStatusBadge(s.orderStatus)} />
          </TableCell>
          <TableCell className="hidden w-36 sm:table-cell">{t(turnaroundKey(s.orderOptions.turnaroundTime))}</TableCell>
        </TableRow>
      );
    });
  }

  return (
    <div className="flex flex-col gap-6 p-4">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-xl font-semibold">{t("noteTaker.assignedSessions")}</h1>
        <div className="relative">
          <SearchIcon
            aria-hidden="true"
            className="pointer-events-none absolute top-1/2 left-2 size-4 -translate-y-1/2 text-muted-foreground"
          />
          <input
            type="search"
            value={query}
            onChange={(e) => list.setQuery(e.target.value)}
            placeholder={t("noteTaker.searchPlaceholder")}
            aria-label={t("noteTaker.searchAriaLabel")}
            className={cn(
              "h-8 w-full rounded-md border bg-background pr-2 pl-8 text-sm transition-[width] duration-200",
              "sm:w-56 sm:focus:w-72",
            )}
          />
        </div>
      </header>
      <CollapsibleSection
        heading={t("noteTaker.mySessions")}
        loading={loading}
        empty={sessions.length === 0 && !failed}
        emptyHint={t("noteTaker.noSessionsDescription")}
      >
        <Table aria-label={t("noteTaker.assignedSessions")} className="table-fixed">
          <SortHeaderRow columns={assignedSessionColumns} sort={sort} onSort={list.toggleSort} />
          <TableBody>{body}</TableBody>
        </Table>
        {!loading && !failed && matching.length > 0 ? (
          <PaginationBar
            page={list.page}
            totalPages={list.pages}
            totalCount={matching.length}
            perPage={list.pageSize}
            options={ASSIGNED_PAGE_SIZES}
            perPageLabel={t("noteTaker.sessionsPerPage")}
            onPageChange={list.setPage}
            onPerPageChange={list.setPageSize}
          />
        ) : null}
      </CollapsibleSection>
      {onOpenLiveSession ? (
        <LiveSessionsSection
          sessions={liveSessions}
          loading={liveSessionsLoading}
          failed={liveSessionsFailed}
          onRetry={onRetryLiveSessions}
          onOpenSession={onOpenLiveSession}
          onJoinBySessionId={onJoinBySessionId}
          pendingUploadSessionIds={pendingUploadSessionIds}
          onRetryUpload={onRetryUpload}
        />
      ) : null}
    </div>
  );
}

// A session in a list or a grid, and its menu.
import * as React from "react";
import {
  ArchiveIcon,
  CalendarIcon,
  ClockIcon,
  CopyIcon,
  ExternalLinkIcon,
  FolderInputIcon,
  GripVerticalIcon,
  NotebookPenIcon,
  PencilIcon,
  UploadIcon,
} from "lucide-react";
import { focusRing, NOTE_STATUS_BADGES } from "@shell/config/constants";
import { sessionDeepLink } from "@shell/deeplinks/deepLinks";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDateTime, formatDurationMs, useDateFormat } from "@shell/lib/format";
import { isDesktop } from "@shell/platform/flags";
import type { LocalSession } from "../../data/sessions/types";
import { Button } from "@shell/ui/button";
import { IconTile } from "@shell/ui/icon-tile";
import { ItemMenu, MenuDivider, MenuEntry, MenuTitle } from "@shell/ui/lists/itemMenu";
import type { LibraryView } from "@shell/ui/lists/sections";
import { SessionMediaIcon } from "../../data/sessions/SessionMediaIcon";
import {
  CardCheckbox,
  RowLeadCell,
  SelectionCell,
  SelectionCheckbox,
  rowCellClass,
  spacerCellClass,
  trailCellEdgeClass,
  useRowKeyboard,
} from "@shell/ui/lists/rowKit";
import {
  SUPPLEMENTARY_LIMIT,
  pickMediaUpload,
  sessionDuration,
  supplementaryCount,
  type NoteStatus,
} from "../../data/sessions/sessionMedia";

export interface SessionSelection {
  selected: boolean;
  onSelectChange: (checked: boolean) => void;
  disabled?: boolean;
}

export interface SessionActions {
  onOpen: (localId: string) => void;
  onRename: (localId: string) => void;
  onCopyId: (localId: string) => void;
  onSupplementary: (localId: string) => void;
  onRequestProNotes: (localId: string) => void;
  onMove?: (localId: string) => void;
  onRemoveFromFolder?: (localId: string) => void;
  onArchive?: (localId: string) => void;
  onDragStart?: (event: React.DragEvent, localId: string) => void;
}

const stop = (e: React.SyntheticEvent) => e.stopPropagation();

/** The content of the session's pop-over; an entry only reports its choice. */
export function SessionActionsMenu({
  session,
  actions,
  isReadOnly = false,
  desktopShell = isDesktop,
}: {
  session: LocalSession;
  actions: SessionActions;
  isReadOnly?: boolean;
  /** Whether the interface runs in the desktop shell (the desktop link is for browsers). */
  desktopShell?: boolean;
}) {
  const { t } = useTranslation();
  const id = session.localId;
  const hasProNotes = pickMediaUpload(session.uploads) !== undefined;
  const hasTail = !!(actions.onMove || actions.onRemoveFromFolder || actions.onArchive);
  const copyDesktopLink = () => {
    navigator.clipboard
      ?.writeText(sessionDeepLink(id))
      .then(() => toast.success(t("dashboard.desktopLinkCopied")))
      .catch(() => undefined);
  };
  return (
    <div className="flex flex-col" data-slot="session-actions-menu">
      <MenuTitle>{session.title}</MenuTitle>
      <MenuDivider />
      <MenuEntry
        icon={<ExternalLinkIcon aria-hidden="true" />}
        label={t("common.open")}
        onChoose={() => actions.onOpen(id)}
      />
      {isReadOnly ? null : (
        <>
          <MenuEntry
            icon={<PencilIcon aria-hidden="true" />}
            label={t("common.rename")}
            onChoose={() => actions.onRename(id)}
          />
          <MenuDivider />
          {hasProNotes ? (
            <MenuEntry
              icon={<NotebookPenIcon aria-hidden="true" />}
              label={t("dashboard.requestProNotes")}
              onChoose={() => actions.onRequestProNotes(id)}
            />
          ) : null}
          <MenuEntry
            icon={<UploadIcon aria-hidden="true" />}
            label={t("dashboard.addSupplementary")}
            onChoose={() => actions.onSupplementary(id)}
          />
          {hasTail ? <MenuDivider /> : null}
          {actions.onMove ? (
            <MenuEntry
              icon={<FolderInputIcon aria-hidden="true" />}
              label={t("common.move")}
              onChoose={() => actions.onMove!(id)}
            />
          ) : null}
          {actions.onRemoveFromFolder ? (
            <MenuEntry
              icon={<FolderInputIcon aria-hidden="true" />}
              label={t("dashboard.removeFromFolder")}
              onChoose={() => actions.onRemoveFromFolder!(id)}
            />
          ) : null}
          {actions.onArchive ? (
            <MenuEntry
              icon={<ArchiveIcon aria-hidden="true" />}
              label={t("common.archive")}
              onChoose={() => actions.onArchive!(id)}
            />
          ) : null}
        </>
      )}
      <MenuDivider />
      <MenuEntry
        icon={<CopyIcon aria-hidden="true" />}
        label={t("dashboard.copySessionId")}
        onChoose={() => actions.onCopyId(id)}
      />
      {desktopShell ? null : (
        <MenuEntry
          icon={<ExternalLinkIcon aria-hidden="true" />}
          label={t("dashboard.copyDesktopLink")}
          onChoose={copyDesktopLink}
        />
      )}
    </div>
  );
}

function MoreOptions({
  session,
  actions,
  isReadOnly,
  variant,
  desktopShell,
}: {
  session: LocalSession;
  actions: SessionActions;
  isReadOnly: boolean;
  variant: "row" | "card";
  desktopShell?: boolean;
}) {
  return (
    <ItemMenu
      title={session.title}
      variant={variant}
      icon="vertical"
      contentClassName="max-h-(--radix-popover-content-available-height) min-w-56 max-w-80 overflow-y-auto"
    >
      <SessionActionsMenu session={session} actions={actions} isReadOnly={isReadOnly} desktopShell={desktopShell} />
    </ItemMenu>
  );
}

function NoteStatusPill({ status }: { status: NoteStatus }) {
  const { t } = useTranslation();
  const badge = NOTE_STATUS_BADGES[status];
  if (!badge) return null;
  return (
    <span className={cn("inline-flex rounded-full px-2 py-0.5 text-[0.6875rem] font-medium", badge.className)}>
      {t(badge.labelKey)}
    </span>
  );
}

function DurationLine({ ms }: { ms: number | null }) {
  if (ms === null) return null;
  return (
    <span className="flex items-center gap-1 text-[0.6875rem] text-muted-foreground tabular-nums">
      <ClockIcon className="size-3" aria-hidden="true" />
      {formatDurationMs(ms)}
    </span>
  );
}

/** The drag image: kept far off screen so it is never seen. */
function DragImage({ session, imageRef }: { session: LocalSession; imageRef: React.RefObject<HTMLDivElement | null> }) {
  return (
    <div
      ref={imageRef}
      aria-hidden="true"
      className="pointer-events-none fixed top-0 -left-[9999px] flex max-w-64 items-center gap-2 rounded-full border bg-card px-3 py-1.5 text-sm shadow-lg"
    >
      <span className="inline-flex rounded-md bg-primary/15 p-1 text-primary">
        <SessionMediaIcon uploads={session.uploads} className="size-3.5" />
      </span>
      <span className="truncate">{session.title}</span>
    </div>
  );
}

function DragHandle({
  session,
  onDragStart,
  imageRef,
  group,
}: {
  session: LocalSession;
  onDragStart: (event: React.DragEvent, localId: string) => void;
  imageRef: React.RefObject<HTMLDivElement | null>;
  group: "row" | "card";
}) {
  return (
    <span
      draggable
      data-slot="drag-handle"
      onDragStart={(e) => {
        e.stopPropagation();
        if (imageRef.current) e.dataTransfer?.setDragImage(imageRef.current, 20, 20);
        onDragStart(e, session.localId);
      }}
      onMouseDown={stop}
      onClick={stop}
      className={cn(
        "inline-flex w-0 shrink-0 cursor-grab items-center justify-center overflow-hidden text-muted-foreground opacity-0 transition-all",
        group === "row"
          ? "group-hover/row:w-5 group-hover/row:opacity-100 group-focus-within/row:w-5 group-focus-within/row:opacity-100"
          : "group-hover/card:w-5 group-hover/card:opacity-100 group-focus-within/card:w-5 group-focus-within/card:opacity-100",
      )}
    >
      <GripVerticalIcon className="size-4" aria-hidden="true" />
    </span>
  );
}

function useSessionItem(
  session: LocalSession,
  actions: SessionActions,
  selection: SessionSelection,
  isReadOnly: boolean,
) {
  const duration = sessionDuration(session.uploads);
  const label = duration === null ? session.title : `${session.title}, ${formatDurationMs(duration)}`;
  const canToggle = !isReadOnly && !selection.disabled;
  return { duration, label, canToggle, open: () => actions.onOpen(session.localId) };
}

export interface SessionItemProps {
  session: LocalSession;
  actions: SessionActions;
  selection: SessionSelection;
  noteStatus?: NoteStatus;
  isReadOnly?: boolean;
  sharedBy?: string | null;
  /** Whether the interface runs in the desktop shell; the platform flag unless given. */
  desktopShell?: boolean;
}

/** The Upload button and the count against the limit, as in 2/5. */
function Supplementary({
  session,
  actions,
  withLabel = false,
}: {
  session: LocalSession;
  actions: SessionActions;
  withLabel?: boolean;
}) {
  const { t } = useTranslation();
  return (
    <>
      <Button
        variant="outline"
        size="xs"
        tabIndex={-1}
        aria-label={t("dashboard.uploadFiles", { title: session.title })}
        onClick={() => actions.onSupplementary(session.localId)}
      >
        <UploadIcon aria-hidden="true" />
        {withLabel ? t("dashboard.upload") : null}
      </Button>
      <span className="tabular-nums">
        {supplementaryCount(session.uploads)}/{SUPPLEMENTARY_LIMIT}
      </span>
    </>
  );
}

export function SessionRow({
  session,
  actions,
  selection,
  noteStatus = "none",
  isReadOnly = false,
  showSharedByColumn = false,
  sharedBy = null,
  desktopShell,
}: SessionItemProps & { showSharedByColumn?: boolean }) {
  const { t } = useTranslation();
  useDateFormat();
  const ref = React.useRef<HTMLTableRowElement>(null);
  const imageRef = React.useRef<HTMLDivElement>(null);
  const { duration, label, canToggle, open } = useSessionItem(session, actions, selection, isReadOnly);
  const keys = useRowKeyboard(ref, {
    onActivate: open,
    onToggleSelect: canToggle ? () => selection.onSelectChange(!selection.selected) : undefined,
  });
  const cell = rowCellClass({ selected: selection.selected });
  return (
    <tr
      ref={ref}
      tabIndex={0}
      aria-label={label}
      data-selected={selection.selected || undefined}
      className={cn("group/row cursor-pointer outline-none", focusRing)}
      onClick={open}
      {...keys}
    >
      <td className={spacerCellClass} />
      <RowLeadCell
        selected={selection.selected}
        cellClassName="w-full max-w-0"
        icon={<SessionMediaIcon uploads={session.uploads} />}
        iconClassName="bg-primary/15 text-primary"
        selection={
          isReadOnly ? undefined : (
            <SelectionCell
              checkbox={
                <SelectionCheckbox
                  checked={selection.selected}
                  disabled={selection.disabled}
                  onCheckedChange={selection.onSelectChange}
                  ariaLabel={t("dashboard.selectSession", { title: session.title })}
                />
              }
              dragHandle={
                actions.onDragStart ? (
                  <DragHandle session={session} onDragStart={actions.onDragStart} imageRef={imageRef} group="row" />
                ) : undefined
              }
            />
          )
        }
      >
        <div className="flex min-w-0 flex-col">
          <span className={cn("truncate font-medium", showSharedByColumn && "max-[545px]:max-w-40")}>
            {session.title}
          </span>
          <DurationLine ms={duration} />
        </div>
      </RowLeadCell>
      <td className={cn(cell, "hidden w-36 md:table-cell")}>
        {noteStatus === "none" ? (
          <span className="text-muted-foreground">-</span>
        ) : (
          <NoteStatusPill status={noteStatus} />
        )}
      </td>
      <td className={cn(cell, "hidden w-48 md:table-cell")} onClick={stop}>
        <span className="flex items-center gap-2 text-muted-foreground">
          <Supplementary session={session} actions={actions} withLabel />
        </span>
      </td>
      {showSharedByColumn ? (
        <td className={cn(cell, "hidden w-36 max-w-36 min-[546px]:table-cell")}>
          <span className="block truncate text-muted-foreground">{sharedBy ?? "-"}</span>
        </td>
      ) : null}
      <td className={cn(cell, "hidden w-44 text-muted-foreground tabular-nums sm:table-cell")}>
        {formatDateTime(session.originalCreatedAt)}
      </td>
      <td className={cn(cell, trailCellEdgeClass, "w-14 text-right")} onClick={stop}>
        <MoreOptions
          session={session}
          actions={actions}
          isReadOnly={isReadOnly}
          variant="row"
          desktopShell={desktopShell}
        />
      </td>
      <td aria-hidden="true" className="w-0 p-0 sm:p-0 md:p-0">
        <DragImage session={session} imageRef={imageRef} />
      </td>
    </tr>
  );
}

export function SessionCard({
  session,
  actions,
  selection,
  noteStatus = "none",
  isReadOnly = false,
  sharedBy = null,
  desktopShell,
}: SessionItemProps) {
  const { t } = useTranslation();
  useDateFormat();
  const ref = React.useRef<HTMLDivElement>(null);
  const imageRef = React.useRef<HTMLDivElement>(null);
  const { duration, label, canToggle, open } = useSessionItem(session, actions, selection, isReadOnly);
  const keys = useRowKeyboard(ref, {
    onActivate: open,
    onToggleSelect: canToggle ? () => selection.onSelectChange(!selection.selected) : undefined,
  });
  return (
    <div
      ref={ref}
      role="gridcell"
      tabIndex={0}
      aria-label={label}
      aria-selected={selection.selected}
      className={cn(
        "group/card relative flex min-w-0 cursor-pointer flex-col gap-3 rounded-xl border border-t-2 border-t-primary/50 bg-card p-4 text-card-foreground shadow-sm transition-colors outline-none",
        focusRing,
        selection.selected ? "bg-card ring-1 ring-primary/40 ring-inset" : "hover:bg-muted/50 focus-within:bg-muted/50",
      )}
      onClick={open}
      {...keys}
    >
      {isReadOnly ? null : (
        <CardCheckbox
          checked={selection.selected}
          disabled={selection.disabled}
          ariaLabel={t("dashboard.selectSession", { title: session.title })}
          onCheckedChange={selection.onSelectChange}
        />
      )}
      <div className="flex min-w-0 items-start gap-2 pl-3">
        {!isReadOnly && actions.onDragStart ? (
          <DragHandle session={session} onDragStart={actions.onDragStart} imageRef={imageRef} group="card" />
        ) : null}
        <IconTile className="bg-primary/15 text-primary">
          <SessionMediaIcon uploads={session.uploads} />
        </IconTile>
        <div className="flex min-w-0 flex-1 flex-col">
          <span className="truncate text-sm font-semibold group-hover/card:underline">{session.title}</span>
          <DurationLine ms={duration} />
        </div>
        <div className="shrink-0" onClick={stop}>
          <MoreOptions
            session={session}
            actions={actions}
            isReadOnly={isReadOnly}
            variant="card"
            desktopShell={desktopShell}
          />
        </div>
      </div>
      <div className="flex flex-col gap-1.5 text-xs text-muted-foreground [&_svg]:size-3.5">
        {noteStatus !== "none" ? (
          <span>
            <NoteStatusPill status={noteStatus} />
          </span>
        ) : null}
        <span className="flex items-center gap-1.5" onClick={stop}>
          <Supplementary session={session} actions={actions} />
        </span>
        <span className="flex items-center gap-1.5 tabular-nums">
          <CalendarIcon aria-hidden="true" />
          {formatDateTime(session.originalCreatedAt)}
        </span>
        {sharedBy ? <span className="truncate">{sharedBy}</span> : null}
      </div>
      <DragImage session={session} imageRef={imageRef} />
    </div>
  );
}

/** One session of a list, drawn as a table row or as a card as the list's view says. */
export function SessionItem({
  variant,
  showSharedByColumn,
  ...item
}: SessionItemProps & { variant: LibraryView; showSharedByColumn?: boolean }) {
  return variant === "grid" ? (
    <SessionCard {...item} />
  ) : (
    <SessionRow {...item} showSharedByColumn={showSharedByColumn} />
  );
}

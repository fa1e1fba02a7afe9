// The two dialogs that edit who has access to an existing folder: a desired list
// kept locally, and on Save only the difference goes to the service.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { UsersIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { ApiError } from "@shell/api/ApiError";
import { FormDialog } from "@shell/feedback/FormDialog";
import { toast } from "@shell/feedback/Toaster";
import { createLogger, type Logger } from "@shell/lib/logger";
import { cn } from "@shell/lib/cn";
import { isGrantSuccess, type FolderAccessGrant, type GrantResults, type Student } from "../../data/library/people";
import { invalidateFolderAccess } from "../../data/sessions/listKeys";
import type { InviteOperation } from "./InviteUserDialog";
import { PeoplePicker, type PeopleSearch } from "./PeoplePicker";
import { SelectedPeoplePanel } from "./SelectedPeoplePanel";
import {
  accessDifference,
  addUnknownUsers,
  appendPending,
  panelUsers,
  storeUsers,
  withoutUser,
  type AccessEntry,
  type KnownUsers,
  type PersonRecord,
} from "./pendingGrants";
import { useFolderAccess, walkFolderAccess, type AccessPageKind, type AccessPageLoader } from "./useFolderAccess";
import { usePanelStage } from "./usePanelStage";

export interface FolderAccessDialogProps {
  open: boolean;
  onToggleDialog(open: boolean): void;
  folderId: string;
  folderTitle: string;
  onLoadAccess: AccessPageLoader;
  onGrantAccess(folderId: string, grants: AccessEntry[]): Promise<GrantResults>;
  onRevokeAccess(folderId: string, userId: string): Promise<void>;
  onSearch: PeopleSearch;
}

export interface ShareFolderDialogProps extends FolderAccessDialogProps {
  onInviteStudents: InviteOperation;
}

type Kind = "share" | "collaborators";

const TEXTS = {
  share: {
    title: "folder.share.dialogTitle",
    updated: "folder.share.updatedToast",
    refused: "folder.share.errorValidation",
    initialWarning: "Failed to load folder access list",
    moreWarning: "Failed to load more folder access grants",
    saveWarning: "Failed to update folder sharing",
  },
  collaborators: {
    title: "folder.collaborators.dialogTitle",
    updated: "folder.collaborators.updatedToast",
    refused: "folder.collaborators.errorValidation",
    initialWarning: "Failed to load folder collaborator list",
    moreWarning: "Failed to load more folder collaborators",
    saveWarning: "Failed to update folder collaborators",
  },
} as const;

const logs: Record<Kind, Logger> = {
  share: createLogger("ShareFolderDialog"),
  collaborators: createLogger("CollaboratorsDialog"),
};

const EMPTY_KNOWN: KnownUsers = new Map();
const noop = () => {};

function FolderAccessDialog({
  kind,
  open,
  onToggleDialog,
  folderId,
  folderTitle,
  onLoadAccess,
  onGrantAccess,
  onRevokeAccess,
  onSearch,
  onInviteStudents,
}: FolderAccessDialogProps & { kind: Kind; onInviteStudents?: InviteOperation }) {
  const { t } = useTranslation();
  const texts = TEXTS[kind];
  const log = logs[kind];
  const [pending, setPending] = useState<AccessEntry[]>([]);
  const [errorUserIds, setErrorUserIds] = useState<ReadonlySet<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const [known, setKnown] = useState<KnownUsers>(EMPTY_KNOWN);
  const [bulkOpen, setBulkOpen] = useState(false);
  const stage = usePanelStage(open);

  // Users removed from a cached list before it was read again; they stay removed
  // when a later page brings them back.
  const dropped = useRef<ReadonlySet<string>>(new Set());
  const onPageLoaded = useCallback(
    (grants: FolderAccessGrant[], pageKind: AccessPageKind, replaced?: readonly FolderAccessGrant[]) => {
      if (pageKind === "initial") {
        dropped.current = new Set();
        setPending(grants.map((g) => ({ userId: g.userId })));
        setKnown(new Map(grants.map((g) => [g.userId, g])));
      } else if (pageKind === "refreshed") {
        // What was changed on the cached list is carried over to the list just read.
        setPending((p) => {
          const { additions, removals } = accessDifference(replaced ?? [], p);
          dropped.current = new Set(removals.map((r) => r.userId));
          const kept = grants.filter((g) => !dropped.current.has(g.userId)).map((g) => g.userId);
          return appendPending([], [...kept, ...additions.map((a) => a.userId)]);
        });
        setKnown((k) => storeUsers(k, grants));
      } else {
        setPending((p) =>
          appendPending(
            p,
            grants.map((g) => g.userId).filter((id) => !dropped.current.has(id)),
          ),
        );
        setKnown((k) => storeUsers(k, grants));
      }
    },
    [],
  );
  const onError = useCallback(
    (error: unknown, pageKind: AccessPageKind) => {
      log.warn(pageKind === "initial" ? texts.initialWarning : texts.moreWarning, error);
      toast.error(t("folder.share.errorGeneric"));
    },
    [log, texts, t],
  );
  const access = useFolderAccess({
    open,
    folderId,
    role: kind === "share" ? "viewer" : "author",
    onLoadAccess,
    onPageLoaded,
    onError,
  });

  useEffect(() => {
    if (open) setErrorUserIds(new Set());
  }, [open, folderId]);

  const { additions, removals } = useMemo(
    () => accessDifference(access.existingGrants, pending),
    [access.existingGrants, pending],
  );
  const changed = additions.length > 0 || removals.length > 0;
  const base = access.totalCount > 0 ? access.totalCount : access.existingGrants.length;
  const panelTotal = base - removals.length + additions.length;
  const users = useMemo(() => panelUsers(pending, known), [pending, known]);

  const close = () => {
    access.reset();
    setPending([]);
    setErrorUserIds(new Set());
    setKnown(EMPTY_KNOWN);
    setBulkOpen(false);
    onToggleDialog(false);
  };

  // The save reads the lists of the moment Save was pressed.
  const latest = useRef({ additions, removals });
  latest.current = { additions, removals };

  const reloadAfterPartialFailure = async (added: AccessEntry[], removed: PersonRecord[]) => {
    access.beginExternalRefresh();
    try {
      const walked = await walkFolderAccess(onLoadAccess, folderId);
      access.replaceList(walked.grants, walked.remainingCursor);
      if (walked.remainingCursor !== null) {
        log.warn("Stopped walking folder-access pages at the cap", { folderId, pagesLoaded: walked.pagesLoaded });
        access.stopAutoLoad();
      }
      setKnown((k) => storeUsers(k, walked.grants));
      const removedIds = new Set(removed.map((r) => r.userId));
      const kept = walked.grants.filter((g) => !removedIds.has(g.userId)).map((g) => g.userId);
      setPending(appendPending([], [...kept, ...added.map((a) => a.userId)]));
    } catch (err) {
      log.warn("Failed to refresh folder access after a partial failure", err);
    } finally {
      access.endExternalRefresh();
    }
  };

  const save = async () => {
    const { additions: added, removals: removed } = latest.current;
    if (added.length === 0 && removed.length === 0) return close();
    setSaving(true);
    setErrorUserIds(new Set());
    try {
      const serverFailed = new Set<string>();
      const refused = new Set<string>();
      // A grant or revocation that took (a 404 too: the grant was gone already) leaves
      // the folder lists' counts and the folder's page stale; they are invalidated once per save.
      let accessChanged = false;
      if (added.length > 0) {
        let answer: GrantResults;
        try {
          answer = await onGrantAccess(folderId, added);
        } catch (err) {
          log.warn(texts.saveWarning, err);
          const archived = err instanceof ApiError && err.status === 422;
          toast.error(t(archived ? "folder.share.archivedError" : "folder.share.errorGeneric"));
          return;
        }
        for (const { userId, result } of answer.results) {
          if (isGrantSuccess(result)) {
            accessChanged = true;
            continue;
          }
          (result === "error" ? serverFailed : refused).add(userId);
        }
      }
      const outcomes = await Promise.allSettled(removed.map((r) => onRevokeAccess(folderId, r.userId)));
      outcomes.forEach((outcome, i) => {
        if (outcome.status === "fulfilled") {
          accessChanged = true;
          return;
        }
        const gone = outcome.reason instanceof ApiError && outcome.reason.status === 404;
        if (gone) accessChanged = true;
        else serverFailed.add(removed[i]!.userId);
      });
      if (accessChanged) void invalidateFolderAccess(folderId);
      if (serverFailed.size === 0 && refused.size === 0) {
        toast.success(t(texts.updated));
        close();
        return;
      }
      setErrorUserIds(new Set([...serverFailed, ...refused]));
      if (kind === "share") await reloadAfterPartialFailure(added, removed);
      const key =
        serverFailed.size > 0 && refused.size > 0
          ? "folder.share.errorGeneric"
          : serverFailed.size > 0
            ? "folder.share.errorServer"
            : texts.refused;
      toast.error(t(key));
    } finally {
      setSaving(false);
    }
  };

  const onUsersResolved = useCallback((resolved: Student[]) => setKnown((k) => addUnknownUsers(k, resolved)), []);
  const onStudentsAdded = useCallback((students: Student[]) => {
    setKnown((k) => storeUsers(k, students));
    setPending((p) =>
      appendPending(
        p,
        students.map((s) => s.userId),
      ),
    );
  }, []);

  const share = kind === "share";
  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => (next ? onToggleDialog(true) : close())}
      icon={UsersIcon}
      title={t(texts.title)}
      description={folderTitle}
      submitLabel={t("folder.share.save")}
      cancelLabel={t("folder.share.cancel")}
      loadingLabel={t("common.saving")}
      loading={saving}
      submitDisabled={!changed || access.isLoadingAccess}
      sidePanelLayout
      maxWidth={stage >= 2 ? "sm:max-w-[72rem]" : "sm:max-w-[32rem]"}
      contentAttributes={{ "data-testid": share ? "share-folder-dialog" : "collaborators-dialog" }}
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
      sidePanel={
        <SelectedPeoplePanel
          users={users}
          onRemove={(userId) => setPending((p) => withoutUser(p, userId))}
          expanded={stage >= 2}
          contentVisible={stage >= 3}
          totalCount={panelTotal}
          hasMore={access.hasMore}
          autoLoadMore={access.autoLoadMore}
          isLoadingMore={access.isLoadingMoreAccess}
          onLoadMore={access.loadMore}
          noun={share ? "user" : "collaborator"}
          onInvite={share ? onInviteStudents : undefined}
          bulkOpen={share ? bulkOpen : false}
          onBulkOpenChange={share ? setBulkOpen : noop}
          onStudentsAdded={share ? onStudentsAdded : noop}
        />
      }
    >
      {share ? null : <p className="text-sm text-muted-foreground">{t("folder.collaborators.explanation")}</p>}
      <div className={cn(stage < 2 && "overflow-hidden")}>
        {open ? (
          <PeoplePicker
            pendingGrants={pending}
            onPendingGrantsChange={setPending}
            errorUserIds={errorUserIds}
            onUsersResolved={onUsersResolved}
            onSearch={onSearch}
            onInviteStudents={share ? onInviteStudents : undefined}
          />
        ) : null}
      </div>
    </FormDialog>
  );
}

export function ShareFolderDialog(props: ShareFolderDialogProps) {
  return <FolderAccessDialog kind="share" {...props} />;
}

export function CollaboratorsDialog(props: FolderAccessDialogProps) {
  return <FolderAccessDialog kind="collaborators" {...props} />;
}

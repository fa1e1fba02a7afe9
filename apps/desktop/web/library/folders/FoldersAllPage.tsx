// The /folders and /shared-folders routes over the folder store.
import { useNavigate } from "@tanstack/react-router";
import { useAuthStore } from "@shell/auth/authStore";
import { useTranslation } from "@shell/i18n";
import { isInstructor as isInstructorUser } from "@shell/preferences/roles";
import { useArchiveFolder, useRenameFolder } from "../../data/sessions/listMutations";
import { viewerAccessOperations } from "../sharing/services";
import { useActiveFolders, useFolderLoad, useFoldersSync, useSharedFolders } from "../../data/sessions/folderStore";
import { FoldersAllView } from "./FoldersAllView";

export function FoldersAllPage({ shared = false }: { shared?: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const instructor = isInstructorUser(user);
  useFoldersSync();
  const active = useActiveFolders();
  const sharedList = useSharedFolders();
  const list = shared ? sharedList : active;
  const load = useFolderLoad();
  const archiveFolder = useArchiveFolder();
  const renameFolder = useRenameFolder();
  const title = !shared
    ? t("dashboard.myFolders")
    : instructor
      ? t("dashboard.ownedSharedFolders")
      : t("dashboard.sharedFolders");

  // An owner of a shared folder who is not an instructor archives it for real too:
  // reporting "Folder archived" for a call never made would tell a failure as success.
  const onArchiveFolder = async (id: string) => {
    await archiveFolder.mutateAsync(id);
  };
  return (
    <FoldersAllView
      key={shared ? "shared" : "own"}
      title={title}
      folders={list.folders}
      sessionCounts={list.sessionCounts}
      loading={load.loading}
      loadFailed={load.failed}
      onRetry={load.retry}
      isShared={shared}
      isInstructor={instructor}
      currentUserName={user?.name?.fullName ?? ""}
      onNavigateBack={() => void navigate({ to: "/dashboard" })}
      onNavigateToFolder={(folderId) => void navigate({ to: "/folder/$folderId", params: { folderId } })}
      onArchiveFolder={onArchiveFolder}
      onRenameFolder={async (id, title) => {
        await renameFolder.mutateAsync({ id, title });
      }}
      onRecord={
        shared
          ? (folderId) => void navigate({ to: "/instructorkestrum", search: { sharedfolder: folderId } })
          : undefined
      }
      {...(!shared || instructor ? viewerAccessOperations : {})}
    />
  );
}

export function SharedFoldersPage() {
  return <FoldersAllPage shared />;
}

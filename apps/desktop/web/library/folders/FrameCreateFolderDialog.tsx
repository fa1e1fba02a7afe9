// The signed-in frame's create dialog: no sharing section; it creates an unshared
// folder, and the guided tour locks it while it runs.
import { useCallback } from "react";
import { useFolderStore } from "../../data/sessions/folderStore";
import { invalidateFolders } from "../../data/sessions/listKeys";
import { CreateFolderDialog } from "./CreateFolderDialog";

export function FrameCreateFolderDialog({
  open,
  onOpenChange,
  locked,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  locked: boolean;
}) {
  const create = useCallback(async (title: string) => {
    const folder = await useFolderStore.getState().createFolder(title, false);
    void invalidateFolders();
    return folder;
  }, []);
  return (
    <CreateFolderDialog
      open={open}
      onOpenChange={onOpenChange}
      onConfirm={create}
      submitLocked={locked}
      dismissalLocked={locked}
    />
  );
}

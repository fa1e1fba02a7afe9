// Development page that mounts the create and sharing dialogs for the folder in
// its address (?folder=<id>), over the real services. Built only in a test mode.
import { useState } from "react";
import { Toaster } from "@shell/feedback/Toaster";
import { Button } from "@shell/ui/button";
import { inviteStudents } from "../../data/library/people";
import { CreateFolderDialog } from "../folders/CreateFolderDialog";
import { createFolderWithAccess } from "../folders/createFolderWithAccess";
import type { LocalFolder } from "../../data/library/folders";
import { CollaboratorsDialog, ShareFolderDialog } from "../sharing/FolderAccessDialog";
import { authorAccessOperations, studentSearch, viewerAccessOperations } from "../sharing/services";

type Open = "create" | "share" | "collaborators" | null;

export function SharingPage() {
  const folderId = new URLSearchParams(location.search).get("folder") ?? "";
  const [open, setOpen] = useState<Open>(null);
  const [created, setCreated] = useState<LocalFolder[]>([]);
  const toggle = (which: Open) => (next: boolean) => setOpen(next ? which : null);
  return (
    <main className="flex min-h-screen flex-col gap-4 bg-background p-8 text-foreground">
      <h1 className="font-heading text-2xl">Sharing dialogs</h1>
      <p className="text-sm text-muted-foreground" data-testid="sharing-folder">
        Folder: {folderId || "none"}
      </p>
      <div className="flex gap-3">
        <Button onClick={() => setOpen("create")}>Create shared folder</Button>
        <Button variant="outline" disabled={!folderId} onClick={() => setOpen("share")}>
          Manage sharing
        </Button>
        <Button variant="outline" disabled={!folderId} onClick={() => setOpen("collaborators")}>
          Manage collaborators
        </Button>
      </div>
      <ul data-testid="created-folders" className="text-sm">
        {created.map((f) => (
          <li key={f.localId} data-remote-id={f.remoteId ?? ""}>
            {f.title}
          </li>
        ))}
      </ul>
      <CreateFolderDialog
        open={open === "create"}
        onOpenChange={toggle("create")}
        onConfirm={async (title, shared, grants) => {
          const folder = await createFolderWithAccess(title, shared, grants);
          setCreated((list) => [folder, ...list]);
        }}
        isInstructor
        defaultShared
        onSearch={studentSearch}
        onInviteStudents={inviteStudents}
      />
      <ShareFolderDialog
        open={open === "share"}
        onToggleDialog={toggle("share")}
        folderId={folderId}
        folderTitle="Shared folder"
        {...viewerAccessOperations}
      />
      <CollaboratorsDialog
        open={open === "collaborators"}
        onToggleDialog={toggle("collaborators")}
        folderId={folderId}
        folderTitle="Shared folder"
        {...authorAccessOperations}
      />
      <Toaster />
    </main>
  );
}

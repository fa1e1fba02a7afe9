// The supplementary-files dialog of one session in a library list.
import { Suspense } from "react";
import { SupplementaryDialog } from "../../media/supplementary/LazySupplementaryDialog";
import type { LocalSession } from "../../data/sessions/types";

export interface SupplementaryHandlers {
  onUploadSupplementary(
    sessionId: string,
    file: File,
    onProgress: (current: number, total: number) => void,
    onCreated?: (uploadId: string) => void,
  ): Promise<string>;
  onDeleteSupplementary(sessionId: string, uploadId: string): Promise<unknown>;
  onDownloadSupplementary(uploadId: string): Promise<string>;
}

export function SupplementaryHost({
  sessionId,
  session,
  onClose,
  ...handlers
}: SupplementaryHandlers & { sessionId: string | null; session: LocalSession | null; onClose(): void }) {
  if (!sessionId) return null;
  return (
    <Suspense fallback={null}>
      <SupplementaryDialog
        open
        onOpenChange={(open) => {
          if (!open) onClose();
        }}
        sessionId={sessionId}
        sessionTitle={session?.title ?? ""}
        existingUploads={session?.uploads ?? []}
        onUpload={handlers.onUploadSupplementary}
        onDelete={handlers.onDeleteSupplementary}
        onDownload={handlers.onDownloadSupplementary}
      />
    </Suspense>
  );
}

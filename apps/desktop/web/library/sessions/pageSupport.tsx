// What every library page does the same way: the user's orders and their note
// statuses, the professional-notes dialog, copying an id, supplementary files.
import { Suspense, useCallback, useEffect, useMemo } from "react";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import { toast } from "@shell/feedback/Toaster";
import { i18n } from "@shell/i18n";
import type { Logger } from "@shell/lib/logger";
import { existingOrderState } from "../../data/orders/orderStatus";
import { placeProNotesOrder, type ProNotesOrder } from "../../data/orders/proNotesApi";
import { invalidateOrders, useOrderList } from "../../data/orders/orderQueries";
import { ProNotesDialog } from "../../notes/lazy";
import { deleteUpload } from "../../data/uploads/uploadsApi";
import { getUploadPresignedUrl } from "../../data/sessionDetail/sessionMedia";
import { uploadSupplementaryFile } from "../../data/uploads/multipartUpload";
import { noteStatusesBySession, pickMediaUpload, uploadDuration } from "../../data/sessions/sessionMedia";
import { invalidatePrefetchedSession } from "../../data/sessions/sessionQueries";
import type { LocalSession } from "../../data/sessions/types";

const NO_ORDERS: readonly ProNotesOrder[] = [];

/** The user's orders, read on mount; a failure keeps the previous list. */
export function useOrders(log: Logger) {
  const query = useOrderList();
  const { error } = query;
  useEffect(() => {
    if (error) log.warn("Failed to load professional notes orders", error);
  }, [error, log]);
  const orders = query.data ?? NO_ORDERS;
  const reload = useCallback(() => invalidateOrders(), []);
  const noteStatuses = useMemo(() => noteStatusesBySession(orders), [orders]);
  return { orders, noteStatuses, reloadOrders: reload };
}

export const organisationOf = (user: User | null) => {
  const membership = user?.meta?.vantrelAdmin ?? null;
  const hours = membership?.services?.summary_notes?.turnaround_time;
  return {
    isOrganisationUser: !!membership,
    organisationTurnaroundHours: typeof hours === "number" && Number.isFinite(hours) ? hours : null,
  };
};

/** The professional-notes dialog for one session of a list. */
export function ProNotesHost({
  session,
  orders,
  onClose,
  reloadOrders,
}: {
  session: LocalSession | null;
  orders: readonly ProNotesOrder[];
  onClose(): void;
  reloadOrders(): Promise<void>;
}) {
  const user = useAuthStore((s) => s.user);
  if (!session) return null;
  const media = pickMediaUpload(session.uploads);
  const org = organisationOf(user);
  return (
    <Suspense fallback={null}>
      <ProNotesDialog
        open
        onOpenChange={(open) => {
          if (!open) onClose();
        }}
        sessionTitle={session.title}
        duration={uploadDuration(media)}
        existingOrder={existingOrderState(orders.filter((o) => o.sessionId === session.localId))}
        {...org}
        onGetQuote={async (turnaround) => {
          if (!media) throw new Error("No recording");
          const { order, alreadyPlaced } = await placeProNotesOrder(media.id, turnaround);
          return {
            totalAmount: order.totalAmount ?? 0,
            unitAmount: order.unitAmount,
            currency: order.currency ?? "usd",
            alreadyPlaced,
          };
        }}
        onConfirmOrder={async () => {
          toast.success(i18n.t("toast.proNotesOrdered"));
          await reloadOrders();
        }}
      />
    </Suspense>
  );
}

/** Copies the id; the toast shows only once the clipboard took it. */
export function copySessionId(id: string, log: Logger): void {
  const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
  if (!clipboard) {
    log.warn("Could not copy the session ID: no clipboard");
    return;
  }
  clipboard.writeText(id).then(
    () => toast.success(i18n.t("toast.sessionIdCopied")),
    (error: unknown) => log.warn("Could not copy the session ID", error),
  );
}

/** The supplementary-file calls, each followed by the host's reload. */
export function supplementaryHandlers(reload: (sessionId: string) => Promise<unknown>) {
  return {
    onUploadSupplementary: async (
      sessionId: string,
      file: File,
      onProgress: (current: number, total: number) => void,
      onCreated?: (uploadId: string) => void,
    ): Promise<string> => {
      const uploadId = await uploadSupplementaryFile({ sessionId, file, onProgress, onCreated });
      invalidatePrefetchedSession(sessionId);
      await reload(sessionId);
      return uploadId;
    },
    onDeleteSupplementary: async (sessionId: string, uploadId: string) => {
      await deleteUpload(uploadId);
      invalidatePrefetchedSession(sessionId);
      await reload(sessionId);
    },
    onDownloadSupplementary: (uploadId: string) => getUploadPresignedUrl(uploadId),
  };
}

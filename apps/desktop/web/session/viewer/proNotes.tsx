// Professional notes in the viewer: notes of earlier orders brought into the
// shared document, the order dialog's callbacks and the note-taker's submission.
import { useCallback, useState, type ReactNode } from "react";
import { SendIcon } from "lucide-react";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import type { User } from "@shell/auth/types";
import {
  convertEditorDocumentToHtml,
  downloadOrderNotes,
  placeProNotesOrder,
  type TurnaroundTime,
} from "../../data/orders/proNotesApi";
import { parseSeedDocument, type ProNotesQuote } from "../../notes";
import { existingOrderState } from "../../data/orders/orderStatus";

const log = createLogger("ProNotes");

/** "delivered", else "blocking" when an order is past payment, else "none". */
export const existingProNotesOrderState = existingOrderState;

interface OrderRef {
  id: string;
  orderType: string;
  orderStatus: string;
}

export interface LegacyNotesDeps {
  download(orderId: string): Promise<string>;
  parse(text: string): unknown;
  toHtml(document: unknown): Promise<string>;
}

const defaultLegacyDeps: LegacyNotesDeps = {
  download: downloadOrderNotes,
  parse: parseSeedDocument,
  toHtml: convertEditorDocumentToHtml,
};

/** The notes of the first delivered order as HTML, or null; never fails. */
export async function fetchLegacyProNotes(
  orders: readonly OrderRef[],
  deps: LegacyNotesDeps = defaultLegacyDeps,
): Promise<string | null> {
  const order = orders.find((o) => o.orderType === "pro-notes" && o.orderStatus === "completed");
  if (!order) return null;
  try {
    const document = deps.parse(await deps.download(order.id));
    if (!document) return null;
    const html = await deps.toHtml(document);
    return html.trim() === "" ? null : html;
  } catch (error) {
    log.warn(`Could not fetch legacy pro-notes for order ${order.id}: ${String(error)}`);
    return null;
  }
}

/** Whether the user orders for an organisation, and the turnaround it set. */
export function organisationOf(user: Pick<User, "meta"> | null): {
  isOrganisationUser: boolean;
  organisationTurnaroundHours: number | null;
} {
  const admin = user?.meta?.vantrelAdmin;
  const hours = admin?.services?.summary_notes?.turnaround_time;
  return {
    isOrganisationUser: !!admin,
    organisationTurnaroundHours: typeof hours === "number" && Number.isFinite(hours) ? hours : null,
  };
}

/** The order dialog's quote: places the order for the media upload. */
export async function quoteProNotes(
  mediaUploadId: string | null,
  turnaround: TurnaroundTime,
  place: typeof placeProNotesOrder = placeProNotesOrder,
): Promise<ProNotesQuote> {
  if (!mediaUploadId) throw new Error("No recording");
  const answer = await place(mediaUploadId, turnaround);
  return {
    totalAmount: answer.order.totalAmount ?? 0,
    unitAmount: answer.order.unitAmount,
    currency: answer.order.currency ?? "usd",
    alreadyPlaced: answer.alreadyPlaced,
  };
}

export interface SubmissionOptions {
  /** The note-taker's order; without one nothing can be submitted. */
  orderId: string | null;
  /** Images of the professional notes whose alt text is missing or blank. */
  countMissingAltText(): number;
  /** The professional-notes editor's alt-text dialog, once the panel reported it. */
  openAltTextDialog(): void;
  onSubmit(orderId: string): Promise<void>;
}

/** The submit action's two dialogs: the alt-text warning first, else the confirmation. */
export function useProNotesSubmission({
  orderId,
  countMissingAltText,
  openAltTextDialog,
  onSubmit,
}: SubmissionOptions): { onSetSubmitConfirmOpen(open: boolean): void; dialogs: ReactNode } {
  const { t } = useTranslation();
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [missing, setMissing] = useState(0);
  const [submitting, setSubmitting] = useState(false);

  const onSetSubmitConfirmOpen = useCallback(
    (open: boolean) => {
      if (!open) {
        setConfirmOpen(false);
        return;
      }
      const count = countMissingAltText();
      if (count > 0) setMissing(count);
      else setConfirmOpen(true);
    },
    [countMissingAltText],
  );

  const confirm = async () => {
    if (!orderId || submitting) return;
    setSubmitting(true);
    try {
      await onSubmit(orderId);
      setConfirmOpen(false);
    } catch (error) {
      log.warn("Failed to submit pro notes", error);
    } finally {
      setSubmitting(false);
    }
  };

  const dialogs = (
    <>
      <ConfirmDialog
        open={missing > 0}
        onOpenChange={(open) => !open && setMissing(0)}
        title={t("editor.altText.saveWithEmptyTitle")}
        description={t("editor.altText.submissionWarning", { count: missing })}
        cancelLabel={t("editor.altText.keepEditing")}
        confirmLabel={t("editor.altText.addAltText")}
        onConfirm={() => {
          setMissing(0);
          openAltTextDialog();
        }}
        contentAttributes={{ "data-alt-text-warning": "" }}
      />
      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={(open) => !open && setConfirmOpen(false)}
        icon={SendIcon}
        title={t("noteTaker.submitTitle")}
        description={t("noteTaker.submitDescription")}
        cancelLabel={t("common.cancel")}
        confirmLabel={t("noteTaker.submitConfirm")}
        confirmVariant="default"
        loading={submitting}
        loadingLabel={t("noteTaker.submitting")}
        onConfirm={() => void confirm()}
        contentAttributes={{ "data-submit-confirm": "" }}
      />
    </>
  );
  return { onSetSubmitConfirmOpen, dialogs };
}

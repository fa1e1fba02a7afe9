// The professional-notes order dialog: the quote, the turnaround and the order.
import { useEffect, useRef, useState } from "react";
import { CircleCheckIcon, FileTextIcon, LoaderCircleIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { cn } from "@shell/lib/cn";
import { formatDurationMs } from "@shell/lib/format";
import { createLogger } from "@shell/lib/logger";
import { formatMoney } from "./formatMoney";
import type { ExistingOrderState } from "../../data/orders/orderStatus";
import type { TurnaroundTime } from "../../data/orders/proNotesApi";

const log = createLogger("ProNotesDialog");

export interface ProNotesQuote {
  totalAmount: number;
  unitAmount: number | null;
  currency: string;
  alreadyPlaced: boolean;
}

export interface ProNotesDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sessionTitle: string;
  /** Milliseconds, or null when unknown. */
  duration: number | null;
  isOrganisationUser: boolean;
  organisationTurnaroundHours: number | null;
  existingOrder?: ExistingOrderState;
  onGetQuote: (turnaround: TurnaroundTime) => Promise<ProNotesQuote>;
  onConfirmOrder: () => Promise<void> | void;
}

type Outcome = "placed" | "already-ordered" | "delivered";

/** An organisation's set turnaround, or null when the user may choose. */
export function lockedTurnaround(isOrganisationUser: boolean, hours: number | null): TurnaroundTime | null {
  if (!isOrganisationUser || !hours) return null;
  return hours <= 24 ? "24hours" : "48hours";
}

export function ProNotesDialog({
  open,
  onOpenChange,
  sessionTitle,
  duration,
  isOrganisationUser,
  organisationTurnaroundHours,
  existingOrder = "none",
  onGetQuote,
  onConfirmOrder,
}: ProNotesDialogProps) {
  const { t } = useTranslation();
  const locked = lockedTurnaround(isOrganisationUser, organisationTurnaroundHours);
  const [turnaround, setTurnaround] = useState<TurnaroundTime>(locked ?? "48hours");
  const [quoting, setQuoting] = useState(false);
  const [quote, setQuote] = useState<ProNotesQuote | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [outcome, setOutcome] = useState<Exclude<Outcome, "delivered"> | null>(null);
  const [failed, setFailed] = useState(false);
  // The quote in flight, read synchronously so a reopening starts no second one.
  const quotingRef = useRef(false);
  const busy = quoting || confirming;

  const fetchQuote = async (choice: TurnaroundTime) => {
    quotingRef.current = true;
    setQuoting(true);
    try {
      const next = await onGetQuote(choice);
      setQuote(next);
      if (next.alreadyPlaced) setOutcome("already-ordered");
    } catch (error) {
      log.warn("Failed to get pro notes quote", error);
    } finally {
      quotingRef.current = false;
      setQuoting(false);
    }
  };

  useEffect(() => {
    if (!open) return;
    if (existingOrder === "none" && !isOrganisationUser && !quote && !quotingRef.current) void fetchQuote(turnaround);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- Only an opening starts the automatic quote.
  }, [open]);

  const confirm = async () => {
    if (isOrganisationUser) {
      quotingRef.current = true;
      setQuoting(true);
      setFailed(false);
      try {
        const placed = await onGetQuote(turnaround);
        if (placed.alreadyPlaced) {
          setOutcome("already-ordered");
          return;
        }
        await onConfirmOrder();
        setOutcome("placed");
      } catch (error) {
        log.warn("Failed to place organisation pro notes order", error);
        setFailed(true);
      } finally {
        quotingRef.current = false;
        setQuoting(false);
      }
      return;
    }
    if (!quote) return;
    setConfirming(true);
    setFailed(false);
    try {
      await onConfirmOrder();
      setOutcome("placed");
    } catch (error) {
      log.warn("Failed to confirm personal pro notes order", error);
      setFailed(true);
    } finally {
      setConfirming(false);
    }
  };

  const close = () => {
    setOutcome(null);
    setQuote(null);
    setFailed(false);
    setTurnaround(locked ?? "48hours");
    onOpenChange(false);
  };
  const handleOpenChange = (next: boolean) => (next ? onOpenChange(true) : close());

  const shown: Outcome | null =
    outcome ??
    (busy
      ? null
      : existingOrder === "delivered"
        ? "delivered"
        : existingOrder === "blocking"
          ? "already-ordered"
          : null);
  const deliveryLine = t(turnaround === "24hours" ? "proNotes.deliveredWithin24" : "proNotes.deliveredWithin48");

  if (shown) {
    const texts = {
      placed: [t("proNotes.orderPlaced"), deliveryLine],
      "already-ordered": [t("proNotes.alreadyOrdered"), t("proNotes.alreadyOrderedDescription")],
      delivered: [t("proNotes.notesReady"), t("proNotes.notesReadyDescription")],
    }[shown];
    return (
      <ConfirmDialog
        open={open}
        onOpenChange={handleOpenChange}
        icon={CircleCheckIcon}
        title={texts[0]}
        description={texts[1]}
        cancelLabel={null}
        confirmLabel={t("common.close")}
        onConfirm={close}
        contentAttributes={{ "data-outcome": shown }}
      />
    );
  }

  const option = (value: TurnaroundTime, hours: string, label: string) => {
    const pressed = turnaround === value;
    return (
      <button
        type="button"
        aria-pressed={pressed}
        disabled={locked !== null && !pressed}
        onClick={() => locked === null && setTurnaround(value)}
        className={cn(
          "flex flex-1 flex-col items-start rounded-lg border px-3 py-2 text-left text-sm disabled:opacity-50",
          pressed ? "border-primary bg-primary/10" : "border-border",
        )}
      >
        <span className="font-medium">{hours}</span>
        <span className="text-muted-foreground text-xs">{label}</span>
      </button>
    );
  };

  const confirmLabel = busy
    ? t("proNotes.placing")
    : isOrganisationUser
      ? t("proNotes.placeOrder")
      : t("proNotes.confirmAndPay");

  return (
    <ConfirmDialog
      open={open}
      onOpenChange={handleOpenChange}
      icon={FileTextIcon}
      title={t("proNotes.orderTitle")}
      description={t("proNotes.orderDescription")}
      cancelLabel={t("common.cancel")}
      confirmLabel={confirmLabel}
      onConfirm={() => void confirm()}
      confirmDisabled={!isOrganisationUser && !quote}
      loading={busy}
      loadingLabel={t("proNotes.placing")}
    >
      <div className="flex flex-col gap-4">
        <div className="rounded-lg border border-border p-3">
          <p className="truncate font-medium">{sessionTitle}</p>
          {duration !== null && <p className="text-muted-foreground text-sm">{formatDurationMs(duration)}</p>}
          <ul className="mt-2 list-disc pl-5 text-sm">
            <li>{t("proNotes.featureProNotes")}</li>
            <li>{deliveryLine}</li>
          </ul>
        </div>
        {!quote && !quoting && (
          <div role="group" aria-labelledby="pro-notes-turnaround">
            <p id="pro-notes-turnaround" className="mb-2 text-sm font-medium">
              {t("proNotes.turnaround")}
              {locked && (
                <span className="text-muted-foreground font-normal"> ({t("proNotes.setByOrganisation")})</span>
              )}
            </p>
            <div className="flex gap-2">
              {option("48hours", `48 ${t("proNotes.hours")}`, t("proNotes.standard"))}
              {option("24hours", `24 ${t("proNotes.hours")}`, t("proNotes.express"))}
            </div>
          </div>
        )}
        {isOrganisationUser ? (
          <div className="rounded-lg bg-muted p-3 text-sm">
            <p className="font-medium">{t("proNotes.paidByOrganisation")}</p>
            <p className="text-muted-foreground">{t("proNotes.paidByOrganisationDescription")}</p>
          </div>
        ) : quote ? (
          <Price quote={quote} duration={duration} />
        ) : quoting ? (
          <div role="status" aria-label={t("common.loading")} className="flex justify-center py-2">
            <LoaderCircleIcon aria-hidden className="size-5 animate-spin" />
          </div>
        ) : (
          <p className="text-muted-foreground text-sm">{t("proNotes.paymentNotice")}</p>
        )}
        {failed && (
          <p role="alert" className="text-sm text-status-error">
            {t("proNotes.orderFailed")}
          </p>
        )}
      </div>
    </ConfirmDialog>
  );
}

function Price({ quote, duration }: { quote: ProNotesQuote; duration: number | null }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-2 text-sm" data-testid="pro-notes-price">
      {quote.totalAmount <= 50 && (
        <p role="note" className="rounded-lg bg-status-warning/20 p-2">
          {t("proNotes.minimumOrderNotice", { amount: formatMoney(50, quote.currency) })}
        </p>
      )}
      {quote.unitAmount !== null && duration !== null && (
        <p className="flex justify-between">
          <span>{t("proNotes.cost")}</span>
          <span>
            {formatMoney(quote.unitAmount, quote.currency)}
            {t("proNotes.perHour")} × {formatDurationMs(duration)}
          </span>
        </p>
      )}
      <p className="flex justify-between font-medium">
        <span>{t("proNotes.subtotal")}</span>
        <span>
          {formatMoney(quote.totalAmount, quote.currency)} {quote.currency.toUpperCase()}
        </span>
      </p>
    </div>
  );
}

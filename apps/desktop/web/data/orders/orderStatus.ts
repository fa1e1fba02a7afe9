// Order statuses of professional notes that the lists and the order dialog share.

export const PENDING_PAYMENT = "pending-payment";
export const COMPLETED = "completed";

export const OrderStatusSets = Object.freeze({
  /** Orders that ended without notes. */
  cancelled: Object.freeze(
    new Set([
      "canceled",
      "order-cancelled",
      "order-creation-failed",
      "task-cancelled",
      "task-cancelled--duplicate",
      "task-cancelled--media-quality",
      "task-cancelled--missing-media",
      "task-cancelled--no-discussion",
    ]),
  ) as ReadonlySet<string>,
});

export interface OrderLike {
  readonly orderType: string;
  readonly orderStatus: string;
}

export type ExistingOrderState = "none" | "blocking" | "delivered";

/** An order that stands: past payment and not cancelled (delivered ones included). */
export function isActiveOrder(order: Pick<OrderLike, "orderStatus">): boolean {
  return order.orderStatus !== PENDING_PAYMENT && !OrderStatusSets.cancelled.has(order.orderStatus);
}

/**
 * What a session's orders mean for a new one. Unlike `isActiveOrder`, any order
 * past payment blocks, cancelled ones included.
 */
export function existingOrderState(orders: readonly OrderLike[]): ExistingOrderState {
  if (orders.some((o) => o.orderType === "pro-notes" && o.orderStatus === COMPLETED)) return "delivered";
  if (orders.some((o) => o.orderStatus !== PENDING_PAYMENT)) return "blocking";
  return "none";
}

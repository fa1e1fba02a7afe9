// Order statuses of professional notes that the lists and the order dialog share.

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

// Professional-notes orders: placing one (priced from the recording's
// length), the user's list, a delivered order's notes, the note-taker's
// submission, the conversion of a stored document to HTML, and presigned
// file downloads that can fail or keep their head back.
import { badRequest, conflict, forbidden, noContent, notFound, ok } from "../http.js";
import { canReadSession } from "./access.js";
import { render } from "./tiptapHtml.js";

/** Cents per hour of recording. */
export const UNIT_AMOUNT = 1234;
const CANCELLED = new Set([
  "canceled",
  "order-cancelled",
  "order-creation-failed",
  "task-cancelled",
  "task-cancelled--duplicate",
  "task-cancelled--media-quality",
  "task-cancelled--missing-media",
  "task-cancelled--no-discussion",
]);
const TURNAROUNDS = new Set(["24hours", "48hours"]);

export const DEMO_NOTES = {
  type: "doc",
  content: [
    { type: "heading", attrs: { level: 1 }, content: [{ type: "text", text: "Newton's laws" }] },
    {
      type: "paragraph",
      content: [
        { type: "text", text: "Force equals " },
        { type: "text", marks: [{ type: "bold" }], text: "mass times acceleration" },
        { type: "text", text: ": " },
        { type: "inlineMath", attrs: { latex: "F = ma" } },
      ],
    },
    {
      type: "bulletList",
      content: ["Inertia", "Acceleration", "Action and reaction"].map((text) => ({
        type: "listItem",
        content: [{ type: "paragraph", content: [{ type: "text", text }] }],
      })),
    },
  ],
};

function orders(state) {
  if (!state.proOrders) {
    state.proOrders = new Map();
    // One delivered order of the demo student, whose notes can be downloaded.
    const session = [...state.sessions.values()].find((s) => s.title === "Newton's laws");
    const upload = session?.uploads[0];
    if (session && upload) {
      state.proOrders.set("order-demo-completed", {
        ...record(state, session.userId, session, upload, "48hours"),
        id: "order-demo-completed",
        orderStatus: "completed",
        notes: JSON.stringify(DEMO_NOTES),
      });
    }
  }
  return state.proOrders;
}

function record(state, userId, session, upload, turnaroundTime) {
  const hours = (upload.duration ?? 0) / 3_600_000;
  const t = new Date().toISOString();
  return {
    id: `order-${(state.proOrderN = (state.proOrderN ?? 0) + 1)}`,
    userId,
    sessionId: session.id,
    uploadId: upload.id,
    orderType: "pro-notes",
    orderStatus: "pending-payment",
    orderOptions: { turnaroundTime },
    totalAmount: Math.round(UNIT_AMOUNT * hours),
    unitAmount: UNIT_AMOUNT,
    currency: "usd",
    stripePaymentIntentId: null,
    stripePaymentIntentStatus: "requires_payment_method",
    createdAt: t,
    updatedAt: t,
  };
}

const publicOrder = ({ notes: _notes, ...order }) => order;

function findUpload(state, uploadId) {
  for (const session of state.sessions.values()) {
    const upload = session.uploads.find((u) => u.id === uploadId && !u.deletedAt);
    if (upload && !session.deletedAt) return { session, upload };
  }
  return null;
}

const active = (o) => o.orderStatus !== "pending-payment" && !CANCELLED.has(o.orderStatus);

export function registerOrderRoutes(router) {
  router.post("/self/orders", (ctx) => {
    const user = ctx.user();
    const body = ctx.body ?? {};
    if (body.orderType !== "pro-notes") throw badRequest("orderType must be pro-notes");
    if (typeof body.uploadId !== "string" || !body.uploadId) throw badRequest("uploadId is required");
    const turnaroundTime = body.turnaroundTime ?? "48hours";
    if (!TURNAROUNDS.has(turnaroundTime)) throw badRequest("turnaroundTime must be 24hours or 48hours");
    const found = findUpload(ctx.state, body.uploadId);
    if (!found) throw notFound("Upload");
    if (!canReadSession(ctx.state, found.session, user.id)) throw forbidden("No access to this recording");
    const all = orders(ctx.state);
    if ([...all.values()].some((o) => o.uploadId === body.uploadId && o.userId === user.id && active(o))) {
      throw conflict("An order already stands for this recording", "ORDER_EXISTS");
    }
    const order = record(ctx.state, user.id, found.session, found.upload, turnaroundTime);
    all.set(order.id, order);
    found.session.orders.push({
      id: order.id,
      orderType: order.orderType,
      orderStatus: order.orderStatus,
      createdAt: order.createdAt,
      noteTakerId: null,
    });
    return ok({
      ...publicOrder(order),
      paymentIntent: { client_secret: `pi_secret_${order.id}`, id: `pi_${order.id}` },
      ephemeralKey: `ek_${order.id}`,
    });
  });

  router.get("/self/orders", (ctx) => {
    const user = ctx.user();
    return ok([...orders(ctx.state).values()].filter((o) => o.userId === user.id).map(publicOrder));
  });

  router.get("/self/orders/:orderId/download", (ctx) => {
    const user = ctx.user();
    const order = orders(ctx.state).get(ctx.params.orderId);
    if (!order || order.userId !== user.id) throw notFound("Order");
    if (order.orderStatus !== "completed") throw conflict("The notes have not been delivered yet", "NOT_DELIVERED");
    return ok({ notes: order.notes ?? "" });
  });

  router.patch("/self/orders/:orderId/in-review", (ctx) => {
    const user = ctx.user();
    const id = ctx.params.orderId;
    let found = false;
    for (const session of ctx.state.sessions.values()) {
      for (const summary of session.orders) {
        if (summary.id !== id) continue;
        if (summary.noteTakerId !== user.id) throw forbidden("Only the order's note-taker submits it");
        summary.orderStatus = "in-review";
        found = true;
      }
    }
    const order = orders(ctx.state).get(id);
    if (order && found) order.orderStatus = "in-review";
    if (!found) throw notFound("Order");
    return noContent();
  });

  router.post("/utils/convert-tiptap-json-to-html", (ctx) => {
    ctx.user();
    const doc = ctx.body?.tiptapJSON;
    if (!doc || typeof doc !== "object" || doc.type !== "doc") throw badRequest("tiptapJSON must be a document");
    return { status: 200, binary: Buffer.from(render(doc), "utf8"), contentType: "text/html; charset=utf-8" };
  });

  // A presigned file address: no token; ?status= and ?reason= shape a failure, ?headDelayMs= holds the head back.
  router.get("/__presigned/:name", async (ctx) => {
    const status = Number(ctx.query.get("status") ?? 200);
    const delay = Math.min(Number(ctx.query.get("headDelayMs") ?? 0) || 0, 120_000);
    if (delay > 0) await new Promise((r) => setTimeout(r, delay));
    if (status !== 200) {
      const reason = ctx.query.get("reason");
      return { status, binary: Buffer.alloc(0), ...(reason !== null ? { reason } : {}) };
    }
    const name = ctx.params.name;
    return { status: 200, binary: Buffer.from(`File ${name}\n`, "utf8"), contentType: "application/octet-stream" };
  });
}

// The service's professional-notes orders: place, list, fetch delivered notes,
// convert them to HTML, and mark a note-taker's work as submitted.
import { z } from "zod";
import { apiPostBlob, apiRequest } from "@shell/api";
import { createLogger } from "@shell/lib/logger";
import { readBlobBytes } from "@shell/platform/saveFile";
import { isActiveOrder } from "./orderStatus";

const log = createLogger("ProNotesApi");

export type TurnaroundTime = "48hours" | "24hours";

const seg = (id: string) => encodeURIComponent(id);
/** Amounts that are not numbers count as unknown. */
const amount = z.unknown().transform((v) => (typeof v === "number" && Number.isFinite(v) ? v : null));
const text = z.unknown().transform((v) => (typeof v === "string" ? v : null));

const orderSchema = z.object({
  id: z.string(),
  userId: text,
  sessionId: text,
  uploadId: text,
  orderType: z.string(),
  orderStatus: z.string(),
  orderOptions: z.unknown().transform((v) => (typeof v === "object" && v !== null ? v : {})),
  totalAmount: amount,
  unitAmount: amount,
  currency: text,
  stripePaymentIntentId: text,
  stripePaymentIntentStatus: text,
  createdAt: text,
  updatedAt: text,
});

export type ProNotesOrder = z.infer<typeof orderSchema>;

const paymentIntentSchema = z.object({ client_secret: text, id: text }).nullish().catch(null);

const placementSchema = z.object({
  data: orderSchema.extend({ paymentIntent: paymentIntentSchema, ephemeralKey: text }),
});

const orderListSchema = z.object({ data: z.array(orderSchema) });
const notesSchema = z.object({ data: z.object({ notes: z.string() }) });

export interface OrderPlacement {
  order: ProNotesOrder;
  clientSecret: string | null;
  paymentIntentId: string | null;
  ephemeralKey: string | null;
  alreadyPlaced: boolean;
}

export async function listOrders(): Promise<ProNotesOrder[]> {
  return orderListSchema.parse(await apiRequest("/self/orders")).data;
}

/** The first order in progress for this upload, or null (also when the list cannot be read). */
export async function findActiveProNotesOrder(uploadId: string): Promise<ProNotesOrder | null> {
  try {
    const orders = await listOrders();
    return orders.find((o) => o.uploadId === uploadId && o.orderType === "pro-notes" && isActiveOrder(o)) ?? null;
  } catch (error) {
    log.warn("Could not check for an existing professional notes order", error);
    return null;
  }
}

/**
 * Places the order. When the request fails but an order already stands for
 * the recording, that order is the answer, marked as already placed.
 */
export async function placeProNotesOrder(
  uploadId: string,
  turnaroundTime: TurnaroundTime = "48hours",
): Promise<OrderPlacement> {
  try {
    const answer = placementSchema.parse(
      await apiRequest("/self/orders", { method: "POST", body: { orderType: "pro-notes", uploadId, turnaroundTime } }),
    );
    const { paymentIntent, ephemeralKey, ...order } = answer.data;
    return {
      order,
      clientSecret: paymentIntent?.client_secret ?? null,
      paymentIntentId: paymentIntent?.id ?? null,
      ephemeralKey,
      alreadyPlaced: false,
    };
  } catch (error) {
    const standing = await findActiveProNotesOrder(uploadId);
    if (!standing) throw error;
    log.warn("The order request failed, but an order already stands for this recording", error);
    return { order: standing, clientSecret: null, paymentIntentId: null, ephemeralKey: null, alreadyPlaced: true };
  }
}

/** The delivered notes: the JSON text of a rich-text document. */
export async function downloadOrderNotes(orderId: string): Promise<string> {
  return notesSchema.parse(await apiRequest(`/self/orders/${seg(orderId)}/download`)).data.notes;
}

/** The document as HTML, converted by the service (its answer has no envelope). */
export async function convertNotesJsonToHtml(document: unknown): Promise<string> {
  const blob = await apiPostBlob(
    "/utils/convert-tiptap-json-to-html",
    JSON.stringify({ tiptapJSON: document }),
    "application/json",
  );
  return new TextDecoder().decode(await readBlobBytes(blob));
}

export const convertEditorDocumentToHtml = convertNotesJsonToHtml;

export async function markOrderInReview(orderId: string): Promise<void> {
  await apiRequest(`/self/orders/${seg(orderId)}/in-review`, { method: "PATCH" });
}

export const ProNotesApi = {
  placeProNotesOrder,
  findActiveProNotesOrder,
  listOrders,
  downloadOrderNotes,
  convertNotesJsonToHtml,
  markOrderInReview,
};

import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError, setApiBaseUrl } from "@shell/api";

const logs = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void logs.push(`${name} ${level} ${message}`);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));
vi.mock("@shell/auth/tokenStorage", async (real) => ({
  ...(await real<typeof import("@shell/auth/tokenStorage")>()),
  loadTokens: async () => ({ accessToken: "t", refreshToken: "r", expiresAt: Date.now() + 3_600_000 }),
  isExpired: () => false,
}));

import { formatMoney } from "./formatMoney";
import { existingOrderState, isActiveOrder } from "../../data/orders/orderStatus";
import {
  convertNotesJsonToHtml,
  downloadOrderNotes,
  listOrders,
  markOrderInReview,
  placeProNotesOrder,
} from "../../data/orders/proNotesApi";
import { ProNotesDialog, type ProNotesDialogProps, type ProNotesQuote } from "./ProNotesDialog";

const API = "http://api.test";
const server = setupServer();
const requests: { method: string; path: string; body: unknown; auth: string | null }[] = [];
beforeAll(() => {
  setApiBaseUrl(API);
  server.listen({ onUnhandledRequest: "error" });
  server.events.on("request:start", async ({ request }) => {
    const text = await request.clone().text();
    requests.push({
      method: request.method,
      path: new URL(request.url).pathname,
      body: text ? (JSON.parse(text) as unknown) : null,
      auth: request.headers.get("authorization"),
    });
  });
});
afterEach(() => server.resetHandlers());
afterAll(() => server.close());
beforeEach(() => {
  logs.length = 0;
  requests.length = 0;
});

const order = (over: Record<string, unknown> = {}) => ({
  id: "o1",
  userId: "u1",
  sessionId: "s1",
  uploadId: "up1",
  orderType: "pro-notes",
  orderStatus: "pending-payment",
  orderOptions: {},
  totalAmount: 1850,
  unitAmount: 1234,
  currency: "usd",
  stripePaymentIntentId: "pi_1",
  stripePaymentIntentStatus: "requires_payment_method",
  createdAt: "2026-01-01T00:00:00Z",
  updatedAt: "2026-01-01T00:00:00Z",
  ...over,
});

describe("formatMoney", () => {
  it.each([
    [1250, "usd", "$12.50"],
    [1200, "usd", "$12"],
    [50, "USD", "$0.50"],
    [1250, "sek", "SEK 12.50"],
    [5, "eur", "€0.05"],
    [999, "gbp", "£9.99"],
    [100000, "cad", "CA$1000"],
    [0, "usd", "$0"],
  ])("%d %s → %s", (amount, currency, expected) => {
    expect(formatMoney(amount, currency)).toBe(expected);
  });
});

describe("order states", () => {
  const o = (orderType: string, orderStatus: string) => ({ orderType, orderStatus });
  it.each([
    [[o("pro-notes", "pending-payment")], "none"],
    [[o("pro-notes", "order-cancelled")], "blocking"],
    [[o("pro-notes", "in-progress"), o("pro-notes", "completed")], "delivered"],
    [[o("captions", "in-progress")], "blocking"],
    [[o("captions", "completed"), o("pro-notes", "pending-payment")], "blocking"],
    [[], "none"],
  ])("%j → %s", (orders, expected) => {
    expect(existingOrderState(orders)).toBe(expected);
  });
  it.each([
    ["pending-payment", false],
    ["task-cancelled--duplicate", false],
    ["canceled", false],
    ["in-review", true],
    ["completed", true],
  ])("%s active: %s", (status, expected) => {
    expect(isActiveOrder({ orderStatus: status })).toBe(expected);
  });
});

describe("ProNotesApi", () => {
  it("places an order with its payment members, and schema-checks amounts", async () => {
    server.use(
      http.post(`${API}/self/orders`, () =>
        HttpResponse.json({
          status: "success",
          data: {
            ...order({ totalAmount: "12" }),
            paymentIntent: { client_secret: "cs", id: "pi_1" },
            ephemeralKey: "ek",
          },
        }),
      ),
    );
    const placed = await placeProNotesOrder("up 1/2");
    expect(requests[0]).toMatchObject({
      method: "POST",
      path: "/self/orders",
      body: { orderType: "pro-notes", uploadId: "up 1/2", turnaroundTime: "48hours" },
      auth: "Bearer t",
    });
    expect(placed).toMatchObject({
      clientSecret: "cs",
      paymentIntentId: "pi_1",
      ephemeralKey: "ek",
      alreadyPlaced: false,
    });
    expect(placed.order).toMatchObject({ id: "o1", totalAmount: null, unitAmount: 1234 });
  });

  it.each([
    ["a failed POST with an active order of the upload", 500, [order({ orderStatus: "in-review" })], "already"],
    ["an answer without data", 200, [order({ orderStatus: "in-review" })], "already"],
    [
      "a failed POST with only a pending or cancelled order",
      500,
      [order(), order({ orderStatus: "canceled" })],
      "fails",
    ],
    [
      "a failed POST with an active order of another upload",
      500,
      [order({ orderStatus: "in-review", uploadId: "other" })],
      "fails",
    ],
  ])("%s", async (_label, status, orders, expected) => {
    server.use(
      http.post(`${API}/self/orders`, () =>
        status === 200 ? HttpResponse.json({ status: "success" }) : HttpResponse.json({ message: "no" }, { status }),
      ),
      http.get(`${API}/self/orders`, () => HttpResponse.json({ status: "success", data: orders })),
    );
    const result = placeProNotesOrder("up1", "24hours");
    if (expected === "already") {
      expect(await result).toMatchObject({
        alreadyPlaced: true,
        clientSecret: null,
        order: { orderStatus: "in-review" },
      });
      expect(logs).toContain(
        "ProNotesApi warn The order request failed, but an order already stands for this recording",
      );
    } else {
      await expect(result).rejects.toBeInstanceOf(ApiError);
    }
  });

  it("treats an unreadable order list as no standing order", async () => {
    server.use(
      http.post(`${API}/self/orders`, () => HttpResponse.json({}, { status: 502 })),
      http.get(`${API}/self/orders`, () => HttpResponse.json({}, { status: 500 })),
    );
    await expect(placeProNotesOrder("up1")).rejects.toMatchObject({ status: 502 });
    expect(logs).toContain("ProNotesApi warn Could not check for an existing professional notes order");
  });

  it("fetches delivered notes, converts them without envelope and marks review, ids encoded as one segment", async () => {
    server.use(
      http.get(`${API}/self/orders/:id/download`, () =>
        HttpResponse.json({ status: "success", data: { notes: '{"type":"doc"}' } }),
      ),
      http.post(`${API}/utils/convert-tiptap-json-to-html`, () => new HttpResponse("<p>Done</p>", { status: 200 })),
      http.patch(`${API}/self/orders/:id/in-review`, () => new HttpResponse(null, { status: 204 })),
      http.get(`${API}/self/orders`, () => HttpResponse.json({ status: "success", data: [order()] })),
    );
    expect(await downloadOrderNotes("a/../b")).toBe('{"type":"doc"}');
    expect(await convertNotesJsonToHtml({ type: "doc" })).toBe("<p>Done</p>");
    await markOrderInReview("o 1");
    expect((await listOrders()).map((o) => o.id)).toEqual(["o1"]);
    expect(requests.map((r) => [r.method, r.path, r.body])).toEqual([
      ["GET", "/self/orders/a%2F..%2Fb/download", null],
      ["POST", "/utils/convert-tiptap-json-to-html", { tiptapJSON: { type: "doc" } }],
      ["PATCH", "/self/orders/o%201/in-review", null],
      ["GET", "/self/orders", null],
    ]);
  });

  it("rejects a failed conversion with ApiError and a download without notes", async () => {
    server.use(
      http.post(`${API}/utils/convert-tiptap-json-to-html`, () => HttpResponse.json({ error: "bad" }, { status: 422 })),
      http.get(`${API}/self/orders/:id/download`, () => HttpResponse.json({ status: "success", data: {} })),
    );
    await expect(convertNotesJsonToHtml({})).rejects.toMatchObject({ status: 422, body: { error: "bad" } });
    await expect(downloadOrderNotes("o1")).rejects.toThrow();
  });
});

describe("ProNotesDialog", () => {
  const quote = (over: Partial<ProNotesQuote> = {}): ProNotesQuote => ({
    totalAmount: 1850,
    unitAmount: 1234,
    currency: "usd",
    alreadyPlaced: false,
    ...over,
  });
  function show(props: Partial<ProNotesDialogProps> = {}) {
    const onGetQuote = vi.fn(async () => quote());
    const onConfirmOrder = vi.fn(async () => undefined);
    const onOpenChange = vi.fn();
    render(
      <ProNotesDialog
        open
        onOpenChange={onOpenChange}
        sessionTitle="Biology lecture"
        duration={90 * 60 * 1000}
        isOrganisationUser={false}
        organisationTurnaroundHours={null}
        onGetQuote={onGetQuote}
        onConfirmOrder={onConfirmOrder}
        {...props}
      />,
    );
    return { onGetQuote: (props.onGetQuote ?? onGetQuote) as typeof onGetQuote, onConfirmOrder, onOpenChange };
  }
  const dialog = () => screen.getByRole("dialog");

  it.each([
    ["pending-payment only", "none", "Request Professional Notes", 1],
    ["order-cancelled", "blocking", "Already requested", 0],
    ["completed among others", "delivered", "Your notes are ready", 0],
  ] as const)("a personal user's session with %s opens on %s", async (_label, existingOrder, title, quotes) => {
    const { onGetQuote } = show({ existingOrder });
    expect(await screen.findByRole("heading", { name: title })).toBeInTheDocument();
    expect(onGetQuote).toHaveBeenCalledTimes(quotes);
    if (quotes) expect(onGetQuote).toHaveBeenCalledWith("48hours");
  });

  it("shows the quote with cost and subtotal, and confirms the payment", async () => {
    const { onConfirmOrder, onOpenChange } = show();
    expect(await screen.findByText("$12.34 per hour × 01:30:00")).toBeInTheDocument();
    expect(screen.getByText("Cost")).toBeInTheDocument();
    expect(screen.getByText("$18.50 USD")).toBeInTheDocument();
    expect(screen.queryByText("Turnaround time")).toBeNull();
    expect(screen.queryByText(/minimum order amount/)).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Confirm & Pay" }));
    expect(onConfirmOrder).toHaveBeenCalledTimes(1);
    expect(await screen.findByRole("heading", { name: "Order placed!" })).toBeInTheDocument();
    expect(screen.getByText("Delivered within 48 hours")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it.each([
    [50, true],
    [51, false],
  ])("a total of %d shows the minimum notice: %s", async (totalAmount, shown) => {
    show({ onGetQuote: vi.fn(async () => quote({ totalAmount })) });
    await screen.findByText("Subtotal");
    const notice = screen.queryByText(
      "The minimum order amount is $0.50. If your order is below this amount, it will be adjusted to meet the minimum.",
    );
    expect(notice !== null).toBe(shown);
  });

  it("a failed quote leaves confirm disabled with the payment notice and the turnaround choice, no error", async () => {
    show({ onGetQuote: vi.fn(async () => Promise.reject(new Error("402"))) });
    expect(
      await screen.findByText("You will be charged after placing the order. Pricing is based on recording length."),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Confirm & Pay" })).toBeDisabled();
    expect(screen.getByText("Turnaround time")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(logs).toContain("ProNotesDialog warn Failed to get pro notes quote");
  });

  it("a quote that finds an order already standing shows Already requested", async () => {
    show({ onGetQuote: vi.fn(async () => quote({ alreadyPlaced: true })) });
    expect(await screen.findByRole("heading", { name: "Already requested" })).toBeInTheDocument();
  });

  it.each([
    [12, "24 hours", "48 hours", true],
    [72, "48 hours", "24 hours", true],
    [0, "48 hours", "24 hours", false],
    [null, "48 hours", "24 hours", false],
  ])("an organisation user with turnaround %s", async (hours, pressed, other, locked) => {
    const { onGetQuote } = show({ isOrganisationUser: true, organisationTurnaroundHours: hours });
    await screen.findByText("Paid by Organization");
    expect(onGetQuote).not.toHaveBeenCalled();
    const pressedButton = screen.getByRole("button", { name: new RegExp(`^${pressed}`) });
    expect(pressedButton).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: new RegExp(`^${other}`) }).hasAttribute("disabled")).toBe(locked);
    expect(screen.queryByText("(set by your organization)") !== null).toBe(locked);
    expect(screen.queryByText("Subtotal")).toBeNull();
    expect(screen.getByRole("button", { name: "Place Order" })).toBeEnabled();
  });

  it("an organisation user's Place Order uses the chosen turnaround, and stops at an order already standing", async () => {
    const first = show({ isOrganisationUser: true });
    await userEvent.click(screen.getByRole("button", { name: /^24 hours/ }));
    await userEvent.click(screen.getByRole("button", { name: "Place Order" }));
    expect(first.onGetQuote).toHaveBeenCalledWith("24hours");
    expect(await screen.findByRole("heading", { name: "Order placed!" })).toBeInTheDocument();
    expect(screen.getByText("Delivered within 24 hours")).toBeInTheDocument();
    expect(first.onConfirmOrder).toHaveBeenCalledTimes(1);
    cleanup();

    const second = show({ isOrganisationUser: true, onGetQuote: vi.fn(async () => quote({ alreadyPlaced: true })) });
    await userEvent.click(screen.getByRole("button", { name: "Place Order" }));
    expect(await screen.findByRole("heading", { name: "Already requested" })).toBeInTheDocument();
    expect(second.onConfirmOrder).not.toHaveBeenCalled();
  });

  it("a failed organisation order shows the alert", async () => {
    show({ isOrganisationUser: true, onGetQuote: vi.fn(async () => Promise.reject(new Error("500"))) });
    await userEvent.click(screen.getByRole("button", { name: "Place Order" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("We couldn't place your order. Please try again.");
    expect(logs).toContain("ProNotesDialog warn Failed to place organisation pro notes order");
    expect(dialog()).toHaveTextContent("Request Professional Notes");
  });
});

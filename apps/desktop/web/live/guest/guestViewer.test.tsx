import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import type { RefObject } from "react";

vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() }),
}));

// The downloads read the normal view's editor: keep its handle to read it as an export would.
const exportRef: { current: RefObject<{ getHTML(): string } | null> | null } = { current: null };
vi.mock("../../notes", async (original) => ({
  ...(await original<typeof import("../../notes")>()),
  useCaptionExport: (ref: RefObject<{ getHTML(): string } | null>) => {
    exportRef.current = ref;
    return { handleDownloadPdf: vi.fn(), handleDownloadDocx: vi.fn() };
  },
}));

import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { i18n } from "@shell/i18n";
import { getPublicNoteTakerInfo } from "../../data/sessions/sessionsApi";
import {
  CAPTION_FRAGMENT,
  SESSION_META,
  chatChannelName,
  guestRegistryOf,
  sessionMetaOf,
} from "../captioning/captionDoc";
import { GUEST_UUID_KEY } from "../captioning/chat";
import { GuestCaptionViewer } from "./GuestCaptionViewer";
import {
  GUEST_AUTO_SCROLL_KEY,
  GUEST_FONT_BOLD_KEY,
  GUEST_FONT_COLOR_KEY,
  GUEST_FONT_FAMILY_KEY,
  GUEST_FONT_SIZE_KEY,
} from "./displayChoices";
import { isEndTimePassed, readGuestSessionState, unreadBadge, viewersLine } from "./sessionState";

const NOW = Date.UTC(2026, 0, 10, 12, 0, 0);
const GUEST = "3fa9c0de-0000-4000-8000-000000000001";

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  sessionStorage.setItem(GUEST_UUID_KEY, GUEST);
  useOnboardingStore.setState({ running: false });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function docWith(paragraphs: string[] = [], meta: Record<string, string> = {}) {
  const doc = new Y.Doc();
  const fragment = doc.getXmlFragment(CAPTION_FRAGMENT);
  for (const text of paragraphs) {
    const p = new Y.XmlElement("paragraph");
    const t = new Y.XmlText();
    t.insert(0, text);
    p.insert(0, [t]);
    fragment.insert(fragment.length, [p]);
  }
  for (const [k, v] of Object.entries(meta)) sessionMetaOf(doc).set(k, v);
  return doc;
}

const renderViewer = (doc: Y.Doc, props: Partial<Parameters<typeof GuestCaptionViewer>[0]> = {}) =>
  render(<GuestCaptionViewer sessionId="s-1" ydoc={doc} isConnected={false} {...props} />);

const message = (text: string, timestamp = NOW) => ({
  id: `${text}-${timestamp}`,
  senderRole: "captioner" as const,
  senderName: "Captioner",
  text,
  timestamp,
});

describe("what the guest reads of the session", () => {
  it.each([
    ["11.9 s old", String(NOW - 11_900), true],
    ["12.0 s old", String(NOW - 12_000), false],
    ["the left marker", "0", false],
    ["missing", undefined, false],
    ["not a number", "abc", false],
    ["from a clock 12 s behind the reader's", String(NOW - 12_000 - 1), false],
    ["from a clock running ahead", String(NOW + 5_000), true],
  ])("a heartbeat %s: present %s", (_, lastSeen, present) => {
    const doc = docWith([], lastSeen === undefined ? {} : { captionerLastSeen: lastSeen });
    expect(readGuestSessionState(doc, NOW).captionerPresent).toBe(present);
  });

  it.each([
    ["a past instant", "2026-01-10T11:59:59Z", true],
    ["a future instant", "2026-01-10T12:00:01Z", false],
    ["unparsable text", "next tuesday", false],
    ["null", null, false],
    ["not yet known", undefined, false],
  ])("the end time as %s counts as passed: %s", (_, end, passed) => {
    expect(isEndTimePassed(end, NOW)).toBe(passed);
  });

  it.each([
    [false, 1, "1 guest viewing"],
    [true, 3, "1 captioner · 3 guests viewing"],
    [true, 0, "1 captioner viewing"],
    [false, 0, null],
  ])("captioner %s with %i guests reads %s", (present, count, line) => {
    expect(viewersLine(i18n.t.bind(i18n) as never, present, count)).toBe(line);
  });

  it.each([
    [0, null],
    [9, "9"],
    [10, "9+"],
  ])("%i unread shows %s", (n, badge) => expect(unreadBadge(n)).toBe(badge));
});

describe("guest caption viewer", () => {
  it.each([
    ['the flag "true"', { sessionEnded: "true" }, undefined, true],
    ['the flag "TRUE"', { sessionEnded: "TRUE" }, undefined, false],
    ["an end time past", {}, "2000-01-01T00:00:00Z", true],
    ["an unparsable end time", {}, "soon", false],
    ["an end time in the future", {}, "2999-01-01T00:00:00Z", false],
  ])("%s: ended %s", async (_, meta, endTime, ended) => {
    renderViewer(docWith(["Hello"], meta), { endTime });
    fireEvent.click(screen.getByRole("button", { name: "Open chat" }));
    if (ended) {
      expect(screen.getByText("Session has ended")).toBeInTheDocument();
      expect(screen.queryByPlaceholderText("Type a message…")).toBeNull();
      // Rename still works after the end.
      fireEvent.click(screen.getByRole("button", { name: "Rename yourself" }));
      const field = screen.getByDisplayValue("Guest 3FA");
      fireEvent.change(field, { target: { value: "  Dana  " } });
      fireEvent.keyDown(field, { key: "Enter" });
      expect(screen.getByText("Dana")).toBeInTheDocument();
    } else {
      expect(screen.getByPlaceholderText("Type a message…")).toBeInTheDocument();
    }
  });

  it("closes the chat at the scheduled end on its own timer", async () => {
    vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    renderViewer(docWith(), { endTime: new Date(NOW + 20_000).toISOString() });
    fireEvent.click(screen.getByRole("button", { name: "Open chat" }));
    expect(screen.getByPlaceholderText("Type a message…")).toBeInTheDocument();
    act(() => void vi.advanceTimersByTime(30_000));
    expect(screen.getByText("Session has ended")).toBeInTheDocument();
  });

  it("counts itself before any connection, then the captioner and stale guests", () => {
    vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval"] });
    const doc = docWith();
    renderViewer(doc);
    expect(screen.getByText("1 guest viewing")).toBeInTheDocument();
    act(() => {
      guestRegistryOf(doc).set("g-2", { name: "Bo", joinedAt: 1 });
      // An entry of a guest who vanished without leaving still counts.
      guestRegistryOf(doc).set("g-3", { name: "Cy", joinedAt: 0 });
      sessionMetaOf(doc).set("captionerLastSeen", String(Date.now()));
    });
    expect(screen.getByText("1 captioner · 3 guests viewing")).toBeInTheDocument();
    // Silence from the captioner: absent once the 6 s check sees the heartbeat 12 s old.
    act(() => void vi.advanceTimersByTime(12_000));
    expect(screen.getByText("3 guests viewing")).toBeInTheDocument();
  });

  it("shows 9 and then 9+ unread, and none once opened", () => {
    const doc = docWith();
    renderViewer(doc);
    const channel = doc.getArray(chatChannelName(GUEST));
    act(() => channel.push(Array.from({ length: 9 }, (_, i) => message(`m${i}`, NOW + i))));
    const chatButton = screen.getByRole("button", { name: "Open chat" });
    expect(within(chatButton).getByText("9")).toBeInTheDocument();
    act(() => channel.push([message("tenth", NOW + 10)]));
    expect(within(chatButton).getByText("9+")).toBeInTheDocument();
    fireEvent.click(chatButton);
    fireEvent.click(screen.getAllByRole("button", { name: "Close chat" })[1]!);
    expect(screen.getByRole("button", { name: "Open chat" }).querySelector("[data-unread]")).toBeNull();
  });

  it("keeps the normal view for downloads in presentation mode; messages then are not unread; Escape leaves it, not during the tour", async () => {
    const doc = docWith(["Kept for the download"]);
    renderViewer(doc);
    fireEvent.click(screen.getByRole("button", { name: "Open chat" }));
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.click(await screen.findByRole("button", { name: "Presentation mode" }));
    const dialog = screen.getByRole("dialog", { name: "Presentation mode" });
    expect(within(dialog).getByRole("button", { name: "Exit presentation mode" })).toHaveTextContent("Exit");
    expect(exportRef.current?.current?.getHTML()).toContain("Kept for the download");
    act(() => doc.getArray(chatChannelName(GUEST)).push([message("while presenting")]));

    act(() => useOnboardingStore.setState({ running: true }));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.getByRole("dialog", { name: "Presentation mode" })).toBeInTheDocument();
    act(() => useOnboardingStore.setState({ running: false }));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Presentation mode" })).toBeNull();
    // The chat is open again with the message read.
    expect(screen.getByText("while presenting")).toBeInTheDocument();
    fireEvent.click(screen.getAllByRole("button", { name: "Close chat" })[1]!);
    expect(screen.getByRole("button", { name: "Open chat" }).querySelector("[data-unread]")).toBeNull();
  });

  it("registers the channel with the first message, shows markup as text, and writes neither captions nor session keys", () => {
    const doc = docWith(["Caption"], { partial: "typing" });
    const touched = new Set<string>();
    const fragment: unknown = doc.getXmlFragment(CAPTION_FRAGMENT);
    const meta: unknown = doc.getMap(SESSION_META);
    doc.on("afterTransaction", (tr: Y.Transaction) => {
      for (const type of tr.changed.keys())
        touched.add(type === fragment ? "default" : type === meta ? "sessionMeta" : "other");
    });
    renderViewer(doc);
    fireEvent.click(screen.getByRole("button", { name: "Open chat" }));
    const field = screen.getByPlaceholderText("Type a message…");
    fireEvent.change(field, { target: { value: "<b>hi</b>" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(doc.getMap("chatRegistry").get(GUEST)).toMatchObject({ name: "Guest 3FA" });
    expect(screen.getByText("<b>hi</b>")).toBeInTheDocument();
    fireEvent.change(field, { target: { value: "second" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(doc.getArray(chatChannelName(GUEST)).length).toBe(2);
    expect([...touched]).not.toContain("default");
    expect([...touched]).not.toContain("sessionMeta");
  });
});

describe("guest display settings", () => {
  const stored = () =>
    Object.fromEntries(
      [GUEST_FONT_SIZE_KEY, GUEST_AUTO_SCROLL_KEY, GUEST_FONT_COLOR_KEY, GUEST_FONT_FAMILY_KEY, GUEST_FONT_BOLD_KEY]
        .map((k) => [k, localStorage.getItem(k)])
        .filter(([, v]) => v !== null),
    );
  const openSettings = async () => {
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    return screen.findByRole("group", { name: "Font size" });
  };

  it.each([
    ['colour "purple"', { [GUEST_FONT_COLOR_KEY]: "purple" }, { [GUEST_FONT_COLOR_KEY]: "default" }],
    ['bold "TRUE"', { [GUEST_FONT_BOLD_KEY]: "TRUE" }, { [GUEST_FONT_BOLD_KEY]: "false" }],
    ['size "text-5xl"', { [GUEST_FONT_SIZE_KEY]: "text-5xl" }, { [GUEST_FONT_SIZE_KEY]: "text-5xl" }],
    ['auto-scroll "0"', { [GUEST_AUTO_SCROLL_KEY]: "0" }, { [GUEST_AUTO_SCROLL_KEY]: "0" }],
    ['font "georgia"', { [GUEST_FONT_FAMILY_KEY]: "georgia" }, { [GUEST_FONT_FAMILY_KEY]: "georgia" }],
  ])("stored %s is read and written back", async (_, before: Record<string, string>, after) => {
    for (const [k, v] of Object.entries(before)) localStorage.setItem(k, v);
    renderViewer(docWith());
    expect(stored()).toMatchObject(after);
    const sizes = await openSettings();
    expect(within(sizes).getByRole("button", { name: "Normal" })).toHaveAttribute(
      "aria-pressed",
      String(before[GUEST_FONT_SIZE_KEY] !== "text-2xl"),
    );
    expect(screen.getByRole("button", { name: /Auto-scroll/ })).toHaveAttribute("aria-pressed", "true");
  });

  it("with nothing stored writes exactly the three style keys; choices apply and are kept", async () => {
    renderViewer(docWith(["Styled"]));
    expect(stored()).toEqual({
      [GUEST_FONT_COLOR_KEY]: "default",
      [GUEST_FONT_FAMILY_KEY]: "default",
      [GUEST_FONT_BOLD_KEY]: "false",
    });
    const sizes = await openSettings();
    fireEvent.click(within(sizes).getByRole("button", { name: "Large" }));
    fireEvent.click(screen.getByRole("button", { name: "Sky blue" }));
    fireEvent.click(screen.getByRole("button", { name: /Bold text/ }));
    fireEvent.click(screen.getByRole("button", { name: /Auto-scroll/ }));
    expect(stored()).toEqual({
      [GUEST_FONT_SIZE_KEY]: "text-2xl",
      [GUEST_AUTO_SCROLL_KEY]: "false",
      [GUEST_FONT_COLOR_KEY]: "blue",
      [GUEST_FONT_FAMILY_KEY]: "default",
      [GUEST_FONT_BOLD_KEY]: "true",
    });
    const surface = document.querySelector<HTMLElement>("[data-guest-normal] .caption-surface")!;
    expect(surface.style.color).toBe("rgb(147, 197, 253)");
    expect(surface.style.fontWeight).toBe("700");
    expect(surface.style.getPropertyValue("--caption-size")).toBe("1.5rem");
  });

  it("works for the visit when storage refuses every access", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    try {
      renderViewer(docWith());
      const sizes = await openSettings();
      fireEvent.click(within(sizes).getByRole("button", { name: "Extra large" }));
      expect(within(sizes).getByRole("button", { name: "Extra large" })).toHaveAttribute("aria-pressed", "true");
    } finally {
      vi.restoreAllMocks();
    }
  });
});

describe("public session information", () => {
  const task = {
    name: "PHY101",
    start_time: "2026-01-10T09:00:00Z",
    end_time: "2026-01-10T10:00:00Z",
    tz: "UTC",
    service_type: "captioning",
    labels: { "Course Code": "PHY101" },
  };
  it.each([
    ["a 500", () => new Response("{}", { status: 500 })],
    ["a body that is not JSON", () => new Response("<html>", { status: 200 })],
    [
      "a numeric label",
      () => Response.json({ data: { calendar_tasks_by_pk: { ...task, labels: { "Course Code": 7 } } } }),
    ],
    ["a missing tz", () => Response.json({ data: { calendar_tasks_by_pk: { ...task, tz: undefined } } })],
    ["a network failure", () => Promise.reject(new TypeError("offline"))],
  ])("%s gives no information", async (_, answer) => {
    vi.stubGlobal("fetch", vi.fn(answer));
    await expect(getPublicNoteTakerInfo("s-1")).resolves.toBeNull();
  });

  it("asks without credentials, with the id as one encoded segment", async () => {
    const fetchMock = vi.fn((_url: string, _init?: RequestInit) =>
      Promise.resolve(Response.json({ data: { calendar_tasks_by_pk: task } })),
    );
    vi.stubGlobal("fetch", fetchMock);
    await expect(getPublicNoteTakerInfo("a/b?c")).resolves.toMatchObject({ name: "PHY101", courseCode: "PHY101" });
    const [url, init] = fetchMock.mock.calls[0]!;
    expect(url).toMatch(/\/sessions\/a%2Fb%3Fc\/notetaker-info$/);
    expect(new Headers(init?.headers).has("Authorization")).toBe(false);
  });
});

describe("the join page", () => {
  it("shows the fallback title until usable information arrives, then the name and the line", async () => {
    const { GuestJoinPage } = await import("./GuestJoinPage");
    vi.stubGlobal(
      "fetch",
      vi.fn(() =>
        Promise.resolve(
          Response.json({
            data: {
              calendar_tasks_by_pk: {
                name: "PHY101 lecture",
                start_time: "2025-03-05T09:00:00Z",
                end_time: "2025-03-05T10:30:00Z",
                tz: "Europe/London",
                service_type: "captioning",
                labels: { "Course Code": "PHY101" },
              },
              booking_labels: [{ course_name: "Physics" }],
            },
          }),
        ),
      ),
    );
    render(<GuestJoinPage sessionId="s-join" />);
    expect(screen.getByRole("heading", { name: "Live captions" })).toBeInTheDocument();
    expect(await screen.findByRole("heading", { name: "PHY101 lecture" })).toBeInTheDocument();
    expect(screen.getByText("5 Mar 2025, 09:00 – 10:30 GMT · PHY101 · Physics")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByText("Connecting…")).toBeInTheDocument());
  });
});

import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import * as Y from "yjs";
import { ChatPanel, formatChatTime, type ChatPanelProps } from "./chatPanel";
import { GuestChatsSidebar, badgeText } from "./GuestChatsSidebar";
import { appendChatMessage, sendAsGuest } from "./chat";
import { chatChannelName, guestRegistryOf, type ChatMessage } from "./captionDoc";

const msg = (over: Partial<ChatMessage>): ChatMessage => ({
  id: Math.random().toString(36),
  senderRole: "guest",
  senderName: "Ana",
  text: "hi",
  timestamp: Date.UTC(2025, 2, 5, 9, 7),
  ...over,
});

function panel(over: Partial<ChatPanelProps> = {}) {
  const props: ChatPanelProps = {
    messages: [],
    onSend: vi.fn(),
    senderRole: "guest",
    senderName: "Ana",
    onRename: vi.fn(),
    onClose: vi.fn(),
    ...over,
  };
  return { props, ...render(<ChatPanel {...props} />) };
}

describe("chat panel", () => {
  it("Enter sends the text as typed, Shift+Enter and blanks send nothing", async () => {
    const { props } = panel();
    const field = screen.getByPlaceholderText("Type a message…");
    const sendButton = screen.getByRole("button", { name: "Send message" });
    await userEvent.type(field, "   ");
    expect(sendButton).toBeDisabled();
    await userEvent.type(field, "{Enter}");
    await userEvent.clear(field);
    await userEvent.type(field, " hello {Shift>}{Enter}{/Shift}");
    expect(props.onSend).not.toHaveBeenCalled();
    await userEvent.type(field, "{Enter}");
    expect(props.onSend).toHaveBeenCalledWith(" hello ");
    expect(field).toHaveValue("");
  });

  it("pasted text is cut to 500 characters, a name to 30", async () => {
    panel();
    const field = screen.getByPlaceholderText("Type a message…");
    fireEvent.change(field, { target: { value: "x".repeat(600) } });
    expect((field as HTMLInputElement).value).toHaveLength(500);
    await userEvent.click(screen.getByRole("button", { name: "Rename yourself" }));
    const name = screen.getByRole("textbox", { name: "Rename yourself" });
    fireEvent.change(name, { target: { value: "n".repeat(40) } });
    expect((name as HTMLInputElement).value).toHaveLength(30);
  });

  it.each<[string, (field: HTMLElement) => Promise<unknown>, string | null]>([
    ["Enter commits", async () => userEvent.keyboard("{Enter}"), "Bea"],
    ["leaving the field commits", async () => userEvent.click(document.body), "Bea"],
    ["Escape keeps the old name", async () => userEvent.keyboard("{Escape}"), null],
  ])("rename: %s", async (_n, finish, renamed) => {
    const { props } = panel();
    await userEvent.click(screen.getByRole("button", { name: "Rename yourself" }));
    const field = screen.getByRole("textbox", { name: "Rename yourself" });
    await userEvent.clear(field);
    await userEvent.type(field, "  Bea ");
    await finish(field);
    if (renamed) expect(props.onRename).toHaveBeenCalledWith(renamed);
    else expect(props.onRename).not.toHaveBeenCalled();
    expect(screen.queryByRole("textbox", { name: "Rename yourself" })).toBeNull();
  });

  it("own messages follow the current role and name; markup shows literally; ended hides the send box", () => {
    const messages = [
      msg({ senderName: "Ana", text: "<b>mine</b> &amp;" }),
      msg({ senderName: "Old name", text: "before rename" }),
      msg({ senderRole: "captioner", senderName: "Captioner", text: "reply" }),
    ];
    panel({ messages, sessionEnded: true });
    const bubbles = screen.getAllByText(/mine|before rename|reply/);
    expect(bubbles.map((b) => b.getAttribute("data-own"))).toEqual(["true", "false", "false"]);
    expect(bubbles[0]).toHaveTextContent("<b>mine</b> &amp;");
    expect(screen.getByText(/^You ·/)).toBeInTheDocument();
    expect(screen.getByText(/^Old name ·/)).toBeInTheDocument();
    expect(screen.getByText("Session has ended")).toBeInTheDocument();
    expect(screen.queryByPlaceholderText("Type a message…")).toBeNull();
  });

  it("a title replaces the name and the pencil", () => {
    panel({ title: "Guest ABC", senderRole: "captioner", senderName: "Captioner", onRename: undefined });
    expect(screen.getByText("Guest ABC")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Rename yourself" })).toBeNull();
    expect(screen.getByText("No messages yet from this guest.")).toBeInTheDocument();
  });

  it.each([NaN, Infinity, 8.64e16])("an unreadable time %s reads —", (ts) => expect(formatChatTime(ts)).toBe("—"));
  it("a time is hour and minute", () => expect(formatChatTime(Date.UTC(2025, 2, 5, 9, 7))).toMatch(/\d{2}.\d{2}/));
});

describe("guest chats sidebar", () => {
  it.each([
    [9, 9, "9"],
    [10, 9, "9+"],
    [99, 99, "99"],
    [100, 99, "99+"],
  ])("%d with cap %d → %s", (n, cap, text) => expect(badgeText(n, cap)).toBe(text));

  it("rows, presence, unread badges and seen counts through a conversation", async () => {
    const doc = new Y.Doc();
    const ana = { uuid: "u-ana", name: "Ana" };
    const ben = { uuid: "u-ben", name: "Ben" };
    guestRegistryOf(doc).set(ana.uuid, { name: "Ana", joinedAt: 1 });
    for (let i = 0; i < 10; i++) sendAsGuest(doc, ana, `a${i}`);
    sendAsGuest(doc, ben, "b0");
    // Present but never wrote: no row.
    guestRegistryOf(doc).set("u-cid", { name: "Cid", joinedAt: 2 });
    const onClose = vi.fn();
    render(<GuestChatsSidebar ydoc={doc} onClose={onClose} />);
    const rows = () => screen.getAllByTestId("guest-chat-row");
    expect(rows()).toHaveLength(2);
    expect(within(rows()[0]!).getByText("9+")).toBeInTheDocument();
    expect(within(rows()[0]!).getByTestId("present-dot")).toBeInTheDocument();
    expect(within(rows()[1]!).queryByTestId("present-dot")).toBeNull();
    expect(screen.getByText("11")).toBeInTheDocument();

    await userEvent.click(rows()[0]!);
    // Messages arriving while the conversation is open count as seen.
    act(() => void sendAsGuest(doc, ana, "while open"));
    expect(screen.getByText("while open")).toBeInTheDocument();
    await userEvent.type(screen.getByPlaceholderText("Type a message…"), "answer{Enter}");
    await userEvent.click(screen.getByRole("button", { name: "Back to guest list" }));
    expect(within(rows()[0]!).queryByText(/\d/)).toBeNull();
    expect(within(rows()[0]!).getByText(/You: answer/)).toBeInTheDocument();
    act(() => void appendChatMessage(doc, chatChannelName(ben.uuid), "guest", "Ben", "b1"));
    expect(within(rows()[1]!).getByText("2")).toBeInTheDocument();
    expect(screen.getAllByText("2")).toHaveLength(2); // row and header total
  });

  it("a rename while a conversation is open retitles it; a guest leaving drops the dot only", async () => {
    const doc = new Y.Doc();
    const ana = { uuid: "u-ana", name: "Ana" };
    guestRegistryOf(doc).set(ana.uuid, { name: "Ana", joinedAt: 1 });
    sendAsGuest(doc, ana, "hi");
    render(<GuestChatsSidebar ydoc={doc} onClose={vi.fn()} />);
    act(() => guestRegistryOf(doc).delete(ana.uuid));
    expect(screen.queryByTestId("present-dot")).toBeNull();
    await userEvent.click(screen.getByTestId("guest-chat-row"));
    act(() => doc.getMap("chatRegistry").set(ana.uuid, { name: "Anabel", firstMessageAt: 1 }));
    expect(screen.getByText("Anabel")).toBeInTheDocument();
  });
});

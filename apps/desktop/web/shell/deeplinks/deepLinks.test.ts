import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { apiRequest } from "@shell/api/client";
import { __resetMagicLinkAttemptsForTests } from "@shell/auth/authApi";
import { clearStoredAuth } from "@shell/auth/tokenStorage";
import { DEMO_USERS, freshClient, startTestStandin, type Standin } from "@shell/test/standin";
import { installFakeShell, removeFakeShell } from "@shell/test/fakeShell";
import { magicLinkDeepLink, parseDeepLink, sessionDeepLink, type DeepLinkTarget } from "./deepLinks";
import { __resetDeepLinkHandlerForTests, handleDeepLink } from "./handleDeepLink";
import { loadToasts } from "@shell/feedback/toast";

// Every line any logger writes, whatever the threshold.
const logged = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string, data?: unknown) => {
      logged.push(
        `${level} [${name}] ${message} ${data === undefined ? "" : String(data instanceof Error ? data.message : JSON.stringify(data))}`,
      );
    };
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));

const toasts = vi.hoisted(() => [] as string[]);
vi.mock("sonner", () => ({
  toast: {
    info: (text: string) => toasts.push(`info: ${text}`),
    success: (text: string) => toasts.push(`success: ${text}`),
    error: (text: string) => toasts.push(`error: ${text}`),
  },
}));

const unknown = (url: string): DeepLinkTarget => ({ type: "unknown", url });

describe("parseDeepLink", () => {
  it.each<[string, DeepLinkTarget]>([
    ["corvane://session/abc", { type: "session", sessionId: "abc" }],
    ["corvane://session/abc/def?x=1", { type: "session", sessionId: "abc" }],
    ["corvane://session//abc", { type: "session", sessionId: "abc" }],
    ["CORVANE://session/abc", { type: "session", sessionId: "abc" }],
    ["CorVane://session/abc", { type: "session", sessionId: "abc" }],
    ["corvane://session/a%20b", { type: "session", sessionId: "a%20b" }],
    ["corvane://Session/abc", unknown("corvane://Session/abc")],
    ["corvane://session/", unknown("corvane://session/")],
    ["corvane://session", unknown("corvane://session")],
    ["corvane://session/..", unknown("corvane://session/..")],
    ["corvane://auth/magic?token=k1", { type: "magic-link", token: "k1" }],
    ["corvane://auth/magic/extra?token=k1", { type: "magic-link", token: "k1" }],
    ["corvane://auth/magic?token=a%2Bb+c%26d", { type: "magic-link", token: "a+b c&d" }],
    ["corvane://auth/magic", unknown("corvane://auth/magic")],
    ["corvane://auth/magic?token=", unknown("corvane://auth/magic?token=")],
    ["corvane://auth/magic?other=k1", unknown("corvane://auth/magic?other=k1")],
    ["corvane://auth/other?token=k1", unknown("corvane://auth/other?token=k1")],
    ["corvane://auth?token=k1", unknown("corvane://auth?token=k1")],
    ["corvane://folder/abc", unknown("corvane://folder/abc")],
    ["corvane:session/abc", unknown("corvane:session/abc")],
    ["https://session/abc", unknown("https://session/abc")],
    ["other://session/abc", unknown("other://session/abc")],
    ["session/abc", unknown("session/abc")],
    ["not a url", unknown("not a url")],
    ["", unknown("")],
  ])("%j", (text, target) => {
    expect(parseDeepLink(text)).toEqual(target);
  });

  it("reads back what the builders write", () => {
    for (const id of ["abc", "5f0c-77", "a%20b"])
      expect(parseDeepLink(sessionDeepLink(id))).toEqual({ type: "session", sessionId: id });
    expect(sessionDeepLink("abc")).toBe("corvane://session/abc");
    for (const token of ["k1", "a b+c&d=e/f?g#h", "ünï"]) {
      expect(parseDeepLink(magicLinkDeepLink(token))).toEqual({ type: "magic-link", token });
    }
    expect(magicLinkDeepLink("a b")).toBe("corvane://auth/magic?token=a+b");
  });
});

describe("reading and subscribing in the desktop shell", () => {
  afterEach(() => {
    removeFakeShell();
    vi.resetModules();
  });

  async function load(answers: Record<string, unknown>) {
    vi.resetModules();
    const shell = installFakeShell("main");
    Object.assign(shell.answers, answers);
    return { shell, mod: await import("./deepLinks") };
  }

  it.each<[string, unknown, DeepLinkTarget | null]>([
    ["the first current link", ["corvane://session/s1", "corvane://session/s2"], { type: "session", sessionId: "s1" }],
    ["no link", null, null],
    ["an empty list", [], null],
    ["a malformed answer", [42], null],
    ["a failure", new Error("facility gone"), null],
  ])("the starting link: %s", async (_what, answer, expected) => {
    const { mod } = await load({ "plugin:deep-link|get_current": answer });
    await expect(mod.getInitialDeepLink()).resolves.toEqual(expected);
  });

  it("each link of an event reaches the handler in order, until unsubscribed", async () => {
    const { shell, mod } = await load({});
    const seen: DeepLinkTarget[] = [];
    const stop = await mod.onDeepLink((t) => seen.push(t));
    shell.emit("deep-link://new-url", ["corvane://session/a", "corvane://nope"]);
    shell.emit("deep-link://new-url", "not a list");
    expect(seen).toEqual([{ type: "session", sessionId: "a" }, unknown("corvane://nope")]);
    stop();
    shell.emit("deep-link://new-url", ["corvane://session/b"]);
    expect(seen).toHaveLength(2);
    expect(shell.listenerCount("deep-link://new-url")).toBe(0);
  });

  it("a failed subscription answers an unsubscribe that does nothing", async () => {
    const { shell, mod } = await load({});
    vi.mocked(shell.global.listen).mockRejectedValueOnce(new Error("may not listen"));
    const stop = await mod.onDeepLink(() => {});
    expect(() => stop()).not.toThrow();
    expect(logged.some((l) => l.includes("Failed to subscribe to deep link events"))).toBe(true);
  });

  it("in a browser nothing is asked", async () => {
    vi.resetModules();
    const mod = await import("./deepLinks");
    await expect(mod.getInitialDeepLink()).resolves.toBeNull();
    const stop = await mod.onDeepLink(() => {});
    stop();
  });
});

describe("acting on a link", () => {
  let standin: Standin;
  beforeAll(async () => {
    standin = await startTestStandin();
    // Toasts show once their library has loaded, as in the running app.
    await loadToasts();
  });
  afterAll(() => standin.close());
  beforeEach(() => {
    freshClient(standin);
    __resetMagicLinkAttemptsForTests();
    __resetDeepLinkHandlerForTests();
    toasts.length = 0;
    logged.length = 0;
  });

  const t = (key: string) => `t(${key})`;
  const magicKey = async () => {
    await apiRequest("/auth/generate-magic-link", {
      method: "POST",
      body: { email: DEMO_USERS.student.email },
      authenticated: false,
    });
    return standin.state.sentEmails.filter((e) => e.kind === "magic-link").at(-1)!.key!;
  };
  const act = async (target: DeepLinkTarget, signedIn: boolean) => {
    const navigate = vi.fn();
    const setAuth = vi.fn();
    await handleDeepLink(target, navigate, setAuth, signedIn, t);
    return { to: navigate.mock.calls.map((c) => c[0]), setAuth };
  };

  it.each<[string, DeepLinkTarget, boolean, unknown[], string[]]>([
    [
      "a session link while signed in",
      { type: "session", sessionId: "s-1" },
      true,
      [{ to: "/session/$sessionId", params: { sessionId: "s-1" } }],
      [],
    ],
    [
      "a session link while signed out",
      { type: "session", sessionId: "s-1" },
      false,
      [{ to: "/" }],
      ["info: t(toast.loginToOpenSession)"],
    ],
    ["an unknown link", unknown("corvane://x"), true, [], []],
  ])("%s", async (_what, target, signedIn, to, shown) => {
    const outcome = await act(target, signedIn);
    expect(outcome.to).toEqual(to);
    expect(toasts).toEqual(shown);
  });

  it("a magic link signs in, welcomes and opens the dashboard; acted on again it costs no second request", async () => {
    const token = await magicKey();
    for (const signedIn of [false, true]) {
      const { to, setAuth } = await act({ type: "magic-link", token }, signedIn);
      expect(to).toEqual([{ to: "/dashboard" }]);
      expect(setAuth).toHaveBeenCalledWith(
        expect.objectContaining({ email: DEMO_USERS.student.email }),
        expect.any(String),
      );
    }
    expect(toasts).toEqual(["success: t(toast.welcomeBack)", "success: t(toast.welcomeBack)"]);
    expect(standin.control.requests({ path: "/auth/login-with-magic-link" })).toHaveLength(1);
  });

  it("a refused magic link shows the failure and opens the login page", async () => {
    const { to, setAuth } = await act({ type: "magic-link", token: "no-such-key" }, false);
    expect(to).toEqual([{ to: "/login" }]);
    expect(setAuth).not.toHaveBeenCalled();
    expect(toasts).toEqual(["error: t(toast.magicLinkFailed)"]);
  });

  it("after a sign-out the starting magic link does not sign the user back in", async () => {
    const token = await magicKey();
    await act({ type: "magic-link", token }, false);
    await clearStoredAuth();
    const again = await act({ type: "magic-link", token }, false);
    expect(again.setAuth).not.toHaveBeenCalled();
    expect(again.to).toEqual([]);
    expect(standin.control.requests({ path: "/auth/login-with-magic-link" })).toHaveLength(1);
  });

  it("no log line carries a link token", async () => {
    const token = await magicKey();
    vi.resetModules();
    const shell = installFakeShell("main");
    const link = magicLinkDeepLink(token);
    shell.answers["plugin:deep-link|get_current"] = [link];
    try {
      const mod = await import("./deepLinks");
      await mod.getInitialDeepLink();
      await mod.onDeepLink(() => {});
      shell.emit("deep-link://new-url", [link, `corvane://auth/other?token=${token}`, `corvane://auth/magic/${token}`]);
      await act({ type: "unknown", url: `corvane://auth/other?token=${token}` }, false);
      await act({ type: "magic-link", token: "bad-" + token }, false);
    } finally {
      removeFakeShell();
    }
    expect(logged.filter((l) => l.includes("deep link"))).not.toHaveLength(0);
    for (const line of logged) expect(line).not.toContain(token);
  });
});

import { afterEach, describe, expect, it } from "vitest";
import { isRedirect } from "@tanstack/react-router";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import { guestGuard, instructorGuard, signedInGuard } from "./guards";
import { validateKestrumSearch, validateMagicLinkSearch, validateRecordSearch } from "./search";

const user = (userType?: string) =>
  ({ id: "u1", role: "student", meta: { vantrelAdmin: userType ? { user_type: userType } : null } }) as unknown as User;

function redirectTarget(run: () => unknown): string | null {
  try {
    run();
    return null;
  } catch (thrown) {
    if (!isRedirect(thrown)) throw thrown;
    expect(thrown.options.replace).toBe(true);
    return String(thrown.options.to);
  }
}

async function asyncRedirectTarget(run: () => Promise<unknown>): Promise<string | null> {
  try {
    await run();
    return null;
  } catch (thrown) {
    if (!isRedirect(thrown)) throw thrown;
    return String(thrown.options.to);
  }
}

afterEach(() => useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false, isInitialising: true }));

describe("guards", () => {
  it.each([
    ["restoring", true, false, null, null],
    ["settled, signed out", false, false, null, "/"],
    ["settled, signed in", false, true, "/dashboard", null],
  ])("%s: guest guard → %s, signed-in guard → %s", (_name, isInitialising, isAuthenticated, guest, signedIn) => {
    useAuthStore.setState({ isInitialising, isAuthenticated, user: isAuthenticated ? user() : null });
    expect(redirectTarget(guestGuard)).toBe(guest);
    expect(redirectTarget(signedInGuard)).toBe(signedIn);
  });

  it.each([
    ["a student", true, user(), "/dashboard"],
    ["an instructor", true, user(" Instructor "), null],
    ["nobody", false, null, "/"],
  ])("the instructor guard with %s", async (_name, isAuthenticated, who, target) => {
    useAuthStore.setState({ isInitialising: false, isAuthenticated, user: who });
    expect(await asyncRedirectTarget(instructorGuard)).toBe(target);
  });
});

describe("search parameters", () => {
  it.each([
    [validateRecordSearch, { recover: "r1", folderId: "f1" }, { recover: "r1", folderId: "f1" }],
    [validateRecordSearch, {}, {}],
    [validateRecordSearch, { recover: "r1", extra: "x" }, { recover: "r1" }],
    [validateRecordSearch, { recover: 12, folderId: true }, {}],
    [validateRecordSearch, { recover: "12", folderId: "true" }, { recover: "12", folderId: "true" }],
    [validateRecordSearch, { recover: ["a"], folderId: { a: 1 } }, {}],
    [validateMagicLinkSearch, { email: "a@b.co" }, { email: "a@b.co" }],
    [validateKestrumSearch, { sharedfolder: "s", resume: "d", recover: "x" }, { sharedfolder: "s", resume: "d" }],
  ])("%#: keeps only listed text values", (validate, search, expected) => {
    expect(validate(search as Record<string, unknown>)).toEqual(expected);
  });
});

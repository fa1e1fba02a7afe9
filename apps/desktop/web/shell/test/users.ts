// A user record as the service sends it, for tests that store or show one.
import type { User } from "@shell/auth/types";

export function testUser(overrides: Partial<User> = {}): User {
  return {
    id: "u1",
    email: "a@b.c",
    name: { firstName: "Ada", lastName: "Byron", fullName: "Ada Byron" },
    role: "student",
    meta: {},
    deleted: false,
    location: "GB",
    ...overrides,
  };
}

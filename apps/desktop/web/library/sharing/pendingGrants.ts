// The desired access list of a folder and what saving it would change. Every
// comparison goes through maps keyed by user id, so a long list stays cheap per edit.
import type { Student } from "../../data/library/people";

/** One entry of a desired access list; the list holds no user twice. */
export interface AccessEntry {
  userId: string;
}

/** A person as the side panel lists them. */
export type PersonRecord = Pick<Student, "userId" | "firstName" | "lastName" | "email">;

export type KnownUsers = ReadonlyMap<string, PersonRecord>;

/** Appends the users not yet in the list, in order; the same list when none is new. */
export function appendPending(pending: readonly AccessEntry[], userIds: readonly string[]): AccessEntry[] {
  const seen = new Set(pending.map((e) => e.userId));
  const added: AccessEntry[] = [];
  for (const userId of userIds) {
    if (seen.has(userId)) continue;
    seen.add(userId);
    added.push({ userId });
  }
  return added.length === 0 ? (pending as AccessEntry[]) : [...pending, ...added];
}

export function withoutUser(pending: readonly AccessEntry[], userId: string): AccessEntry[] {
  return pending.filter((e) => e.userId !== userId);
}

/** Stores records that are new; the same map when nothing is new, so nothing redraws. */
export function addUnknownUsers(known: KnownUsers, users: readonly PersonRecord[]): KnownUsers {
  let next: Map<string, PersonRecord> | null = null;
  for (const user of users) {
    if ((next ?? known).has(user.userId)) continue;
    next ??= new Map(known);
    next.set(user.userId, user);
  }
  return next ?? known;
}

/** Stores every record, replacing older ones. */
export function storeUsers(known: KnownUsers, users: readonly PersonRecord[]): KnownUsers {
  if (users.length === 0) return known;
  const next = new Map(known);
  for (const user of users) next.set(user.userId, user);
  return next;
}

export interface AccessDifference {
  additions: AccessEntry[];
  removals: PersonRecord[];
}

/** Additions: pending users without an existing grant; removals: existing grants not pending. */
export function accessDifference(existing: readonly PersonRecord[], pending: readonly AccessEntry[]): AccessDifference {
  const existingIds = new Set(existing.map((g) => g.userId));
  const pendingIds = new Set(pending.map((e) => e.userId));
  return {
    additions: pending.filter((e) => !existingIds.has(e.userId)),
    removals: existing.filter((g) => !pendingIds.has(g.userId)),
  };
}

/** The pending entries as records, in order; entries without a record are left out. */
export function panelUsers(pending: readonly AccessEntry[], known: KnownUsers): PersonRecord[] {
  const users: PersonRecord[] = [];
  for (const entry of pending) {
    const user = known.get(entry.userId);
    if (user) users.push(user);
  }
  return users;
}

export const fullName = (user: Pick<PersonRecord, "firstName" | "lastName">) => `${user.firstName} ${user.lastName}`;

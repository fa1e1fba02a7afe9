// People search, invitations and folder access. Holds no state: paging state
// belongs to the picker and the sharing dialogs.
import { z } from "zod";
import { createLogger } from "@shell/lib/logger";
import { apiFetch, apiRequest } from "@shell/api/client";
import { seg } from "@shell/api/wire";
import { checked } from "./checked";

const log = createLogger("People");

const envelope = <T extends z.ZodType>(data: T) => z.object({ status: z.literal("success"), data });

export const studentSchema = z.object({
  userId: z.string(),
  firstName: z.string(),
  lastName: z.string(),
  email: z.string(),
});
export type Student = z.infer<typeof studentSchema>;

export const studentPageSchema = z.object({
  students: z.array(studentSchema),
  nextCursor: z.string().nullable(),
});
export type StudentPage = z.infer<typeof studentPageSchema>;

export const GRANT_RESULTS = [
  "granted",
  "regranted",
  "already_shared",
  "not_found",
  "org_mismatch",
  "not_eligible",
  "error",
] as const;
export type GrantResult = (typeof GRANT_RESULTS)[number] | "unknown";

// Results the service may add later read as "unknown" instead of failing.
const grantResultSchema = z
  .unknown()
  .optional()
  .transform((v): GrantResult =>
    typeof v === "string" && (GRANT_RESULTS as readonly string[]).includes(v) ? (v as GrantResult) : "unknown",
  );

export const grantResultsSchema = z.object({
  results: z.array(z.object({ userId: z.string(), result: grantResultSchema })),
});
export type GrantResults = z.infer<typeof grantResultsSchema>;

export const isGrantSuccess = (result: GrantResult): boolean =>
  result === "granted" || result === "regranted" || result === "already_shared";

export type AccessRole = "viewer" | "author";

export const folderAccessGrantSchema = z.object({
  userId: z.string(),
  firstName: z.string(),
  lastName: z.string(),
  email: z.string(),
  createdAt: z.string(),
  role: z.enum(["viewer", "author"]),
});
export type FolderAccessGrant = z.infer<typeof folderAccessGrantSchema>;

// A page that differs from a people page: its cursor and total may be left out.
export const folderAccessPageSchema = z.object({
  grants: z.array(folderAccessGrantSchema),
  nextCursor: z
    .string()
    .nullish()
    .transform((v) => v ?? null),
  totalCount: z
    .number()
    .optional()
    .transform((v) => v ?? 0),
});
export type FolderAccessPage = z.infer<typeof folderAccessPageSchema>;

export interface StudentInviteRequest {
  students: { email: string; firstName: string; lastName: string }[];
}

/** Maps a status outside `known` to "unknown"; a value without `status` stays and fails. */
const withKnownStatus = (known: readonly string[]) => (v: unknown) => {
  if (typeof v !== "object" || v === null || !("status" in v)) return v;
  const status = (v as { status: unknown }).status;
  return typeof status === "string" && known.includes(status) ? v : { ...v, status: "unknown" };
};

export const inviteResultSchema = z.preprocess(
  withKnownStatus(["invited", "already_in_org", "error"]),
  z.discriminatedUnion("status", [
    z.object({ email: z.string(), status: z.literal("invited"), student: studentSchema }),
    z.object({ email: z.string(), status: z.literal("already_in_org") }),
    z.object({ email: z.string(), status: z.literal("error"), message: z.string().optional() }),
    z.object({ email: z.string(), status: z.literal("unknown") }),
  ]),
);
export type InviteResult = z.infer<typeof inviteResultSchema>;

export const welcomeEmailsSchema = z.preprocess(
  withKnownStatus(["sent", "failed", "partial"]),
  z.discriminatedUnion("status", [
    z.object({ status: z.literal("sent") }),
    z.object({ status: z.literal("failed") }),
    z.object({ status: z.literal("partial"), skipped: z.number().int().min(0) }),
    z.object({ status: z.literal("unknown") }),
  ]),
);
export type WelcomeEmailsResult = z.infer<typeof welcomeEmailsSchema>;

export const inviteStudentsResultSchema = z.object({
  results: z.array(inviteResultSchema),
  // Absent means the mails went out; null is not accepted.
  welcomeEmails: welcomeEmailsSchema.optional().transform((v): WelcomeEmailsResult => v ?? { status: "sent" }),
});
export type InviteStudentsResult = z.infer<typeof inviteStudentsResultSchema>;

const UUID = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;

export interface PeopleSearchOptions {
  query?: string;
  cursor?: string;
  userIds?: readonly string[];
  signal?: AbortSignal;
}

/**
 * A folder's whole access list would make an address of ~90 kB at 2,500 grants,
 * which servers refuse; the first ones are enough to resolve the names shown.
 */
export const MAX_SEARCH_USER_IDS = 100;

/** The search path: `q` unchanged, then `cursor`, then the UUIDs among `userIds`. */
export function peopleSearchPath(path: string, options: PeopleSearchOptions = {}): string {
  const params = new URLSearchParams();
  if (typeof options.query === "string" && options.query !== "") params.append("q", options.query);
  if (typeof options.cursor === "string" && options.cursor !== "") params.append("cursor", options.cursor);
  const ids = (options.userIds ?? [])
    .filter((id) => typeof id === "string" && UUID.test(id))
    .slice(0, MAX_SEARCH_USER_IDS);
  if (ids.length > 0) params.append("userIds", ids.join(","));
  const query = params.toString();
  return query ? `${path}?${query}` : path;
}

async function searchPeople(path: string, what: string, options: PeopleSearchOptions = {}): Promise<StudentPage> {
  const answer = await apiRequest(peopleSearchPath(path, options), { signal: options.signal });
  return checked(log, what, envelope(studentPageSchema), answer).data;
}

export const searchStudents = (options?: PeopleSearchOptions) =>
  searchPeople("/self/students", "student search", options);
export const searchCollaborators = (options?: PeopleSearchOptions) =>
  searchPeople("/self/collaborators", "collaborator search", options);

/** Sent as given; callers keep to 1 to 15 complete entries. */
export async function inviteStudents(request: StudentInviteRequest): Promise<InviteStudentsResult> {
  const answer = await apiRequest("/self/students/invite", { method: "POST", body: request });
  return checked(log, "invitation", envelope(inviteStudentsResultSchema), answer).data;
}

export async function grantFolderAccess(
  folderId: string,
  grants: { userId: string }[],
  role: AccessRole = "viewer",
): Promise<GrantResults> {
  const answer = await apiRequest(`/self/folders/${seg(folderId)}/access`, { method: "POST", body: { grants, role } });
  return checked(log, "access grant", envelope(grantResultsSchema), answer).data;
}

/** A 404 raises like any failure; the sharing dialogs read it as access already gone. */
export async function revokeFolderAccess(folderId: string, userId: string): Promise<void> {
  await apiFetch(`/self/folders/${seg(folderId)}/access/${seg(userId)}`, { method: "DELETE" });
}

export function folderAccessPath(folderId: string, role: AccessRole = "viewer", cursor?: string): string {
  const params = new URLSearchParams();
  if (role === "author") params.append("role", "author");
  if (typeof cursor === "string" && cursor !== "") params.append("cursor", cursor);
  const query = params.toString();
  const path = `/self/folders/${seg(folderId)}/access`;
  return query ? `${path}?${query}` : path;
}

export async function listFolderAccess(
  folderId: string,
  role: AccessRole = "viewer",
  cursor?: string,
): Promise<FolderAccessPage> {
  const answer = await apiRequest(folderAccessPath(folderId, role, cursor));
  return checked(log, "access list", envelope(folderAccessPageSchema), answer).data;
}

export const listFolderViewers = (folderId: string, cursor?: string) => listFolderAccess(folderId, "viewer", cursor);
export const listFolderAuthors = (folderId: string, cursor?: string) => listFolderAccess(folderId, "author", cursor);

// Role gates on the signed-in user record.

export const NOTE_TAKER_ROLES = ["worker", "serviceprovider", "notetaker"] as const;

interface RoleBearer {
  role?: unknown;
  meta?: unknown;
}

export function normaliseRole(role: unknown): string {
  return (typeof role === "string" ? role : "").toLowerCase().replace(/[^a-z0-9]/g, "");
}

export function isNoteTakerRole(role: unknown): boolean {
  return (NOTE_TAKER_ROLES as readonly string[]).includes(normaliseRole(role));
}

export function isNoteTaker(user: RoleBearer | null | undefined): boolean {
  return !!user && isNoteTakerRole(user.role);
}

export function isInstructor(user: RoleBearer | null | undefined): boolean {
  if (!user || typeof user.meta !== "object" || user.meta === null) return false;
  const admin = (user.meta as Record<string, unknown>).vantrelAdmin;
  if (typeof admin !== "object" || admin === null) return false;
  const type = (admin as Record<string, unknown>).user_type;
  return typeof type === "string" && type.toLowerCase().trim() === "instructor";
}

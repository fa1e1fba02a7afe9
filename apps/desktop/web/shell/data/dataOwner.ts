// A salted hash of the last signed-in user's id on this machine.
export const DATA_OWNER_KEY = "cv-data-owner";
export const DATA_OWNER_SALT_KEY = "cv-data-owner-salt";

export type OwnerCheck = "none" | "match" | "mismatch";

async function ownerHash(salt: string, userId: string): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return `plain:${userId}`;
  const digest = await subtle.digest("SHA-256", new TextEncoder().encode(`${salt}:${userId}`));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

function randomSalt(): string {
  if (globalThis.crypto?.randomUUID) return globalThis.crypto.randomUUID();
  const bytes = globalThis.crypto.getRandomValues(new Uint8Array(16));
  return [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
}

/** Compares the stored owner with this user; `hash` is null when no salt could be kept. */
export async function checkDataOwner(userId: string): Promise<{ result: OwnerCheck; hash: string | null }> {
  let record: string | null;
  try {
    record = localStorage.getItem(DATA_OWNER_KEY);
  } catch {
    record = null;
  }
  let salt: string | null;
  try {
    salt = localStorage.getItem(DATA_OWNER_SALT_KEY);
    if (!salt) {
      salt = randomSalt();
      localStorage.setItem(DATA_OWNER_SALT_KEY, salt);
    }
  } catch {
    return { result: "none", hash: null };
  }
  const hash = await ownerHash(salt, userId);
  if (record === null) return { result: "none", hash };
  return { result: record === hash ? "match" : "mismatch", hash };
}

export function recordDataOwner(hash: string | null): void {
  if (!hash) return;
  try {
    localStorage.setItem(DATA_OWNER_KEY, hash);
  } catch {
    // Next sign-in checks again.
  }
}

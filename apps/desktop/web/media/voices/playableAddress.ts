// Media elements here cannot play from the application's own scheme, and a
// sample must never point the player at a local file or script address.
export function isPlayableAddress(address: unknown): address is string {
  if (typeof address !== "string") return false;
  try {
    const { protocol } = new URL(address);
    return protocol === "http:" || protocol === "https:";
  } catch {
    return false;
  }
}

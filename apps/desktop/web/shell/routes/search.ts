// Each route keeps only its listed search parameters, and only text values.

export function pickTextParams<K extends string>(keys: readonly K[]) {
  return (search: Record<string, unknown>): Partial<Record<K, string>> => {
    const out: Partial<Record<K, string>> = {};
    for (const key of keys) {
      const value = Object.hasOwn(search, key) ? search[key] : undefined;
      if (typeof value === "string") out[key] = value;
    }
    return out;
  };
}

export const validateMagicLinkSearch = pickTextParams(["email"] as const);
export const validateRecordSearch = pickTextParams(["recover", "folderId"] as const);
export const validateKestrumSearch = pickTextParams(["sharedfolder", "resume"] as const);

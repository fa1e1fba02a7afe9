// The small form of the schema library: these schemas are part of the first page.
import * as z from "zod/mini";

/** The four token fields that are stored; `tokenType` is never kept. */
export interface StoredTokens {
  accessToken: string;
  accessTokenExpiresAt: string;
  refreshToken: string;
  refreshTokenExpiresAt: string;
}

export interface AuthTokens extends StoredTokens {
  tokenType?: "bearer" | string;
}

export interface UserName {
  firstName: string | null;
  lastName: string | null;
  fullName: string;
}

export interface Organization {
  id: string;
  email: string;
  name: string;
  created_date: string;
  address: string | null;
  state: string | null;
  city: string | null;
  postcode: string | null;
  country: string;
  active: number;
  department: string | null;
  limit_users: number;
  team_id: string | null;
  timezone: string;
}

export interface OrgMembership {
  userId: string;
  user_type: string;
  organization: Organization;
  credits: unknown[];
  services: {
    summary_notes?: {
      enabled: number;
      turnaround_time: number;
      enabled_specific: number;
      permission_anytime: number;
      periods: unknown[];
    };
  };
}

export interface UserMeta {
  tesmora?: { createdAt: string; updatedAt: string; isDeleted: boolean };
  vantrelAccount?: { createdAt: string; updatedAt: string; deletedAt: string | null };
  cv?: { createdAt: string; updatedAt: string };
  vantrelAdmin?: OrgMembership | null;
}

/** The signed-in user's record; kept whole as the service sends it. */
export interface User {
  id: string;
  email: string;
  name: UserName;
  role: string;
  meta: UserMeta;
  deleted: boolean;
  location: string;
  [extra: string]: unknown;
}

export const storedTokensSchema = z.object({
  accessToken: z.string(),
  accessTokenExpiresAt: z.string(),
  refreshToken: z.string(),
  refreshTokenExpiresAt: z.string(),
});

// What the signed-in frame reads without a guard; everything else is kept as sent.
export const userRecordSchema = z.looseObject({
  id: z.string().check(z.minLength(1)),
  email: z.string(),
  name: z.looseObject({
    firstName: z.nullish(z.string()),
    lastName: z.nullish(z.string()),
    fullName: z.string(),
  }),
});

// Types for TypeScript tests that start the stand-in in-process.
import type { Server } from "node:http";

export interface StandinRule {
  method?: string;
  path?: string | RegExp | { regex: string };
  query?: Record<string, string | number | boolean>;
  times?: number | null;
  delayMs?: number;
  status?: number;
  body?: unknown;
  /** Sent as plain text instead of JSON. */
  rawBody?: string;
  drop?: boolean;
  hold?: string;
  /** A streamed text answer: chunks as text or raw bytes, each after its delay; cut after chunk n. */
  script?: {
    chunks: ({ text: string; delayMs?: number } | { bytes: number[]; delayMs?: number })[];
    cutAfter?: number;
  };
}

export interface LoggedRequest {
  seq: number;
  method: string;
  path: string;
  search: string;
  query: Record<string, string>;
  auth: "none" | "bearer" | "other";
  token: string | null;
  body: unknown;
  status: number | "dropped" | null;
  startedAt: number;
  endedAt?: number;
  rule?: number;
  /** How a streamed body ended. */
  streamEnd?: "complete" | "cut" | "aborted";
}

export interface StandinControl {
  addRule(rule: StandinRule): number;
  removeRule(id: number): void;
  clearRules(): void;
  release(gate: string): number;
  heldCount(gate: string): number;
  requests(filter?: { method?: string; path?: string }): LoggedRequest[];
  clearRequests(): void;
  reset(): void;
}

export interface AuthPair {
  accessToken: string;
  accessTokenExpiresAt: string;
  refreshToken: string;
  refreshTokenExpiresAt: string;
}

export interface StandinUser {
  id: string;
  email: string;
  firstName: string;
  lastName: string;
  role: string;
  [key: string]: unknown;
}

export interface StandinState {
  users: Map<string, StandinUser>;
  sessions: Map<string, Record<string, any>>;
  folders: Map<string, Record<string, any>>;
  bookmarks: Map<string, Record<string, any>[]>;
  voices: Map<string, { voice: Record<string, any>; track: Record<string, any> | null }[]>;
  sentEmails: { kind: string; email: string; key?: string; at: number }[];
  demo: { password: string; student: StandinUser; instructor: StandinUser; notetaker: StandinUser };
  [key: string]: unknown;
}

export interface SpeechSettings {
  sessionStartedDelayMs: number;
  tokenTtlMs: number;
  speechRms: number;
  partialIntervalMs: number;
}

export interface StandinSpeech {
  settings: SpeechSettings;
  /** A single-use live-captioning token, as GET /self/tokens/live-captioning gives. */
  issueToken(userId: string): string;
  reset(): void;
}

export interface Standin {
  server: Server;
  control: StandinControl;
  speech: StandinSpeech;
  config: { accessTtlMs: number; refreshTtlMs: number };
  readonly state: StandinState;
  /** Where the service API is served: "/api" unless configured; "" is the root. */
  basePath: string;
  /** The origin only; the API is at `url + basePath`. */
  url: string;
  port: number;
  listen(port?: number, host?: string): Promise<Standin>;
  close(): Promise<void>;
  tokensFor(userId: string, ttl?: { accessTtlMs?: number; refreshTtlMs?: number }): AuthPair;
  resetState(): void;
  userRecord?: never;
}

export interface StandinOptions {
  port?: number;
  host?: string;
  demoPassword?: string;
  /** Serve the service API only under this path (default "/api"). */
  basePath?: string;
  now?: () => number;
  onError?: (err: unknown) => void;
}

export function createStandin(options?: StandinOptions): Standin;
export function startStandin(options?: StandinOptions): Promise<Standin>;
export const DEFAULT_TTLS: { accessTtlMs: number; refreshTtlMs: number };
export const DEFAULT_BASE_PATH: string;
export const DEMO_USERS: Record<
  "student" | "instructor" | "notetaker",
  { email: string; firstName: string; lastName: string; role: string }
>;
export const DEMO_PASSWORD_DEFAULT: string;
export function seedId(kind: "user" | "session" | "folder" | "upload" | "bookmark" | "task", n: number): string;

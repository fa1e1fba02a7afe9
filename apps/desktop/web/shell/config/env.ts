// Build-time environment: the addresses the client talks to.
import { createLogger } from "@shell/lib/logger";
import { buildEnv, readEnv, type EnvRecord } from "@shell/config/buildEnv";

export { readEnv, type EnvRecord } from "@shell/config/buildEnv";

export const ENV = {
  apiBaseUrl: "VITE_API_BASE_URL",
  collabServerUrl: "VITE_COLLAB_SERVER_URL",
  webBaseUrl: "VITE_WEB_BASE_URL",
} as const;

export const REQUIRED_ENV_VARS: readonly string[] = [ENV.apiBaseUrl];

export function requireEnv(name: string, env: EnvRecord = buildEnv): string {
  const value = readEnv(name, env);
  if (value === undefined || value === "") {
    throw new Error(`Missing required environment variable: ${name}`);
  }
  return value;
}

export interface AppConfig {
  readonly apiBaseUrl: string;
  readonly collabServerUrl: string | null;
  readonly webBaseUrl: string | null;
}

export function buildAppConfig(env: EnvRecord = buildEnv): AppConfig {
  return Object.freeze({
    apiBaseUrl: requireEnv(ENV.apiBaseUrl, env),
    collabServerUrl: readEnv(ENV.collabServerUrl, env) ?? null,
    webBaseUrl: readEnv(ENV.webBaseUrl, env) ?? null,
  });
}

export const appConfig: AppConfig = buildAppConfig();

const log = createLogger("Config");

export function missingEnvVars(env: EnvRecord = buildEnv): string[] {
  return REQUIRED_ENV_VARS.filter((name) => {
    const value = readEnv(name, env);
    return value === undefined || value === "";
  });
}

export function validateEnvironment(env: EnvRecord = buildEnv): void {
  const missing = missingEnvVars(env);
  if (missing.length === 0) return;
  log.error(
    "Missing required environment variables:\n" +
      missing.map((name) => `  - ${name}`).join("\n") +
      "\n\nCopy .env.example to .env.development and fill in the values.",
  );
}

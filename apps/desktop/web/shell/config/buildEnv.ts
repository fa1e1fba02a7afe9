// The build-time variables baked into the bundle, read without side effects.

export type EnvRecord = Readonly<Record<string, unknown>>;

export const buildEnv: EnvRecord = import.meta.env as unknown as EnvRecord;

/** The value as stored; undefined when the build has no such variable. */
export function readEnv(name: string, env: EnvRecord = buildEnv): string | undefined {
  const value = env[name];
  return typeof value === "string" ? value : undefined;
}

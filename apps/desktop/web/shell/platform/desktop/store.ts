// The desktop shell's key-value store files; loaded only inside the shell.
import { z } from "zod";
import { invoke } from "@shell/platform/invoke";

export interface StoreOptions {
  /** Each change is saved by the shell without an explicit save. */
  readonly autoSave: boolean;
  readonly defaults: Record<string, unknown>;
}

/** A key-value store file opened through the shell. */
export interface KeyValueStore {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  /** Answers whether the key was there. */
  delete(key: string): Promise<boolean>;
  save(): Promise<void>;
}

const resourceId = z.number().int().nonnegative();
const getAnswer = z.tuple([z.unknown(), z.boolean()]);
const deleteAnswer = z.boolean();

class ShellStore implements KeyValueStore {
  constructor(private readonly rid: number) {}

  async get<T = unknown>(key: string): Promise<T | undefined> {
    const [value, exists] = getAnswer.parse(await invoke("plugin:store|get", { rid: this.rid, key }));
    return exists ? (value as T) : undefined;
  }

  async set(key: string, value: unknown): Promise<void> {
    await invoke("plugin:store|set", { rid: this.rid, key, value });
  }

  async delete(key: string): Promise<boolean> {
    return deleteAnswer.parse(await invoke("plugin:store|delete", { rid: this.rid, key }));
  }

  async save(): Promise<void> {
    await invoke("plugin:store|save", { rid: this.rid });
  }
}

export async function load(path: string, options: StoreOptions): Promise<KeyValueStore> {
  const rid = resourceId.parse(
    await invoke("plugin:store|load", { path, autoSave: options.autoSave, defaults: options.defaults }),
  );
  return new ShellStore(rid);
}

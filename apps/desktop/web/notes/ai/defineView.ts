// What the definition views read of a `DefineResult`: texts only, so a number or an object
// from the service never reaches rendering or the notes.
import type { DefineResult } from "./aiTextApi";

export interface DefineView {
  input: string | null;
  phonetics: string | null;
  type: string | null;
  /** The non-empty senses "1" to "3", in that order. */
  senses: string[];
}

const textMember = (record: object, key: string): string | null => {
  const value = Object.getOwnPropertyDescriptor(record, key)?.value as unknown;
  return typeof value === "string" ? value : null;
};

/** Null when the answer is not an object (the define failure path). */
export function defineView(result: DefineResult | unknown): DefineView | null {
  if (typeof result !== "object" || result === null || Array.isArray(result)) return null;
  const definitions = Object.getOwnPropertyDescriptor(result, "definitions")?.value as unknown;
  const senses: string[] = [];
  if (typeof definitions === "object" && definitions !== null && !Array.isArray(definitions)) {
    for (const key of ["1", "2", "3"]) {
      const sense = textMember(definitions, key);
      if (sense) senses.push(sense);
    }
  }
  return {
    input: textMember(result, "input"),
    phonetics: textMember(result, "phonetics"),
    type: textMember(result, "type"),
    senses,
  };
}

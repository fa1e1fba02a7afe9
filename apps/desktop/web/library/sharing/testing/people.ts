// People records for the sharing tests.
import type { Student } from "../../../data/library/people";

export const person = (n: number, extra: Partial<Student> = {}): Student => ({
  userId: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`,
  firstName: `First${n}`,
  lastName: `Last${n}`,
  email: `person${n}@school.example`,
  ...extra,
});

export const people = (from: number, count: number) => Array.from({ length: count }, (_, i) => person(from + i));

/** A promise with its settle functions, to answer a request when the test says. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

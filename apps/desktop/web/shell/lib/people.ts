// Helpers for e-mail addresses and person names.

export function normaliseEmail(email: string): string {
  return email.replace(/\s+/g, "").toLowerCase();
}

const WHITE_SPACE = /\s/;

/**
 * One pass over the text: no white space, exactly one "@" with something before it,
 * and a "." in the domain with a character on each side. A pattern for the same
 * language backtracks quadratically on long cells, which are checked per keystroke.
 */
export function isValidEmail(email: string): boolean {
  if (WHITE_SPACE.test(email)) return false;
  const at = email.indexOf("@");
  if (at <= 0 || email.indexOf("@", at + 1) !== -1) return false;
  const domain = email.slice(at + 1);
  const dot = domain.indexOf(".", 1);
  return dot > 0 && dot < domain.length - 1;
}

export function getInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  const first = words[0];
  if (!first) return "?";
  const last = words[words.length - 1]!;
  const initial = (word: string) => (Array.from(word)[0] ?? "").toUpperCase();
  return words.length === 1 ? initial(first) : initial(first) + initial(last);
}

export interface PersonQuery {
  firstName: string;
  lastName: string;
  email: string;
}

/** Reads free text as an e-mail address, or as a first and a last name. */
export function parsePersonQuery(text: string): PersonQuery {
  const result: PersonQuery = { firstName: "", lastName: "", email: "" };
  const trimmed = text.trim();
  if (trimmed === "") return result;
  if (trimmed.includes("@")) {
    result.email = trimmed;
    return result;
  }
  const words = trimmed.split(/\s+/);
  if (words.length === 1) result.firstName = words[0]!;
  else if (words.length === 2) {
    result.firstName = words[0]!;
    result.lastName = words[1]!;
  }
  return result;
}

// Cost of the sign-in forms' e-mail rule on long hostile inputs.
import { bench, describe } from "vitest";
import { isWellFormedEmail } from "@shell/pages/auth/validation";

const inputs: Record<string, string> = {
  "50,000 letters": "a".repeat(50_000),
  "50,000 letters then @": `${"a".repeat(50_000)}@`,
  "hyphen-heavy domain": `a@${"a-".repeat(25_000)}`,
  "many labels, bad ending": `a@${"ab.".repeat(16_000)}1`,
  "dotted local part": `${"a.".repeat(25_000)}@x`,
};

describe("e-mail rule, 50,000 characters", () => {
  for (const [name, text] of Object.entries(inputs)) bench(name, () => void isWellFormedEmail(text));
});

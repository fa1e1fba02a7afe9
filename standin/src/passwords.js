import { randomBytes, scryptSync, timingSafeEqual } from "node:crypto";

// Low cost on purpose: this only guards demo accounts on the loopback, and
// tests sign in many times.
const PARAMS = { N: 1024, r: 8, p: 1 };

export function hashPassword(password) {
  const salt = randomBytes(16);
  return { salt, hash: scryptSync(password, salt, 32, PARAMS) };
}

export function checkPassword(stored, password) {
  if (typeof password !== "string" || !stored) return false;
  const got = scryptSync(password, stored.salt, 32, PARAMS);
  return timingSafeEqual(got, stored.hash);
}

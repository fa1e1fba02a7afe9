import { randomBytes } from "node:crypto";
import { badRequest, conflict, fields, forbidden, ok, created, unauthorized } from "../http.js";
import { checkPassword, hashPassword } from "../passwords.js";

const MAGIC_LINK_TTL_MS = 15 * 60_000;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const LOCATIONS = new Set(["CA", "GB", "US", "OTHER"]);

const findByEmail = (state, email) => {
  const wanted = String(email).trim().toLowerCase();
  for (const u of state.users.values()) if (u.email.toLowerCase() === wanted) return u;
  return null;
};

export function registerAuthRoutes(router) {
  const signIn = (ctx, user) => ({ ...ctx.auth.issuePair(user.id), tokenType: "bearer", self: ctx.userRecord(user) });

  router.post("/auth/login", (ctx) => {
    const f = fields(ctx.body);
    const email = f.string("email", { max: 320 });
    const password = f.string("password", { max: 1000 });
    const user = findByEmail(ctx.state, email);
    if (!user || !checkPassword(user.password, password))
      throw unauthorized("Invalid email or password", "INVALID_CREDENTIALS");
    return ok(signIn(ctx, user));
  });

  router.post("/auth/refresh", (ctx) => {
    const f = fields(ctx.body);
    const payload = ctx.auth.checkRefresh(f.string("refreshToken", { max: 4000 }));
    if (!ctx.state.users.has(payload.sub)) throw unauthorized("Unknown user", "INVALID_REFRESH_TOKEN");
    // Rotation: the used refresh token stops working once its successor exists.
    return ok(ctx.auth.issuePair(payload.sub, payload.sid));
  });

  router.post("/users", (ctx) => {
    const f = fields(ctx.body);
    const firstName = f.string("firstName", { min: 1, max: 100 });
    const lastName = f.string("lastName", { min: 1, max: 100 });
    f.string("name", { optional: true, max: 201 });
    const email = f.string("email", { max: 320 }).trim();
    const password = f.string("password", { max: 1000 });
    const location = f.string("location", { max: 10 });
    if (!EMAIL.test(email)) throw badRequest("email must be an e-mail address", "VALIDATION");
    if (password.length < 8) throw badRequest("password must be at least 8 characters", "WEAK_PASSWORD");
    if (!LOCATIONS.has(location)) throw badRequest("location must be one of CA, GB, US, OTHER", "VALIDATION");
    if (findByEmail(ctx.state, email)) throw conflict("An account with this email already exists", "EMAIL_TAKEN");
    const t = new Date(ctx.now()).toISOString();
    const user = {
      id: ctx.state.newId(),
      email,
      firstName: firstName.trim(),
      lastName: lastName.trim(),
      role: "student",
      location,
      createdAt: t,
      updatedAt: t,
      password: hashPassword(password),
    };
    ctx.state.users.set(user.id, user);
    return created({ ...ctx.userRecord(user), auth: { ...ctx.auth.issuePair(user.id), tokenType: "bearer" } });
  });

  router.put("/users/:userId/revoke-auth-tokens", (ctx) => {
    const { user, sid } = ctx.authContext();
    if (user.id !== ctx.params.userId) throw forbidden("You may only revoke your own tokens");
    const f = fields(ctx.body ?? {});
    const refreshToken = f.string("refreshToken", { optional: true, max: 4000 });
    ctx.auth.revoke(sid);
    if (refreshToken) {
      const v = ctx.tokens.verify(refreshToken);
      if (v.payload?.sub === user.id) ctx.auth.revoke(v.payload.sid);
    }
    return ok({ revoked: true });
  });

  router.post("/auth/generate-magic-link", (ctx) => {
    const email = fields(ctx.body).string("email", { max: 320 });
    const user = findByEmail(ctx.state, email);
    // Same answer whether or not the account exists.
    if (user) {
      const key = randomBytes(24).toString("base64url");
      ctx.state.magicLinks.set(key, { userId: user.id, expiresAt: ctx.now() + MAGIC_LINK_TTL_MS, used: false });
      ctx.state.sentEmails.push({ kind: "magic-link", email: user.email, key, at: ctx.now() });
    }
    return ok({ sent: true });
  });

  router.post("/auth/login-with-magic-link", (ctx) => {
    const key = fields(ctx.body).string("magic_link_key", { max: 500 });
    const link = ctx.state.magicLinks.get(key);
    if (!link || link.used || link.expiresAt <= ctx.now())
      throw unauthorized("This link is invalid or has expired", "INVALID_MAGIC_LINK");
    const user = ctx.state.users.get(link.userId);
    if (!user) throw unauthorized("This link is invalid or has expired", "INVALID_MAGIC_LINK");
    link.used = true;
    return ok(signIn(ctx, user));
  });

  router.post("/auth/send-forgot-password-email", (ctx) => {
    const email = fields(ctx.body).string("email", { max: 320 });
    const user = findByEmail(ctx.state, email);
    if (user) ctx.state.sentEmails.push({ kind: "password-reset", email: user.email, at: ctx.now() });
    return ok({ sent: true });
  });

  router.put("/self/password", (ctx) => {
    const user = ctx.user();
    const f = fields(ctx.body);
    const current = f.string("currentPassword", { max: 1000 });
    const next = f.string("newPassword", { max: 1000 });
    if (!checkPassword(user.password, current)) throw badRequest("Current password is incorrect", "INVALID_PASSWORD");
    if (next.length < 8) throw badRequest("newPassword must be at least 8 characters", "WEAK_PASSWORD");
    user.password = hashPassword(next);
    user.updatedAt = new Date(ctx.now()).toISOString();
    return ok({ updated: true });
  });

  router.get("/self", (ctx) => ok(ctx.userRecord(ctx.user())));

  router.put("/self", (ctx) => {
    const user = ctx.user();
    const f = fields(ctx.body);
    const location = f.string("location", { max: 10 });
    if (!LOCATIONS.has(location)) throw badRequest("location must be one of CA, GB, US, OTHER", "VALIDATION");
    user.location = location;
    user.updatedAt = new Date(ctx.now()).toISOString();
    return ok(ctx.userRecord(user));
  });
}

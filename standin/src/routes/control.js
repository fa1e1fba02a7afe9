// The test control surface under /__standin/. The stand-in listens on the
// loopback only, and these routes are never in the request log.
import { badRequest, fields, notFound, ok } from "../http.js";
import { seedWorld } from "../seed.js";

export function registerControlRoutes(router, base) {
  const { control, config } = base;

  router.get("/__standin/requests", (ctx) =>
    ok(control.requests({ method: ctx.query.get("method") ?? undefined, path: ctx.query.get("path") ?? undefined })),
  );
  router.delete("/__standin/requests", () => {
    control.clearRequests();
    return ok({ cleared: true });
  });

  router.post("/__standin/rules", (ctx) => {
    const rule = fields(ctx.body).raw;
    if (rule.times === "always") rule.times = null;
    return ok({ id: control.addRule(rule) });
  });
  router.delete("/__standin/rules", () => {
    control.clearRules();
    return ok({ cleared: true });
  });
  router.post("/__standin/release/:gate", (ctx) => ok({ released: control.release(ctx.params.gate) }));

  router.post("/__standin/seed", (ctx) => {
    const f = fields(ctx.body ?? {});
    const count = (name) => f.number(name, { optional: true, integer: true, minValue: 0 }) ?? 0;
    const plan = {
      folders: count("folders"),
      sessions: count("sessions"),
      students: count("students"),
      grants: count("grants"),
    };
    if (plan.folders > 5000 || plan.sessions > 50_000 || plan.students > 50_000)
      throw badRequest("seed sizes are too large");
    return ok(seedWorld(ctx.state, plan));
  });

  router.post("/__standin/reset", () => {
    control.reset();
    base.resetState();
    for (const name of ["peoplePageSize", "accessPageSize", "welcomeEmails", "welcomeEmailsSkipped"])
      delete config[name];
    return ok({ reset: true });
  });

  router.put("/__standin/config", (ctx) => {
    const f = fields(ctx.body);
    const access = f.number("accessTtlMs", { optional: true, integer: true });
    const refresh = f.number("refreshTtlMs", { optional: true, integer: true });
    if (access !== undefined) config.accessTtlMs = access;
    if (refresh !== undefined) config.refreshTtlMs = refresh;
    for (const name of ["peoplePageSize", "accessPageSize"]) {
      const size = f.number(name, { optional: true, integer: true, minValue: 1 });
      if (size !== undefined) config[name] = size;
    }
    if (f.has("welcomeEmails")) {
      const mode = f.string("welcomeEmails");
      if (!["sent", "failed", "partial", "absent"].includes(mode))
        throw badRequest("welcomeEmails must be sent, failed, partial or absent");
      config.welcomeEmails = mode;
    }
    const skipped = f.number("welcomeEmailsSkipped", { optional: true, integer: true });
    if (skipped !== undefined) config.welcomeEmailsSkipped = skipped;
    return ok({
      accessTtlMs: config.accessTtlMs,
      refreshTtlMs: config.refreshTtlMs,
      peoplePageSize: config.peoplePageSize ?? 20,
      accessPageSize: config.accessPageSize ?? 50,
      welcomeEmails: config.welcomeEmails ?? "sent",
    });
  });

  router.get("/__standin/emails", (ctx) => {
    const email = ctx.query.get("email")?.toLowerCase();
    return ok(ctx.state.sentEmails.filter((e) => !email || e.email.toLowerCase() === email));
  });

  router.get("/__standin/demo", (ctx) => {
    const d = ctx.state.demo;
    return ok({
      password: d.password,
      users: { student: d.student.email, instructor: d.instructor.email, notetaker: d.notetaker.email },
    });
  });

  // Ends every sign-in session of a user as if its refresh token had run out:
  // its access and refresh tokens are refused from now on.
  router.post("/__standin/expire", (ctx) => {
    const email = fields(ctx.body).string("email").toLowerCase();
    const user = [...ctx.state.users.values()].find((u) => u.email.toLowerCase() === email);
    if (!user) throw notFound("User");
    return ok({ expired: ctx.auth.expireAllOf(user.id) });
  });

  router.post("/__standin/tokens", (ctx) => {
    const f = fields(ctx.body);
    const email = f.string("email").toLowerCase();
    const user = [...ctx.state.users.values()].find((u) => u.email.toLowerCase() === email);
    if (!user) throw notFound("User");
    const accessTtlMs = f.number("accessTtlMs", { optional: true, integer: true });
    const refreshTtlMs = f.number("refreshTtlMs", { optional: true, integer: true });
    if ((accessTtlMs ?? 0) > 365 * 86_400_000) throw badRequest("accessTtlMs too large");
    return ok({ ...ctx.auth.issuePair(user.id, undefined, { accessTtlMs, refreshTtlMs }), self: ctx.userRecord(user) });
  });
}

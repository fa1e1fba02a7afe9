// What a test can tell the stand-in: answer rules (delay, fail, drop, hold),
// gates that release held answers in an order the test picks, and the log of
// requests it received.

function matcher(pattern) {
  if (pattern === undefined || pattern === null || pattern === "*") return () => true;
  if (pattern instanceof RegExp) return (p) => pattern.test(p);
  if (typeof pattern === "object" && typeof pattern.regex === "string") {
    const re = new RegExp(pattern.regex);
    return (p) => re.test(p);
  }
  const text = String(pattern);
  if (text.endsWith("*")) return (p) => p.startsWith(text.slice(0, -1));
  return (p) => p === text;
}

export function createControl() {
  let rules = [];
  let ruleSeq = 0;
  let log = [];
  let logSeq = 0;
  const gates = new Map(); // name -> {released, waiters}

  function gate(name) {
    let g = gates.get(name);
    if (!g) {
      g = { released: false, waiters: [] };
      gates.set(name, g);
    }
    return g;
  }

  return {
    /**
     * Adds a rule. Fields: method, path (exact, "prefix*", RegExp or {regex}),
     * query (object of required query values), times (default 1; Infinity for
     * always), and one effect: delayMs, status (+ body or rawBody), drop (answer lost after
     * the request took effect), hold (gate name; the answer waits for release).
     */
    addRule(rule) {
      const id = ++ruleSeq;
      rules.push({
        ...rule,
        id,
        remaining: rule.times === undefined ? 1 : rule.times === null ? Infinity : Number(rule.times),
        matches: matcher(rule.path),
      });
      return id;
    },
    removeRule(id) {
      rules = rules.filter((r) => r.id !== id);
    },
    clearRules() {
      rules = [];
    },
    /** Takes the first rule that matches this request and uses up one of its times. */
    take(method, path, query) {
      for (const rule of rules) {
        if (rule.remaining <= 0) continue;
        if (rule.method && rule.method.toUpperCase() !== method) continue;
        if (!rule.matches(path)) continue;
        if (rule.query && Object.entries(rule.query).some(([k, v]) => query.get(k) !== String(v))) continue;
        rule.remaining -= 1;
        return rule;
      }
      return null;
    },
    waitGate(name) {
      const g = gate(name);
      if (g.released) return Promise.resolve();
      return new Promise((resolve) => g.waiters.push(resolve));
    },
    /** Releases a gate; held answers behind it go out in the order they arrived. */
    release(name) {
      const g = gate(name);
      g.released = true;
      const waiters = g.waiters.splice(0);
      waiters.forEach((w) => w());
      return waiters.length;
    },
    heldCount(name) {
      return gates.get(name)?.waiters.length ?? 0;
    },
    record(entry) {
      entry.seq = ++logSeq;
      log.push(entry);
      return entry;
    },
    requests(filter = {}) {
      return log.filter(
        (e) =>
          (!filter.method || e.method === filter.method.toUpperCase()) &&
          (!filter.path || matcher(filter.path)(e.path)),
      );
    },
    clearRequests() {
      log = [];
    },
    reset() {
      rules = [];
      log = [];
      for (const g of gates.values()) g.waiters.splice(0).forEach((w) => w());
      gates.clear();
    },
  };
}

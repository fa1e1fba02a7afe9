// Where a program's idle memory goes: starts each given command in turn on a
// fresh profile, reads /proc/PID/smaps of its whole process tree after
// --seconds, and prints the medians of private memory by process and, for
// the web process, by mapping (anonymous, the malloc heap, each library).
// Run under scripts/with-services.sh; bench/README.md shows its use.
//
//   node bench/memory-split.mjs [--seconds 10] [--rounds 3] [--arena-max N] [--each] LABEL=PROGRAM[,ARG...] ...
//
// --arena-max sets MALLOC_ARENA_MAX for the tree, which puts glibc's malloc
// in [heap] and leaves the engine's own allocator in the anonymous mappings.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';

const { freshUser } = await import('../apps/desktop/native/tests/e2e/harness.mjs');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const [value] = args.splice(i, 2).slice(1);
  return value;
};
const seconds = Number(option('--seconds', 10));
const rounds = Number(option('--rounds', 3));
const arenaMax = option('--arena-max', '');
// --each also prints every start's web-process [anon] + [heap], to see the swing.
const eachAt = args.indexOf('--each');
const each = eachAt >= 0 && args.splice(eachAt, 1).length > 0;
const variants = args.map((a) => {
  const i = a.indexOf('=');
  if (i < 1) throw new Error(`not LABEL=PROGRAM[,ARG...]: ${a}`);
  return { label: a.slice(0, i), argv: a.slice(i + 1).split(',') };
});
if (!variants.length) throw new Error('no command given');

function treeOf(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) for (const [pid, ppid] of parent) if (ppid === out[i]) out.push(pid);
  return out;
}

// Private KiB of one process by mapping name (a library's file name, [anon], [heap], ...).
function privateByMapping(pid) {
  const out = {};
  let name = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      name = (head[1] || '[anon]').replace(/.*\//, '');
      continue;
    }
    const field = /^Private_(?:Clean|Dirty):\s+(\d+)/.exec(line);
    if (field && name) out[name] = (out[name] || 0) + Number(field[1]);
  }
  return out;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const samples = Object.fromEntries(variants.map((v) => [v.label, []]));
for (let r = 0; r < rounds; r++) {
  for (const v of variants) {
    const u = freshUser();
    u.env.XDG_CACHE_HOME = `${u.home}/cache`;
    u.env.XDG_CONFIG_HOME = `${u.home}/config`;
    if (arenaMax) u.env.MALLOC_ARENA_MAX = arenaMax;
    const child = spawn(v.argv[0], v.argv.slice(1), { env: u.env, stdio: 'ignore' });
    await sleep(seconds * 1000);
    const pids = treeOf(child.pid);
    const byProcess = {};
    for (const pid of pids) {
      try {
        const comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
        // The program's own process under one name, whatever its file is called.
        const name = pid === child.pid ? 'program' : comm;
        const maps = privateByMapping(pid);
        const prev = byProcess[name] || {};
        for (const [k, kib] of Object.entries(maps)) prev[k] = (prev[k] || 0) + kib;
        byProcess[name] = prev;
      } catch {}
    }
    // The web and network processes are the program's children's children:
    // stop them by pid, as they outlive the program for a moment.
    for (const pid of pids.reverse()) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {}
    }
    await sleep(500);
    u.cleanup();
    samples[v.label].push(byProcess);
  }
}

const mib = (kib) => (kib / 1024).toFixed(1);
const sum = (maps) => Object.values(maps || {}).reduce((a, b) => a + b, 0);
const webKeys = ['[anon]', '[heap]', 'libjavascriptcoregtk', 'libwebkit2gtk', 'libLLVM'];
const webGroup = (name) => webKeys.find((k) => name.startsWith(k)) ?? 'other';
console.log(`private MiB, median of ${rounds}, ${seconds} s after start${arenaMax ? `, MALLOC_ARENA_MAX=${arenaMax}` : ''}`);
for (const v of variants) {
  const list = samples[v.label];
  const names = [...new Set(list.flatMap((s) => Object.keys(s)))];
  const procs = names.map((n) => `${n} ${mib(median(list.map((s) => sum(s[n]))))}`).join(', ');
  const total = median(list.map((s) => Object.values(s).reduce((a, m) => a + sum(m), 0)));
  console.log(`${v.label}: total ${mib(total)}; ${procs}`);
  const web = list.map((s) => {
    const groups = {};
    for (const [k, kib] of Object.entries(s.WebKitWebProces || {})) groups[webGroup(k)] = (groups[webGroup(k)] || 0) + kib;
    return groups;
  });
  console.log(`   web process: ${[...webKeys, 'other'].map((k) => `${k} ${mib(median(web.map((g) => g[k] || 0)))}`).join(', ')}`);
  if (each) console.log(`   each start, web [anon] + [heap]: ${web.map((g) => mib((g['[anon]'] || 0) + (g['[heap]'] || 0))).join(' ')}`);
}

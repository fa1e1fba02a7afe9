// Memory and CPU of a process tree, read from /proc: what the benchmark
// runners share.
import { readFileSync, readdirSync } from 'node:fs';

// The process and every descendant (the program's web and network processes
// and the sandbox's helpers are its children).
export function treeOf(rootPid) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(rest[1]));
    } catch {}
  }
  const out = [rootPid];
  for (let i = 0; i < out.length; i++) for (const [pid, ppid] of parent) if (ppid === out[i]) out.push(pid);
  return out;
}

export function kib(file, key) {
  try {
    const line = readFileSync(file, 'utf8').split('\n').find((l) => l.startsWith(key));
    return line ? Number(line.slice(key.length).trim().split(/\s+/)[0]) : 0;
  } catch {
    return 0;
  }
}

// Proportional (shared pages split among their users), resident and private
// sums over the tree, and the PSS of each process by name. `ownKiB` is the
// PSS of anonymous and shared memory (heaps, buffers, the web process's shared
// segments): what the tree holds itself. The rest of PSS is mapped files
// (libraries), whose share moves as other programs map the same files.
export function treeMemory(rootPid) {
  let pss = 0;
  let rss = 0;
  let uss = 0;
  let own = 0;
  const byName = {};
  const ownByName = {};
  for (const pid of treeOf(rootPid)) {
    const rollup = `/proc/${pid}/smaps_rollup`;
    const p = kib(rollup, 'Pss:');
    const o = kib(rollup, 'Pss_Anon:') + kib(rollup, 'Pss_Shmem:');
    pss += p;
    own += o;
    rss += kib(`/proc/${pid}/status`, 'VmRSS:');
    uss += kib(rollup, 'Private_Clean:') + kib(rollup, 'Private_Dirty:');
    let name = String(pid);
    try {
      name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {}
    byName[name] = (byName[name] || 0) + p;
    ownByName[name] = (ownByName[name] || 0) + o;
  }
  return { pssKiB: pss, rssKiB: rss, ussKiB: uss, ownKiB: own, pssKiBByName: byName, ownKiBByName: ownByName };
}

// CPU seconds of each process of a tree, by name.
export function cpuByName(rootPid) {
  const tick = 100;
  const out = {};
  for (const pid of treeOf(rootPid)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out[name] = (out[name] || 0) + (Number(rest[11]) + Number(rest[12])) / tick;
    } catch {}
  }
  return out;
}

export const treeCpu = (pid) => Object.values(cpuByName(pid)).reduce((a, b) => a + b, 0);

// CPU seconds of each thread of a tree, keyed "process/thread" by name
// (threads of one name, or of one numbered pool, summed).
export function cpuByThread(rootPid) {
  const out = {};
  for (const pid of treeOf(rootPid)) {
    let proc;
    try {
      proc = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {}
    for (const tid of tasks) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        // Numbered pools (llvmpipe-0, llvmpipe-1, ...) as one.
        const key = `${proc}/${name.replace(/-\d+$/, '-*')}`;
        out[key] = (out[key] || 0) + (Number(rest[11]) + Number(rest[12])) / 100;
      } catch {}
    }
  }
  return out;
}

// The program is the WebKitWebDriver's descendant named corvane.
export function pidOfProgram(session) {
  return treeOf(session.driver.pid).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'corvane';
    } catch {
      return false;
    }
  });
}

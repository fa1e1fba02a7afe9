#!/usr/bin/env bash
# clang-tidy over the native sources (the checks in .clang-tidy), with the
# compile commands of the build folder; fails on any finding.
#
#   scripts/lint-native.sh [-j N] [file...]
#
# Default: every source of the program and the benchmarks that the build
# compiles. Not the tests and their helpers (tests/, testing/, e2e/, *_test.cpp):
# clang-tidy parses each source with all its GTK, WebKit and GoogleTest headers,
# some 8 s a source on an idle core, and the tests would add 60 more. The
# sources of one target are checked together where they can be (below).
# A source found clean is remembered (in build/clang-tidy-clean, or
# CORVANE_TIDY_CACHE) under a key of its text, its compile command, every
# header of the native tree, .clang-tidy and the clang-tidy version, so a run
# in the same build folder checks again only what may have changed.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$here/build}"
jobs="$(nproc)"
if [[ "${1:-}" == "-j" ]]; then
  jobs="$2"
  shift 2
fi
db="$build/compile_commands.json"
[[ -f "$db" ]] || { echo "lint-native: no $db (build first: scripts/build.sh)" >&2 && exit 1; }
command -v clang-tidy >/dev/null || { echo "lint-native: clang-tidy is missing (run scripts/deps.sh)" >&2 && exit 1; }
cache="${CORVANE_TIDY_CACHE:-$build/clang-tidy-clean}"
mkdir -p "$cache"

# Each source once, with the first compile command that builds it; the
# sources the build generates (embedded interface files) are not ours to lint.
# Files named on the command line are checked whatever they are.
mapfile -t entries < <(node -e '
  const [db, root, ...only] = process.argv.slice(1);
  const seen = new Map();
  for (const e of JSON.parse(require("node:fs").readFileSync(db, "utf8"))) {
    const file = require("node:path").resolve(e.directory, e.file);
    if (seen.has(file)) continue;
    seen.set(file, e.command ?? e.arguments.join(" "));
  }
  const ours = (f) =>
    (f.startsWith(root + "/apps/desktop/native/") || f.startsWith(root + "/bench/")) &&
    !/\/(tests?|testing|e2e)\/|_test\.cpp$/.test(f);
  const wanted = only.length ? new Set(only.map((f) => require("node:path").resolve(f))) : null;
  for (const [file, command] of seen)
    if (wanted ? wanted.has(file) : ours(file)) console.log(file + "\t" + command);
' "$db" "$here" "$@")
((${#entries[@]})) || { echo "lint-native: no sources to check" >&2 && exit 1; }

# What every key shares: the checks, the tool and the tree's headers.
common="$(
  {
    clang-tidy --version
    cat "$here/.clang-tidy"
    find "$here/apps/desktop/native" \( -name '*.hpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 sha256sum
  } | sha256sum | cut -d' ' -f1
)"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export common cache build out here

# A source's key: the shared part, its compile command and its text.
key_of() { { printf '%s\n%s\n' "$common" "${1#*$'\t'}"; cat "${1%%$'\t'*}"; } | sha256sum | cut -d' ' -f1; }
# Whether a log holds a finding, a grouped file's own inclusion lines aside.
findings() { grep -E '(warning|error): ' "$1" | grep -qv "^${2:-/nonexistent}:[0-9]*:[0-9]*: warning: .*\[bugprone-suspicious-include\]"; }
check_one() {
  local file="${1%%$'\t'*}" key
  key="$(key_of "$1")"
  [[ -e "$cache/$key" ]] && return 0
  local log="$out/$(printf '%s' "$file" | sha256sum | cut -c1-16).log"
  if clang-tidy -p "$build" --quiet "$file" >"$log" 2>&1 && ! findings "$log"; then
    : >"$cache/$key"
    rm -f "$log"
  else
    echo "$file" >>"$log"
  fi
}
# Most of a source's time goes to matching the checks over the GTK, WebKit
# and standard headers it includes, so the sources of one target (one compile
# command) are first checked together, as one file including them all. A
# clean set is every source in it clean; anything found in a set (two
# sources' local names can clash once merged) is settled in its halves, down
# to single sources, checked as they are built. A program's main goes alone.
check_set() {
  local -a todo=("$@")
  ((${#todo[@]})) || return 0
  if ((${#todo[@]} == 1)); then
    check_one "${todo[0]}"
    return 0
  fi
  local dir m
  dir="$(mktemp -d "$out/set.XXXXXX")"
  local unity="$dir/set.cpp" first="${todo[0]%%$'\t'*}" command="${todo[0]#*$'\t'}"
  for m in "${todo[@]}"; do printf '#include "%s"\n' "${m%%$'\t'*}"; done >"$unity"
  node -e '
    const [dir, unity, first, command] = process.argv.slice(1);
    const entry = JSON.parse(require("node:fs").readFileSync(process.env.build + "/compile_commands.json", "utf8"))
      .find((e) => require("node:path").resolve(e.directory, e.file) === first);
    require("node:fs").writeFileSync(dir + "/compile_commands.json",
      JSON.stringify([{ directory: entry.directory, file: unity, command: command.split(entry.file).join(unity) }]));
  ' "$dir" "$unity" "$first" "$command"
  if clang-tidy -p "$dir" --config-file="$here/.clang-tidy" --quiet "$unity" >"$dir/log" 2>&1 && ! findings "$dir/log" "$unity"; then
    for m in "${todo[@]}"; do : >"$cache/$(key_of "$m")"; done
    rm -rf "$dir"
    return 0
  fi
  rm -rf "$dir"
  local half=$(((${#todo[@]} + 1) / 2))
  check_set "${todo[@]:0:half}"
  check_set "${todo[@]:half}"
}
check_group() {
  local -a members=() todo=()
  mapfile -t members < <(printf '%s' "$1" | tr '\036' '\n')
  local m
  for m in "${members[@]}"; do
    [[ -e "$cache/$(key_of "$m")" ]] && continue
    if grep -qE '^[[:space:]]*int[[:space:]]+main[[:space:]]*\(' "${m%%$'\t'*}"; then
      check_one "$m"
    else
      todo+=("$m")
    fi
  done
  check_set "${todo[@]}"
}
export -f key_of findings check_one check_set check_group

# One job per target, or per part of a target of more than six sources, the
# largest first; the record separator keeps a group's entries (a file and its
# command, tab-separated) apart. A set of twenty sources took 90 s on one core
# alone, and beside the other suites it was left last, running on one core
# while the rest stood idle: parts of six cost a few seconds of headers each.
mapfile -t groups < <(printf '%s\n' "${entries[@]}" | node -e '
  const groups = new Map();
  for (const line of require("node:fs").readFileSync(0, "utf8").split("\n").filter(Boolean)) {
    const [file, command] = line.split("\t");
    const key = command.split(file).join("").replace(/ -o \S+/, "");
    groups.set(key, [...(groups.get(key) ?? []), line]);
  }
  const parts = [];
  for (const g of groups.values()) {
    const n = Math.ceil(g.length / 6);
    for (let i = 0; i < n; i++) parts.push(g.filter((_, j) => j % n === i));
  }
  for (const g of parts.sort((a, b) => b.length - a.length)) console.log(g.join("\x1e"));
')

started="$(date +%s)"
printf '%s\n' "${groups[@]}" | xargs -d '\n' -P "$jobs" -I{} bash -c 'check_group "$1"' _ {}
failed=("$out"/*.log)
[[ -e "${failed[0]}" ]] || failed=()
echo "lint-native: ${#entries[@]} sources in ${#groups[@]} groups, ${#failed[@]} with findings, $(($(date +%s) - started)) s with $jobs jobs"
((${#failed[@]} == 0)) && exit 0
# Findings in a shared header show once, however many sources include it.
cat "${failed[@]}" | grep -E '(warning|error): ' | sort -u
echo
echo "lint-native: fix these, or narrow the check in .clang-tidy with the reason"
exit 1

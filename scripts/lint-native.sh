#!/usr/bin/env bash
# clang-tidy over the native sources (the checks in .clang-tidy), with the
# compile commands of the build folder; fails on any finding.
#
#   scripts/lint-native.sh [-j N] [file...]
#
# Default: every source of the program and the benchmarks that the build
# compiles. Not the tests and their helpers (tests/, testing/, e2e/, *_test.cpp):
# clang-tidy parses each source with all its GTK, WebKit and GoogleTest headers,
# some 8 s a source on an idle core, and the tests would add 60 more.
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
check() {
  local file="${1%%$'\t'*}" command="${1#*$'\t'}"
  local key
  key="$( { printf '%s\n%s\n' "$common" "$command"; cat "$file"; } | sha256sum | cut -d' ' -f1)"
  [[ -e "$cache/$key" ]] && return 0
  local log="$out/$(printf '%s' "$file" | sha256sum | cut -c1-16).log"
  if clang-tidy -p "$build" --quiet "$file" >"$log" 2>&1 && ! grep -qE '(warning|error): ' "$log"; then
    : >"$cache/$key"
    rm -f "$log"
  else
    echo "$file" >>"$log"
  fi
}
export -f check
export common cache build out

started="$(date +%s)"
printf '%s\n' "${entries[@]}" | xargs -d '\n' -P "$jobs" -I{} bash -c 'check "$1"' _ {}
failed=("$out"/*.log)
[[ -e "${failed[0]}" ]] || failed=()
echo "lint-native: ${#entries[@]} sources, ${#failed[@]} with findings, $(($(date +%s) - started)) s with $jobs jobs"
((${#failed[@]} == 0)) && exit 0
# Findings in a shared header show once, however many sources include it.
cat "${failed[@]}" | grep -E '(warning|error): ' | sort -u
echo
echo "lint-native: fix these, or narrow the check in .clang-tidy with the reason"
exit 1

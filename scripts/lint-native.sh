#!/usr/bin/env bash
# clang-tidy over the native sources (the checks in .clang-tidy), with the
# compile commands of the build folder; fails on any finding.
#
#   scripts/lint-native.sh [-j N] [file...]     default: every source the build compiles
#
# A source found clean is remembered (in ${XDG_CACHE_HOME:-~/.cache}/corvane/
# clang-tidy, or CORVANE_TIDY_CACHE) under a key of its text, its compile
# command, every header of the native tree, .clang-tidy and the clang-tidy
# version, so a run checks again only what may have changed.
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
cache="${CORVANE_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/clang-tidy}"
mkdir -p "$cache"

# Each source once, with the first compile command that builds it; the
# sources the build generates (embedded interface files) are not ours to lint.
mapfile -t entries < <(node -e '
  const [db, root, ...only] = process.argv.slice(1);
  const seen = new Map();
  for (const e of JSON.parse(require("node:fs").readFileSync(db, "utf8"))) {
    const file = require("node:path").resolve(e.directory, e.file);
    if (!file.startsWith(root + "/apps/desktop/native/") || seen.has(file)) continue;
    seen.set(file, e.command ?? e.arguments.join(" "));
  }
  const wanted = only.length ? new Set(only.map((f) => require("node:path").resolve(f))) : null;
  for (const [file, command] of seen) if (!wanted || wanted.has(file)) console.log(file + "\t" + command);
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

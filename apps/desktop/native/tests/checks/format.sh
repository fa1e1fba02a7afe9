#!/bin/sh
# Every C++ file of the native program is formatted by its .clang-format.
native="$1"
command -v clang-format >/dev/null 2>&1 || { echo "clang-format is missing (scripts/deps.sh installs it)"; exit 1; }
cd "$native" || exit 1
files="$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print)"
# shellcheck disable=SC2086
if ! clang-format --dry-run --Werror $files 2>"${TMPDIR:-/tmp}/corvane-format.$$"; then
  grep -E '^\./[^:]+:[0-9]+' "${TMPDIR:-/tmp}/corvane-format.$$" | cut -d: -f1 | sort -u | sed 's/^/needs clang-format: /'
  rm -f "${TMPDIR:-/tmp}/corvane-format.$$"
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/corvane-format.$$"
echo "formatted"

#!/usr/bin/env bash
# Runs ctest with the arguments given; the tests that fail run once more, and
# the log says which needed the second run. A safety net for real-window
# checks on a loaded machine, not a cure: a test that needs it is a fault to fix.
#
#   scripts/ctest-once-more.sh --test-dir build -L display -j2 --timeout 300
set -uo pipefail
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
ctest "$@" 2>&1 | tee "$out"
code="${PIPESTATUS[0]}"
((code == 0)) && exit 0
# ctest ends with "The following tests FAILED:" and one "  12 - name (Failed)" a line.
failed_in() { sed -n '/^The following tests FAILED:/,$p' "$1" | sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) ([^()]*)[[:space:]]*$/\1/p'; }
mapfile -t failed < <(failed_in "$out")
if ((${#failed[@]} == 0)); then
  echo "== ctest failed ($code) without naming a failed test: not run again"
  exit "$code"
fi
echo
echo "== failed on the first run, running once more: ${failed[*]}"
pattern="^($(printf '%s\n' "${failed[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd '|'))\$"
ctest "$@" -R "$pattern" 2>&1 | tee "$out"
again="${PIPESTATUS[0]}"
mapfile -t twice < <(failed_in "$out")
echo
for name in "${failed[@]}"; do
  if ((again != 0)) && { ((${#twice[@]} == 0)) || printf '%s\n' "${twice[@]}" | grep -qxF -- "$name"; }; then
    echo "== $name: FAILED on both runs"
  else
    echo "== $name: failed on its first run and PASSED ON A SECOND RUN (flaky: to be fixed at its cause)"
  fi
done
exit "$again"

#!/usr/bin/env bash
# Runs real-window checks (CTest label "display") one after another in a
# network namespace of its own, with a loopback of its own: each check's
# stand-in listens at the address the program was built for (127.0.0.1:8787)
# while other lanes do the same beside it. A check that fails runs once more
# at once, and the log names it (a flake to fix at its cause).
#
#   scripts/window-lane.sh [-R regex]       one lane alone: every real-window
#                                           check (or those matching), longest first
#   scripts/window-lane.sh --queue DIR      one of several lanes taking checks from
#                                           a queue made by --make-queue
#   scripts/window-lane.sh --make-queue DIR [-R regex]
#
# CORVANE_BUILD_DIR names the build folder (default: build). Needs root for
# the namespace; without one a lane shares the machine's loopback, so only
# one lane may run at a time.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$here/build}"

queue=""
make_queue=""
regex="."
while (($#)); do
  case "$1" in
    --queue) queue="$2" && shift 2 ;;
    --make-queue) make_queue="$2" && shift 2 ;;
    -R) regex="$2" && shift 2 ;;
    *) echo "window-lane: unknown argument $1" >&2 && exit 2 ;;
  esac
done

# Writes the checks into DIR/todo, one file each holding its name, named so
# that the longest sorts first: the time CTest measured on this machine, else
# the COST the check was registered with.
write_queue() {
  local dir="$1"
  rm -rf "$dir"
  mkdir -p "$dir/todo" "$dir/taken"
  ctest --test-dir "$build" -L display -R "$regex" --show-only=json-v1 2>/dev/null |
    node -e '
      const fs = require("node:fs");
      const [costFile] = process.argv.slice(1);
      const measured = new Map();
      try {
        for (const line of fs.readFileSync(costFile, "utf8").split("\n")) {
          if (line.startsWith("---")) break;
          const [name, , cost] = line.trim().split(/\s+/);
          if (name && Number(cost) > 0) measured.set(name, Number(cost));
        }
      } catch {}
      const { tests = [] } = JSON.parse(fs.readFileSync(0, "utf8"));
      const rows = tests.map((t) => {
        const cost = (t.properties || []).find((p) => p.name === "COST");
        return { name: t.name, cost: measured.get(t.name) ?? Number(cost?.value ?? 0) };
      });
      rows.sort((a, b) => b.cost - a.cost);
      rows.forEach((r, i) => console.log(String(i).padStart(3, "0") + " " + r.name));
    ' "$build/Testing/Temporary/CTestCostData.txt" |
    while read -r rank name; do printf '%s\n' "$name" >"$dir/todo/$rank"; done
  [[ -n "$(ls -A "$dir/todo")" ]] || { echo "window-lane: no real-window checks in $build match '$regex'" >&2 && return 1; }
}

if [[ -n "$make_queue" ]]; then
  write_queue "$make_queue"
  exit
fi

# A namespace of its own, gone when the lane ends.
if [[ -z "${CORVANE_LANE_NETNS:-}" ]]; then
  ns="corvane-lane-$$-$RANDOM"
  if ip netns add "$ns" 2>/dev/null; then
    trap 'ip netns del "$ns" 2>/dev/null || true' EXIT
    trap 'exit 143' TERM INT
    ip netns exec "$ns" ip link set lo up
    args=()
    [[ -n "$queue" ]] && args+=(--queue "$queue")
    CORVANE_LANE_NETNS="$ns" ip netns exec "$ns" "$0" "${args[@]}" -R "$regex"
    exit
  fi
  echo "window-lane: could not make a network namespace (needs root); the checks share this machine's loopback"
  export CORVANE_LANE_NETNS="(none)"
fi

# Servers of its own inside the namespace, for the checks that use the lane's
# display and session bus (the GoogleTest ones, which make their own sound
# sources); each e2e_ check starts its own, with the test microphones.
if [[ -z "${CORVANE_LANE_SERVICES:-}" ]]; then
  args=()
  [[ -n "$queue" ]] && args+=(--queue "$queue")
  CORVANE_LANE_SERVICES=1 CORVANE_TEST_MICROPHONES=0 exec "$here/scripts/with-services.sh" "$0" "${args[@]}" -R "$regex"
fi

own_queue=""
if [[ -z "$queue" ]]; then
  queue="$(mktemp -d)"
  own_queue="$queue"
  write_queue "$queue" || exit 1
fi
cleanup() { [[ -n "$own_queue" ]] && rm -rf "$own_queue"; }
trap cleanup EXIT
trap 'exit 143' TERM INT

lane_started="$(date +%s)"
names=()
results=()
seconds=()
failed=0
echo "== real-window lane in network namespace $CORVANE_LANE_NETNS"

# The next check nobody has taken: the rename is atomic, so two lanes that
# reach for the same one leave it to whoever got there first.
take() {
  local entry
  for entry in "$queue"/todo/*; do
    [[ -e "$entry" ]] || return 1
    if mv -T "$entry" "$queue/taken/${entry##*/}" 2>/dev/null; then
      taken="$(cat "$queue/taken/${entry##*/}")"
      return 0
    fi
  done
  return 1
}

run_check() {
  ctest --test-dir "$build" --output-on-failure -R "^$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$"
}

while take; do
  begin="$(date +%s)"
  echo
  echo "-- $taken"
  if run_check "$taken"; then
    result="passed"
  else
    echo "== $taken failed; running it once more"
    if run_check "$taken"; then
      result="PASSED ON A SECOND RUN"
      echo "== $taken: failed on its first run and PASSED ON A SECOND RUN (flaky: to be fixed at its cause)"
    else
      result="FAILED twice"
      failed=1
      echo "== $taken: FAILED on both runs"
    fi
  fi
  names+=("$taken")
  results+=("$result")
  seconds+=("$(($(date +%s) - begin))")
done

echo
echo "== this lane: ${#names[@]} checks in $(($(date +%s) - lane_started)) s"
printf '%-22s %7s  %s\n' "status" "seconds" "check"
for i in "${!names[@]}"; do
  printf '%-22s %7s  %s\n' "${results[i]}" "${seconds[i]}" "${names[i]}"
done
exit "$failed"

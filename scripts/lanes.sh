# Runs the suites of scripts/test-suites.sh side by side (sourced there).
#
#   run "<title>" <command...>   starts the suite as soon as a lane is free, under
#                                X, D-Bus, keyring and sound servers of its own
#                                (with-services.sh, without its test microphones: the
#                                checks that record from them start servers of their
#                                own); its output goes to its own log, printed whole
#                                when the suite ends
#   run --own-servers "<title>" <command...>
#                                the same for a command that starts its servers itself
#   run --beside "<title>" <command...>
#                                starts at once without taking a lane, at idle CPU
#                                priority (it gets only cores the lanes leave free);
#                                its own servers, like --own-servers
#   need "<title>"               waits until that suite has ended (what later
#                                suites use, such as the web bundles)
#   finish                       waits for the rest, prints a table (suite,
#                                status, seconds) and exits non-zero if any failed
#
# CORVANE_TEST_LANES sets how many suites run at once (default: seven eighths
# of the cores, at least 2: the real-window lanes among them mostly wait on
# their program, so they leave the cores half the suites would otherwise use);
# CORVANE_SUITE_TIMEOUT ends a suite that runs longer (seconds).
# Logs: build/test-logs/suites/.

lanes_here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
lanes_cores="$(nproc)"
lanes="${CORVANE_TEST_LANES:-$((lanes_cores * 7 / 8 > 2 ? lanes_cores * 7 / 8 : 2))}"
# Only a guard against a hung suite: on two cores the native suite alone runs
# its real-window checks one after another for well over half an hour.
lanes_timeout="${CORVANE_SUITE_TIMEOUT:-4500}"
lanes_logs="$lanes_here/build/test-logs/suites"
rm -rf "$lanes_logs"
mkdir -p "$lanes_logs"
lanes_started="$(date +%s)"

lanes_titles=()
lanes_status=() # "" while running, then passed / FAILED (code) / timed out
lanes_seconds=()
lanes_begin=()
declare -A lanes_slot_of=() # pid -> job index
declare -A lanes_beside=()  # pid -> 1 for a suite that takes no lane
lanes_failed=0

# Each suite in its own process group, so a stop ends all of it.
set -m

echo "== running suites in $lanes lanes on $lanes_cores cores; logs in ${lanes_logs#"$lanes_here"/}"

lanes_log() { printf '%s/%02d.log' "$lanes_logs" "$1"; }

# Waits for one suite to end and prints it whole.
lanes_reap() {
  local pid code
  wait -n -p pid
  code=$?
  [[ -n "${pid:-}" && -n "${lanes_slot_of[$pid]+x}" ]] || return 0
  local i="${lanes_slot_of[$pid]}"
  unset "lanes_slot_of[$pid]" "lanes_beside[$pid]"
  lanes_seconds[i]=$(($(date +%s) - lanes_begin[i]))
  case "$code" in
    0) lanes_status[i]="passed" ;;
    124 | 137) lanes_status[i]="timed out" && lanes_failed=1 ;;
    *) lanes_status[i]="FAILED ($code)" && lanes_failed=1 ;;
  esac
  echo
  echo "== ${lanes_titles[i]}: ${lanes_status[i]} in ${lanes_seconds[i]} s (log: ${lanes_logs#"$lanes_here"/}/$(basename "$(lanes_log "$i")"))"
  cat "$(lanes_log "$i")"
  echo "== end of ${lanes_titles[i]}: ${lanes_status[i]}"
}

run() {
  local wrap=(env CORVANE_TEST_MICROPHONES=0 "$lanes_here/scripts/with-services.sh") beside=""
  if [[ "$1" == "--own-servers" ]]; then
    wrap=()
    shift
  elif [[ "$1" == "--beside" ]]; then
    # SCHED_IDLE, inherited by every process it starts.
    wrap=(chrt --idle 0)
    beside=1
    shift
  fi
  local title="$1"
  shift
  if [[ -z "$beside" ]]; then
    while ((${#lanes_slot_of[@]} - ${#lanes_beside[@]} >= lanes)); do lanes_reap; done
  fi
  local i="${#lanes_titles[@]}"
  lanes_titles[i]="$title"
  lanes_status[i]=""
  lanes_begin[i]="$(date +%s)"
  {
    echo "\$ $*"
    exec timeout --kill-after=30 "$lanes_timeout" "${wrap[@]}" "$@"
  } </dev/null >"$(lanes_log "$i")" 2>&1 &
  lanes_slot_of[$!]="$i"
  [[ -n "$beside" ]] && lanes_beside[$!]=1
  echo "-- started: $title${beside:+ (beside the lanes, at idle priority)}"
}

need() {
  local i
  for i in "${!lanes_titles[@]}"; do
    [[ "${lanes_titles[i]}" == "$1" ]] || continue
    while [[ -z "${lanes_status[i]}" ]]; do lanes_reap; done
    [[ "${lanes_status[i]}" == "passed" ]]
    return
  done
  echo "need: no suite named '$1'" >&2
  return 1
}

lanes_stop() {
  local pid
  for pid in "${!lanes_slot_of[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
}
trap 'lanes_stop; exit 130' INT TERM

finish() {
  while ((${#lanes_slot_of[@]})); do lanes_reap; done
  local i
  echo
  echo "== summary ($(($(date +%s) - lanes_started)) s in $lanes lanes on $lanes_cores cores)"
  printf '%-10s %6s  %s\n' "status" "seconds" "suite"
  for i in "${!lanes_titles[@]}"; do
    printf '%-10s %6s  %s\n' "${lanes_status[i]}" "${lanes_seconds[i]}" "${lanes_titles[i]}"
  done
  exit "$lanes_failed"
}

#!/usr/bin/env bash
# Runs a command with a loopback of its own (a network namespace that has
# only lo), so a stand-in it starts at the port the program was built for
# (127.0.0.1:8787) meets no other run's. Unix sockets (the session bus, X,
# Wayland, PipeWire, PulseAudio) reach out of it as before. Without the
# rights for one (not root) the command runs on the machine's loopback,
# where the real-window harness's stand-in waits for the port to be free.
set -euo pipefail
if [[ -z "${CORVANE_OWN_LOOPBACK:-}" ]] && unshare --net true 2>/dev/null; then
  export CORVANE_OWN_LOOPBACK=1
  exec unshare --net -- "$0" "$@"
fi
if [[ "${CORVANE_OWN_LOOPBACK:-}" == 1 ]]; then
  ip link set lo up
  CORVANE_OWN_LOOPBACK=inside
fi
exec "$@"

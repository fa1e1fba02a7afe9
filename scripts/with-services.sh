#!/usr/bin/env bash
# Runs a command with the servers the tests need: an X server (Xvfb), a D-Bus
# session with an unlocked Secret Service (gnome-keyring), and PulseAudio with
# a null sink as the default output and two real microphones beside it (null
# sinks with a tone, their monitors remapped as sources; the first is the
# default input; scripts/test-microphone.sh switches tones and plugs). Everything
# is stopped afterwards.
# Calls nest: a command run under it may start its own set the same way.
set -euo pipefail
if [ -z "${CORVANE_SERVICES_INNER:-}" ]; then
  export CORVANE_SERVICES_INNER=1
  exec dbus-run-session -- "$0" "$@"
fi
# Only this run's own re-exec skips it: a nested call gets servers of its own.
unset CORVANE_SERVICES_INNER

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runtime="$(mktemp -d /tmp/corvane-services.XXXXXX)"
pids=()
cleanup() {
  [ -n "${CORVANE_TEST_MIC_DIR:-}" ] && "$here/test-microphone.sh" teardown 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pulseaudio --kill 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
# Stopped from outside (a suite timing out), still stop the servers.
trap 'exit 143' TERM INT

# X server on a free display number, which Xvfb picks and reports itself, so
# runs started side by side never take the same one.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp +extension RANDR \
  3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
[ -s "$runtime/display" ] || { echo "with-services: Xvfb did not start:" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }
display=":$(head -n 1 "$runtime/display")"
export DISPLAY="$display"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Secret Service on this session bus, unlocked with a throwaway password.
export XDG_RUNTIME_DIR="$runtime"
mkdir -p "$runtime/keyring-home"
eval "$(printf 'corvane-test' | HOME="$runtime/keyring-home" gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true

# PulseAudio with a null sink as default.
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
  --load="module-native-protocol-unix" \
  --load="module-null-sink sink_name=corvane_null sink_properties=device.description=CorvaneNull" \
  --load="module-always-sink" >"$runtime/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink corvane_null >/dev/null 2>&1 || true
export CORVANE_TEST_MIC_DIR="$runtime/microphones"
"$here/test-microphone.sh" setup >/dev/null || { echo "with-services: the test microphones did not start:" >&2; cat "$runtime/pulse.log" >&2; exit 1; }

"$@"

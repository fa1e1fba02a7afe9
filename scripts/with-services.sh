#!/usr/bin/env bash
# Runs a command with the servers the tests need: an X server (Xvfb), a D-Bus
# session with an unlocked Secret Service (gnome-keyring), and PulseAudio with
# a null sink as the default output and two real microphones beside it (null
# sinks with a tone, their monitors remapped as sources; the first is the
# default input; scripts/test-microphone.sh switches tones and plugs). Everything
# is stopped afterwards.
# Calls nest: a command run under it may start its own set the same way.
# CORVANE_TEST_MICROPHONES=0 leaves the two microphones (and their tones,
# which keep the sound server busy) out, for a command that records nothing
# from them; it holds for this call only, not for calls nested in it.
set -euo pipefail
if [ -z "${CORVANE_SERVICES_INNER:-}" ]; then
  export CORVANE_SERVICES_INNER=1
  # A session bus of our own that can start every service of the system's
  # but the desktop portal: with a portal on the bus, WebKit routes camera and
  # microphone capture through it and its mock devices record nothing.
  # with-wayland.sh, which wants the portal, writes its own service files
  # into this folder (CORVANE_SERVICES_DBUS_DIR).
  bus_dir="$(mktemp -d /tmp/corvane-bus.XXXXXX)"
  mkdir "$bus_dir/services"
  for f in /usr/share/dbus-1/services/*.service /usr/local/share/dbus-1/services/*.service; do
    [ -e "$f" ] || continue
    case "$(basename "$f")" in org.freedesktop.portal.* | org.freedesktop.impl.portal.PermissionStore.*) continue ;; esac
    ln -sf "$f" "$bus_dir/services/"
  done
  cat >"$bus_dir/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$bus_dir/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  export CORVANE_SERVICES_DBUS_DIR="$bus_dir/services"
  exec dbus-run-session --config-file="$bus_dir/session.conf" -- "$0" "$@"
fi
# Only this run's own re-exec skips it: a nested call gets servers of its own.
unset CORVANE_SERVICES_INNER
microphones="${CORVANE_TEST_MICROPHONES:-1}"
unset CORVANE_TEST_MICROPHONES

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runtime="$(mktemp -d /tmp/corvane-services.XXXXXX)"
pids=()
cleanup() {
  [ -n "${CORVANE_TEST_MIC_DIR:-}" ] && "$here/test-microphone.sh" teardown 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pulseaudio --kill 2>/dev/null || true
  rm -rf "$runtime" "$(dirname "$CORVANE_SERVICES_DBUS_DIR")"
}
trap cleanup EXIT
# Stopped from outside (a suite timing out), still stop the servers.
trap 'exit 143' TERM INT

# X server on a display number of its own. Xvfb's own choice (-displayfd)
# writes no lock file and only sees the sockets of its network namespace, so
# runs in separate namespaces all took :0 and each replaced the shared socket
# file in /tmp/.X11-unix, cutting the other runs' sandboxed web processes off
# their display. So the number is taken here, under a lock shared by every
# namespace, among those with neither a lock file nor a socket, and Xvfb is
# started without -displayfd, which makes it write and honour the lock file.
# Numbers start at 100, above those other X servers pick from 0 up. A server
# that is ending has dropped its lock file before its sockets, so a number
# still listened on here is not free either (else the first client would
# reach the ending server and the next find none).
xvfb_pid=""
lock_owner() { { tr -d ' \n' <"/tmp/.X$1-lock"; } 2>/dev/null || true; }
listened_on() { ss -xlH 2>/dev/null | grep -qF "/tmp/.X11-unix/X$1 "; }
exec 7>/tmp/.corvane-displays.lock
flock 7
for number in $(seq 100 999); do
  [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || listened_on "$number" && continue
  # -noreset: by default the server resets when its last client leaves and
  # drops any client that connected meanwhile ("cannot open the display"),
  # as when a check starts the program just after the one before ended.
  Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension RANDR 7>&- >"$runtime/xvfb.log" 2>&1 &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  # Ours once the lock file names it; one that ends first lost the number.
  lock_by=$((SECONDS + 60))
  while ((SECONDS < lock_by)); do
    [ "$(lock_owner "$number")" = "$xvfb_pid" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ "$(lock_owner "$number")" = "$xvfb_pid" ] && break
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
flock -u 7
exec 7>&-
[ -n "$xvfb_pid" ] || { echo "with-services: Xvfb did not start:" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
# Xvfb compiles its keymap before it answers, which takes well over ten
# seconds on two busy cores: the bound is wide, and a server that ended is
# not waited for.
answer_by=$((SECONDS + 90))
until xdpyinfo >/dev/null 2>&1; do
  kill -0 "$xvfb_pid" 2>/dev/null && ((SECONDS < answer_by)) || break
  sleep 0.1
done
kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo >/dev/null 2>&1 || { echo "with-services: Xvfb on $DISPLAY does not answer:" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }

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
if [ "$microphones" != 0 ]; then
  export CORVANE_TEST_MIC_DIR="$runtime/microphones"
  "$here/test-microphone.sh" setup >/dev/null || { echo "with-services: the test microphones did not start:" >&2; cat "$runtime/pulse.log" >&2; exit 1; }
else
  unset CORVANE_TEST_MIC_DIR
fi

"$@"

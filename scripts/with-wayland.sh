#!/usr/bin/env bash
# Runs a command inside a Wayland desktop of its own, on top of the servers of
# with-services.sh: a headless sway, PipeWire with WirePlumber, and the desktop
# portal with its wlroots back end, whose screen-cast chooser takes the
# headless output without asking. Exports WAYLAND_DISPLAY and
# CORVANE_WAYLAND_OUTPUT (the output's name) and CORVANE_WAYLAND_RUNTIME (its
# folder: chooser.log, chooser-answer, see below); X stays reachable as before, so
# a check says itself which one its program uses (GDK_BACKEND=wayland).
#   CORVANE_WAYLAND_SIZE   the output's size (default 1280x720)
# Everything is stopped afterwards.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${CORVANE_WAYLAND_INNER:-}" ]; then
  export CORVANE_WAYLAND_INNER=1
  exec "$here/with-services.sh" "$0" "$@"
fi
unset CORVANE_WAYLAND_INNER

runtime="$(mktemp -d /tmp/corvane-wayland.XXXXXX)"
chmod 700 "$runtime"
# The sound server stays that of with-services.sh, in its runtime folder.
export PULSE_SERVER="${PULSE_SERVER:-unix:$XDG_RUNTIME_DIR/pulse/native}"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

size="${CORVANE_WAYLAND_SIZE:-1280x720}"
output="HEADLESS-1"
# Sway, PipeWire and the portals find each other's sockets here.
export XDG_RUNTIME_DIR="$runtime"
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export XDG_CONFIG_HOME="$runtime/config" XDG_DATA_HOME="${XDG_DATA_HOME:-$runtime/data}"
mkdir -p "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr" "$XDG_CONFIG_HOME/sway"
cat >"$XDG_CONFIG_HOME/sway/config" <<EOF
output $output resolution $size position 0 0 bg #204060 solid_color
default_border none
EOF
# The chooser asks nobody: it takes the headless output at once. It notes
# each time it is asked (chooser.log), and a check may make it answer
# otherwise: what the file chooser-answer holds (empty: declined).
cat >"$runtime/chooser.sh" <<EOF
#!/bin/sh
echo asked >>"$runtime/chooser.log"
if [ -e "$runtime/chooser-answer" ]; then cat "$runtime/chooser-answer"; else echo $output; fi
EOF
chmod 755 "$runtime/chooser.sh"
cat >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config" <<EOF
[screencast]
chooser_type=simple
chooser_cmd=$runtime/chooser.sh
max_fps=30
EOF

# Sway refuses to run as root: there it runs as nobody, in a folder of its
# own that nobody may write (WAYLAND_DISPLAY is then a full path); root's
# own clients reach it all the same.
mkdir -m 700 "$runtime/sway"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$runtime/sway"
  chmod 711 "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env)
fi
env_for_sway=(XDG_RUNTIME_DIR="$runtime/sway" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" HOME="$runtime/sway"
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER="${CORVANE_WAYLAND_RENDERER:-pixman}" PATH="$PATH")
"${as_user[@]}" env "${env_for_sway[@]}" sway -c "$XDG_CONFIG_HOME/sway/config" >"$runtime/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do
  socket="$(find "$runtime/sway" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' -type s -printf '%f\n' 2>/dev/null | head -n1)"
  [ -n "$socket" ] && break
  sleep 0.05
done
[ -n "${socket:-}" ] || { echo "with-wayland: sway did not start:" >&2; cat "$runtime/sway.log" >&2; exit 1; }
# Clients find it by name in the runtime folder: WebKit's sandbox lets its
# web process reach only $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY.
ln -s "$runtime/sway/$socket" "$runtime/$socket"
export WAYLAND_DISPLAY="$socket"
export SWAYSOCK
for _ in $(seq 1 200); do
  SWAYSOCK="$(find "$runtime/sway" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n1)"
  [ -n "$SWAYSOCK" ] && swaymsg -t get_outputs >/dev/null 2>&1 && break
  sleep 0.05
done
swaymsg -t get_outputs 2>/dev/null | grep -q "\"$output\"" || {
  echo "with-wayland: sway has no output $output:" >&2
  cat "$runtime/sway.log" >&2
  exit 1
}

pipewire >"$runtime/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do [ -S "$runtime/pipewire-0" ] && break; sleep 0.05; done
[ -S "$runtime/pipewire-0" ] || { echo "with-wayland: PipeWire did not start:" >&2; cat "$runtime/pipewire.log" >&2; exit 1; }
wireplumber >"$runtime/wireplumber.log" 2>&1 &
pids+=($!)

# The portals are started by the bus when first asked, with this desktop's
# variables; the wlroots back end with the chooser above.
dbus-update-activation-environment WAYLAND_DISPLAY XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
  XDG_CONFIG_HOME SWAYSOCK
# Debian 12's xdg-desktop-portal-wlr (0.7.0) casts only where the compositor
# offers DMA-BUF, which a headless sway without a GPU does not; its cast over
# shared memory works once that one check is passed over. So this desktop
# runs a copy of that build with the check's jump made unconditional (any
# other build runs as it is).
xdpw=/usr/libexec/xdg-desktop-portal-wlr
if [ "$(sha256sum <"$xdpw" | cut -d' ' -f1)" = 0d42d4419042dc7b2865f8c6c474a92fc7028f26752d6adac01793325685f3c6 ] &&
  [ "$(od -An -tx1 -j $((0x8032)) -N2 "$xdpw" | tr -d " \n")" = 760a ]; then
  cp "$xdpw" "$runtime/xdg-desktop-portal-wlr"
  printf '\xeb' | dd of="$runtime/xdg-desktop-portal-wlr" bs=1 seek=$((0x8032)) conv=notrunc status=none
  xdpw="$runtime/xdg-desktop-portal-wlr"
fi
services="$CORVANE_SERVICES_DBUS_DIR"
cat >"$services/org.freedesktop.portal.Desktop.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.portal.Desktop
Exec=/usr/libexec/xdg-desktop-portal
EOF
cat >"$services/org.freedesktop.impl.portal.PermissionStore.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.impl.portal.PermissionStore
Exec=/usr/libexec/xdg-permission-store
EOF
cat >"$services/org.freedesktop.impl.portal.desktop.wlr.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.impl.portal.desktop.wlr
Exec=$xdpw -l ${CORVANE_WAYLAND_PORTAL_LOG:-ERROR} -c $XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config
EOF
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.ReloadConfig >/dev/null
# Started now, before any check's windows: the wlroots back end once ended
# when it came up while a window was being mapped.
gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
  -m org.freedesktop.DBus.Properties.Get org.freedesktop.portal.ScreenCast version >/dev/null ||
  { echo "with-wayland: the desktop portal did not start" >&2; exit 1; }
export CORVANE_WAYLAND_OUTPUT="$output" CORVANE_WAYLAND_SIZE="$size" CORVANE_WAYLAND_RUNTIME="$runtime"

"$@"

#!/usr/bin/env bash
# Builds the Debian package from the build folder, installs it in a clean
# folder (or, with CORVANE_PACKAGE_TEST_APT=1 as root, into the system with
# apt-get), and starts the installed program as a user would: no
# --automation, a fresh home. Passes when its window shows the welcome page,
# with the installed icon and the class its desktop entry names.
# Usage: installed_package.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: installed_package.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")/../.." && pwd)"
# An X server, session bus and sound server of its own: the window manager and
# panel started below must not reach another test's windows.
if [ -z "${CORVANE_PACKAGE_TEST_SERVERS:-}" ]; then
  export CORVANE_PACKAGE_TEST_SERVERS=1
  exec "$here/scripts/with-services.sh" "$0" "$@"
fi
logs="${CORVANE_TEST_LOG_DIR:-$build/test-logs/packaging}"
mkdir -p "$logs"
work="$(mktemp -d /tmp/corvane-package.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/program.err" ] && { echo "--- the program's error output:" >&2; tail -n 40 "$work/program.err" >&2; }
  exit 1
}
# Polls `$@` every 0.2 s, at most `$1` times.
poll() {
  local tries="$1"
  shift
  for _ in $(seq 1 "$tries"); do "$@" && return 0; sleep 0.2; done
  return 1
}

# The package, made the way a release makes it.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
deb="$(ls "$work"/package/corvane_*.deb)"
cp "$deb" "$logs/"
echo "package: $(basename "$deb")"

# What it holds, and that each of its dependencies is a package this system knows.
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for path in ./usr/bin/corvane ./usr/share/applications/com.corvane.desktop.desktop \
  ./usr/share/metainfo/com.corvane.desktop.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/com.corvane.desktop.svg \
  ./usr/share/icons/hicolor/48x48/apps/com.corvane.desktop.png \
  ./usr/share/icons/hicolor/256x256/apps/com.corvane.desktop.png; do
  grep -qx "$path" <<<"$contents" || fail "the package holds no $path"
done
# The program users run alone: no test build of it.
programs="$(grep '^\./usr/bin/.' <<<"$contents" || true)"
[ "$programs" = ./usr/bin/corvane ] || fail "the package holds other programs than corvane: $programs"
depends="$(dpkg-deb --field "$deb" Depends)"
echo "depends: $depends"
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libgstreamer1.0-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
  libcurl4 libzip4 libpulse0; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "the package does not depend on $needed"
done
apt-cache pkgnames >"$work/known-packages"
IFS=',' read -ra alternatives <<<"$depends"
for alternative in "${alternatives[@]}"; do
  found=""
  IFS='|' read -ra names <<<"$alternative"
  for name in "${names[@]}"; do
    name="$(awk '{print $1}' <<<"$name")"
    grep -qxF "$name" "$work/known-packages" && found=1
  done
  [ -n "$found" ] || fail "no Debian package satisfies the dependency \"$alternative\""
done

# Installed: into the system where asked and allowed, else into a clean folder.
if [ "${CORVANE_PACKAGE_TEST_APT:-}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get could not install the package"; }
  program=/usr/bin/corvane
else
  dpkg-deb --extract "$deb" "$work/root"
  program="$work/root/usr/bin/corvane"
fi
[ -x "$program" ] || fail "no program at $program"

# A fresh user, with a log file an earlier build left in the data folder.
home="$work/home"
mkdir -p "$home/.local/share/com.corvane.desktop/logs" "$work/run"
chmod 700 "$work/run"
echo "[2026-01-01][00:00:00][app_lib::updater][WARN] a line of an earlier build" \
  >"$home/.local/share/com.corvane.desktop/logs/Corvane.log"

# A window manager and a panel with a window list, for the screenshot.
if command -v openbox >/dev/null; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
fi
if command -v tint2 >/dev/null; then
  HOME="$work/panel-home" tint2 >"$work/tint2.log" 2>&1 &
  pids+=($!)
fi

env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
  HOME="$home" XDG_RUNTIME_DIR="$work/run" \
  "$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
pids+=("$program_pid")

window=""
find_window() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended with $(wait "$program_pid"; echo $?)"
  window="$(xdotool search --onlyvisible --class '^Corvane$' 2>/dev/null | head -n 1)"
  [ -n "$window" ]
}
poll 300 find_window || fail "no visible window of class Corvane appeared"
echo "window: $window $(xdotool getwindowname "$window")"

# The class the desktop entry's StartupWMClass names.
wm_class="$(xprop -id "$window" WM_CLASS)"
grep -q '"corvane", "Corvane"' <<<"$wm_class" || fail "the window's class is $wm_class"
# The icon from the installed theme folders: the fallback has one size only.
icon_has_sizes() { [ "$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | wc -l)" -ge 2 ]; }
icon_has_sizes || fail "the window does not carry the installed icon (sizes: $(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' '))"

# The welcome page: the interface settles signed out and keeps that hint in
# its storage, which only the running page does (not the picture drawn first).
storage="$home/.local/share/com.corvane.desktop/webview/data"
page_settled() { grep -rqaE 'cv-session-hint|c.v.-.s.e.s.s.i.o.n.-.h.i.n.t' "$storage" 2>/dev/null; }
distinct_colours() {
  import -window "$window" "$work/window.png" 2>/dev/null || return 1
  [ "$(identify -format '%k' "$work/window.png")" -ge 16 ]
}
poll 300 distinct_colours || fail "the window stayed blank"
# Flushed when the page settles or, at the latest, when the program closes.
if ! poll 100 page_settled; then
  kill -TERM "$program_pid"
  poll 100 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "the program did not end on SIGTERM"
  page_settled || fail "the interface never settled on the signed-out welcome page"
fi
cp "$work/window.png" "$logs/installed-window.png"
import -window root "$logs/installed-screen.png"

# The logs of the earlier build moved to the state folder, once.
moved="$home/.local/state/com.corvane.desktop/logs/Corvane.log"
grep -q "a line of an earlier build" "$moved" 2>/dev/null || fail "the earlier log file did not move to $moved"
[ ! -e "$home/.local/share/com.corvane.desktop/logs" ] || fail "the old log folder is still there"
[ -d "$home/.cache/com.corvane.desktop/webview" ] || fail "no web cache folder under ~/.cache"
echo "ok: the installed program reached the welcome page ($logs/installed-window.png)"

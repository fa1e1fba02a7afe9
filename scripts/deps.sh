#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine: system packages and the
# web UI's npm packages. Safe to run again; does nothing when all is there.
#
#   scripts/deps.sh [--system | --npm]   one part only (scripts/build.sh
#                                        installs the npm packages itself)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
part="${1:-all}"
case "$part" in
  all | --system | --npm) ;;
  *) echo "usage: scripts/deps.sh [--system | --npm]" >&2 && exit 2 ;;
esac

packages=(
  cmake g++ make ninja-build pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libpulse-dev
  libxcb1-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-shm0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libcurl4-openssl-dev libsodium-dev nlohmann-json3-dev libzip-dev libbrotli-dev libturbojpeg0-dev
  libsecret-1-dev libfmt-dev libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev
  xvfb xauth pulseaudio pulseaudio-utils dbus dbus-x11 gnome-keyring libsecret-tools
  webkit2gtk-driver chromium x11-utils x11-xserver-utils xdotool openbox imagemagick sox
  espeak-ng pocketsphinx pocketsphinx-en-us python3-pocketsphinx
  # the PDF export's fallback faces: DejaVu Sans for symbols and other scripts, Noto Sans CJK
  fonts-noto-cjk
  fonts-dejavu-core ca-certificates openssl xdg-utils clang-format
  # the native lint (scripts/lint-native.sh)
  clang-tidy
  # network namespaces for the real-window lanes (ip netns)
  iproute2
  poppler-utils python3-docx libreoffice-writer-nogui unzip
  gstreamer1.0-plugins-bad gstreamer1.0-libav ffmpeg
  gstreamer1.0-tools
  gstreamer1.0-plugins-good
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  # heif-enc makes the HEIC photos of the supplementary-files checks
  libheif-examples
  # real pointer input for the native unload-confirm check
  libxtst-dev
  # the screen capture pipeline's check sets an Xlib error handler
  libx11-dev
  # the application icon drawn from its SVG; the desktop entry and metadata checked;
  # the Debian package made (dpkg-shlibdeps) and its installed window seen in a panel
  librsvg2-bin desktop-file-utils appstream dpkg-dev file tint2
  # screen recording on Wayland (scripts/with-wayland.sh): a headless sway, PipeWire,
  # the desktop portal with its wlroots back end, GStreamer's PipeWire source
  sway pipewire wireplumber xdg-desktop-portal xdg-desktop-portal-wlr gstreamer1.0-pipewire
  # the cast's end seen on its PipeWire remote (screen_capture/portal)
  libpipewire-0.3-dev
)
# Node.js 20 or newer; Debian's own is older, so only install it when none is there.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
[[ "$part" == "--npm" ]] && packages=()
if ((${#packages[@]})); then
  # One query for all: a package dpkg has never heard of is not listed.
  declare -A installed=()
  while read -r name status; do
    [[ "$status" == "install ok installed" ]] && installed[${name%%:*}]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
  for p in "${packages[@]}"; do
    [[ -n "${installed[$p]+x}" ]] || missing+=("$p")
  done
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

[[ "$part" == "--system" ]] && exit 0
# npm packages, only when the lock file changed since the last install; the
# two folders side by side.
npm_install() {
  local dir="$1"
  [ -f "$here/$dir/package-lock.json" ] || return 0
  local stamp="$here/$dir/node_modules/.corvane-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$stamp" "$here/$dir/package-lock.json"; then
    (cd "$here/$dir" && npm ci --no-audit --no-fund)
    # A package without dependencies gets no node_modules of its own.
    mkdir -p "$here/$dir/node_modules"
    cp "$here/$dir/package-lock.json" "$stamp"
  fi
}
npm_install standin &
standin=$!
npm_install apps/desktop/web
wait "$standin"

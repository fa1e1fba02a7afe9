#!/usr/bin/env bash
# Builds the web UI, then the native program that embeds it.
# Usage: scripts/build.sh [TARGET...]   (default: everything, tests and package
# files included; scripts/run.sh asks for the program alone: corvane)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_type="${CORVANE_BUILD_TYPE:-RelWithDebInfo}"
# The interface needs its API address at build time; default to the local
# stand-in, which answers under /api.
export VITE_API_BASE_URL="${VITE_API_BASE_URL:-http://127.0.0.1:${CORVANE_STANDIN_PORT:-8787}/api}"
# A service on the loopback over plain http is let through the page policy of
# this build only; any other address leaves the shipped policy untouched.
local_origin=""
if [[ "$VITE_API_BASE_URL" =~ ^(http://(127\.0\.0\.1|localhost):[1-9][0-9]*)(/.*)?$ ]]; then
  local_origin="${BASH_REMATCH[1]}"
  # The stand-in answers realtime speech-to-text on the same port.
  export VITE_SPEECH_TO_TEXT_URL="${VITE_SPEECH_TO_TEXT_URL:-ws://${local_origin#http://}}"
  # And the notes' collaboration, so the real-window checks reach it too.
  export VITE_COLLAB_SERVER_URL="${VITE_COLLAB_SERVER_URL:-ws://${local_origin#http://}/collaboration}"
fi
# The interface: its type check beside its bundling (npm run build runs them
# one after the other).
web_build=(bash -c '"$1/scripts/deps.sh" --npm && cd "$1/apps/desktop/web" && {
  npx tsc -b &
  npx vite build && wait $! || { code=$? && wait && exit "$code"; }
}' _ "$here")
# Ninja for a new build folder: it compiles a target's sources while the
# libraries it links still build, where make waits for them. A folder made
# with another generator keeps it.
generator=()
[[ -f "$here/build/CMakeCache.txt" ]] || generator=(-G Ninja)
configure() {
  cmake -S "$here" -B "$here/build" "${generator[@]}" -DCMAKE_BUILD_TYPE="$build_type" \
    -DCORVANE_LOCAL_SERVICE_ORIGIN="$local_origin" >/dev/null
}
targets=()
for target in "$@"; do targets+=(--target "$target"); done
if ((${#targets[@]})); then
  configure
  "${web_build[@]}"
  cmake --build "$here/build" -j"$(nproc)" "${targets[@]}"
  exit
fi
# The whole build: the native side is configured and compiled while the
# interface builds, and the embedding of the interface waits for it under this
# lock (apps/desktop/native/embedded_ui). flock -o keeps the lock in its own
# process, so nothing the web build leaves running holds it. The compile
# keeps its normal priority: run lower on a machine busy with anything else,
# it got a tenth of the cores.
mkdir -p "$here/build"
lock="$here/build/ui-build.lock"
web_log="$(mktemp)"
trap 'rm -f "$web_log"' EXIT
flock -o "$lock" "${web_build[@]}" >"$web_log" 2>&1 &
web=$!
while kill -0 "$web" 2>/dev/null && flock -n "$lock" true; do sleep 0.05; done
native=0
configure && cmake --build "$here/build" -j"$(nproc)" || native=$?
web_code=0
wait "$web" || web_code=$?
cat "$web_log"
((web_code == 0)) || { echo "build: the web interface did not build" >&2 && exit "$web_code"; }
exit "$native"

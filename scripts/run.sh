#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program.
# Without --api it runs against the local stand-in service with demo data.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
api=""
while (($#)); do
  case "$1" in
    --api) api="${2:?--api needs an address}"; shift 2 ;;
    --api=*) api="${1#--api=}"; shift ;;
    *) echo "usage: scripts/run.sh [--api https://service.example]" >&2; exit 2 ;;
  esac
done
"$here/scripts/deps.sh"
use_standin=""
if [ -z "$api" ] && [ -x "$here/standin/start.sh" ]; then
  use_standin=1
  port="${CORVANE_STANDIN_PORT:-8787}"
  # The stand-in serves the API under this path only, as the service does.
  base_path="/api"
  api="http://127.0.0.1:$port$base_path"
fi
export VITE_API_BASE_URL="${api:-http://127.0.0.1:8787/api}"
# The stand-in serves the notes' collaboration on its own port.
if [ -n "$use_standin" ]; then
  export VITE_COLLAB_SERVER_URL="${VITE_COLLAB_SERVER_URL:-ws://127.0.0.1:$port/collaboration}"
fi
# Guests open the copied link "<web base>/join/<id>" in a browser on this
# machine: the same production build, served on the loopback beside the program.
guest_port="${CORVANE_GUEST_PORT:-4173}"
export VITE_WEB_BASE_URL="${VITE_WEB_BASE_URL:-http://127.0.0.1:$guest_port}"
# The program and its interface only; scripts/test.sh builds the tests.
"$here/scripts/build.sh" corvane
# The stand-in's session media, made once into the build folder.
if [ -n "$use_standin" ]; then "$here/scripts/make-session-media.sh"; fi
if [ -n "$use_standin" ]; then
  # Started after the build so its demo sign-in is the last thing printed.
  "$here/standin/start.sh" --port "$port" --base-path "$base_path" &
  standin_pid=$!
  trap 'kill $standin_pid 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    kill -0 "$standin_pid" 2>/dev/null || { echo "the stand-in service did not start" >&2; exit 1; }
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
fi
(cd "$here/apps/desktop/web" && exec npx vite preview --host 127.0.0.1 --port "$guest_port" --strictPort >/dev/null) &
guest_pid=$!
trap 'kill $guest_pid 2>/dev/null || true; kill ${standin_pid:-} 2>/dev/null || true' EXIT
echo "guest links open at $VITE_WEB_BASE_URL/join/<session id>"
# Links of the "corvane" scheme open this build (the program registers nothing itself).
"$here/scripts/install-desktop-entry.sh" "$here/build/apps/desktop/native/corvane" ||
  echo "could not register the corvane: link handler; links will not open the program" >&2
"$here/build/apps/desktop/native/corvane"

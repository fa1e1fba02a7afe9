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
if [ -z "$api" ] && [ -x "$here/standin/start.sh" ]; then
  port="${CORVANE_STANDIN_PORT:-8787}"
  "$here/standin/start.sh" --port "$port" &
  standin_pid=$!
  trap 'kill $standin_pid 2>/dev/null || true' EXIT
  api="http://127.0.0.1:$port/api"
fi
export VITE_API_BASE_URL="${api:-http://127.0.0.1:8787/api}"
"$here/scripts/build.sh"
"$here/build/apps/desktop/native/corvane"

#!/usr/bin/env bash
# Builds the web UI, then the native program that embeds it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_type="${CORVANE_BUILD_TYPE:-RelWithDebInfo}"
# The interface needs its API address at build time; default to the local stand-in.
export VITE_API_BASE_URL="${VITE_API_BASE_URL:-http://127.0.0.1:8787}"
(cd "$here/apps/desktop/web" && npm run build)
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$here/build" -j"$(nproc)"

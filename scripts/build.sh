#!/usr/bin/env bash
# Builds the web UI, then the native program that embeds it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_type="${CORVANE_BUILD_TYPE:-RelWithDebInfo}"
(cd "$here/apps/desktop/web" && npm run build)
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$here/build" -j"$(nproc)"

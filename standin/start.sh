#!/usr/bin/env bash
# Starts the local stand-in of the service: standin/start.sh --port N
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec node "$here/src/main.js" "$@"

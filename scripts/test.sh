#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: native (CTest) and
# web UI (Vitest, Playwright), with the servers they need.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# The npm packages come with the build, beside the native compile.
"$here/scripts/deps.sh" --system
"$here/scripts/build.sh"
# The suites start servers of their own; these need no microphones.
CORVANE_TEST_MICROPHONES=0 exec "$here/scripts/with-services.sh" "$here/scripts/test-suites.sh"

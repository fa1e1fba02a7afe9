#!/usr/bin/env bash
# Builds and runs the native benchmarks; each prints its figures.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$here" -B "$here/build" >/dev/null
cmake --build "$here/build" -j4 --target bench_capture_listing bench_system_audio bench_assets bench_update_package bench_sound_recording bench_screen_recording corvane_moving_window
"$here/scripts/with-services.sh" bash -c "'$here/build/bench/bench_capture_listing'; '$here/build/bench/bench_system_audio'; '$here/build/bench/bench_assets'; '$here/build/bench/bench_update_package'; '$here/build/bench/bench_sound_recording'; CORVANE_MOVING_WINDOW='$here/build/apps/desktop/native/tests/corvane_moving_window' '$here/build/bench/bench_screen_recording'"

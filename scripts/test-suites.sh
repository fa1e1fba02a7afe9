#!/usr/bin/env bash
# The suites, run inside with-services.sh, side by side in lanes (scripts/lanes.sh):
# each suite under servers of its own, its output in build/test-logs/suites/ and
# printed whole when it ends, then a table. Every suite runs; the exit code says
# whether any failed. The longest start first; fixtures and each web bundle are
# made once, before the suites that share them.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/lanes.sh"
# Real-window checks in lanes of their own, each in a network namespace with
# its own loopback, so each check's stand-in takes the port the program was
# built for; the lanes take the checks from one queue, longest first. Three
# eighths of the cores (three on eight, one on two or four), leaving at least
# one lane to the rest; one without a namespace to give each (not root).
window_lanes="${CORVANE_WINDOW_LANES:-$((lanes_cores * 3 / 8 > 1 ? lanes_cores * 3 / 8 : 1))}"
((window_lanes < lanes)) || window_lanes=$((lanes - 1))
if ! ip netns add "corvane-probe-$$" 2>/dev/null; then
  echo "== no network namespaces here (needs root): one real-window lane"
  window_lanes=1
else
  ip netns del "corvane-probe-$$"
fi
# The other lanes' suites: the native suite takes one such lane's share of the
# cores, vitest a bounded number of workers.
other_lanes=$((lanes - window_lanes))
ctest_jobs="$((other_lanes > 2 ? other_lanes : 2))"
vitest_workers="$((other_lanes > 2 ? other_lanes - 1 : 1))"
window_queue="$here/build/test-logs/window-queue"
"$here/scripts/window-lane.sh" --make-queue "$window_queue"
for k in $(seq 1 "$window_lanes"); do
  run --own-servers "native real-window checks, lane $k of $window_lanes (a failed one runs once more)" \
    "$here/scripts/window-lane.sh" --queue "$window_queue"
done
# What the Chromium suites need comes first: they are most of the work.
run "session media and HEIC photos (made once)" bash -c "'$here/scripts/make-session-media.sh' && '$here/scripts/make-heic-fixtures.sh'"
run "web bundles (each built once)" bash -c "cd '$here/apps/desktop/web' && node e2e/bundle.mjs --all --jobs 2"
# clang-tidy takes no lane and only the cores the suites leave idle, so it
# neither waits for the rest nor slows the real-window media checks (their
# playback stalled and the pop-out mirror lagged with it beside them at
# normal priority).
run --beside "native (lint: clang-tidy over the program's sources)" "$here/scripts/lint-native.sh" -j "$lanes_cores"
run "web (vitest)" bash -c "cd '$here/apps/desktop/web' && npx vitest run --maxWorkers=$vitest_workers"
run "native (ctest, no window)" ctest --test-dir "$here/build" --output-on-failure -j"$ctest_jobs" --timeout 300 -LE '^(display|package|wayland)$'
# Screen recording on a Wayland desktop of its own: headless sway, PipeWire, the desktop portal.
run --own-servers "native Wayland checks (headless sway, PipeWire, desktop portal)" \
  "$here/scripts/with-wayland.sh" ctest --test-dir "$here/build" --output-on-failure --timeout 300 -L '^wayland$'
# The Debian package: built, installed in a clean folder, started under X servers of its own.
run "Debian package (built, installed, started to the welcome page)" ctest --test-dir "$here/build" --output-on-failure -L '^package$'
need "session media and HEIC photos (made once)"
need "web bundles (each built once)"
# The suites below serve those bundles as built; none rebuilds one another is serving.
export CORVANE_E2E_PREBUILT=1
# Longest first (as measured on 8 cores), the lints last to fill the gaps.
run "web (session page in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:session"
run "web (settings dialog and accessibility in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:settings"
run "web (library pages in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:library-pages"
run "web (captioner page in Chromium against the speech, collaboration and upload stand-ins)" bash -c "cd '$here/apps/desktop/web' && npm run test:captioner"
run "web (sharing folders in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:library"
run "web (kit gallery and release page in Chromium)" bash -c "cd '$here/apps/desktop/web' && npm run test:e2e"
run "web (notes editor in Chromium against the collaboration stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:notes"
run "web (notes exports in Chromium: save dialog, document readers, print window)" bash -c "cd '$here/apps/desktop/web' && npm run test:exports"
run "web (uploads in parts, recording save and recovery in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:upload"
run "web (guest link and caption review in Chromium, production build from 127.0.0.1)" bash -c "cd '$here/apps/desktop/web' && npm run test:guest"
run "web (shell pages in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:shell"
run "web (study assistant in Chromium with the scripted voice agent)" bash -c "cd '$here/apps/desktop/web' && npm run test:assistant"
run "web (note-taker dashboard in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:notetaker"
run "web (selection toolbar, writing tools and quiz in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:writing"
run "web (Kestrum devices in Chromium against the device mock and the scripted preview room)" bash -c "cd '$here/apps/desktop/web' && npm run test:kestrum"
run "web (bookmarks and supplementary files in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:bookmarks"
run "web (guided tour in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:links"
run "web (screen recording in Chromium with its own capture, against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:screen-recording"
run "stand-in service (node test)" bash -c "'$here/scripts/make-session-media.sh' && cd '$here/standin' && node --test --test-concurrency=$vitest_workers test/*.test.js"
run "web (microphone recording and the pill in Chromium against the stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:recording"
run "web (live captioning in Chromium against the speech stand-in)" bash -c "cd '$here/apps/desktop/web' && npm run test:live-caption"
run "web (embedded page in the real window)" bash -c "cd '$here/apps/desktop/web' && npm run test:window"
run "web (lint: layers, import cycles, typescript-eslint)" bash -c "cd '$here/apps/desktop/web' && npx eslint ."
run "stand-in (lint)" bash -c "cd '$here/standin' && npx eslint ."
run "web and stand-in (format: prettier --check)" bash -c "cd '$here' && apps/desktop/web/node_modules/.bin/prettier --check apps/desktop/web standin"
finish

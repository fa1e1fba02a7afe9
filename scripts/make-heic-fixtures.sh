#!/usr/bin/env bash
# Makes the HEIC photos of the supplementary-files checks once, cached in the
# build folder: a generated JPEG encoded by heif-enc (IMG_0001.HEIC) and a
# copy cut off halfway (cut-off.heic), which no decoder can read.
# Needs ffmpeg and heif-enc (libheif-examples; scripts/deps.sh installs them).
# usage: scripts/make-heic-fixtures.sh [out-dir]   (default build/heic-fixtures)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/build/heic-fixtures}"
version="1"
if [[ -f "$out/.stamp" && "$(cat "$out/.stamp")" == "$version" ]]; then exit 0; fi
# Suites running side by side may ask at once: one makes the files, the others
# wait for it and find them made.
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
if [[ -f "$out/.stamp" && "$(cat "$out/.stamp")" == "$version" ]]; then exit 0; fi
for tool in ffmpeg heif-enc; do
  command -v "$tool" >/dev/null || { echo "make-heic-fixtures: $tool is missing (run scripts/deps.sh)" >&2; exit 1; }
done
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=640x480" -frames:v 1 -q:v 3 "$work/photo.jpg"
heif-enc -q 80 "$work/photo.jpg" -o "$out/IMG_0001.HEIC" >/dev/null
size=$(stat -c %s "$out/IMG_0001.HEIC")
head -c $((size / 2)) "$out/IMG_0001.HEIC" >"$out/cut-off.heic"
echo "$version" >"$out/.stamp"

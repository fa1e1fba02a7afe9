#!/usr/bin/env bash
# Makes the speech fixture of the live-captioning tests: three spoken
# sentences, 2 s of silence after each, as a 48 kHz mono 16-bit WAV.
# usage: scripts/make-speech-fixture.sh OUT.wav
set -euo pipefail
out="${1:?usage: make-speech-fixture.sh OUT.wav}"
for tool in espeak-ng sox; do
  command -v "$tool" >/dev/null || { echo "make-speech-fixture: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sentences=(
  "Welcome to the lecture on renewable energy."
  "Today we compare solar panels with wind turbines."
  "Please write down the three main ideas."
)
parts=()
i=0
for s in "${sentences[@]}"; do
  espeak-ng -v en-us -s 150 -w "$work/raw$i.wav" "$s"
  sox "$work/raw$i.wav" -r 48000 -c 1 -b 16 "$work/part$i.wav" pad 0 2
  parts+=("$work/part$i.wav")
  i=$((i + 1))
done
sox "${parts[@]}" "$work/all.wav"
mv "$work/all.wav" "$out"

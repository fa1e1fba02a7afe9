#!/usr/bin/env bash
# Makes the stand-in's session media once and caches it in the build folder:
#  lecture.wav + lecture-words.json  every word spoken alone by espeak-ng and
#                                    joined by sox, so each word's time is exact
#  lecture-video.webm                VP8 picture and Opus sound by gst-launch-1.0
#  lecture-dub.wav + lecture-dub-words.json  the same words in other voices
#                                    and at another rate (a reading voice's dub)
#  speech.mp3                        a short MP3 by GStreamer's lame (text-to-speech)
# Needs espeak-ng, sox and gstreamer1.0-tools (scripts/deps.sh installs them).
# usage: scripts/make-session-media.sh [out-dir]   (default build/session-media)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/build/session-media}"
version="3"
if [[ -f "$out/.stamp" && "$(cat "$out/.stamp")" == "$version" ]]; then exit 0; fi
# Suites running side by side may ask at once: one makes the files, the others
# wait for it and find them made.
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
if [[ -f "$out/.stamp" && "$(cat "$out/.stamp")" == "$version" ]]; then exit 0; fi
for tool in espeak-ng sox soxi gst-launch-1.0; do
  command -v "$tool" >/dev/null || { echo "make-session-media: $tool is missing (run scripts/deps.sh)" >&2; exit 1; }
done
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two speakers take turns; the first voice is lower.
script=(
  "0:Today" "0:we" "0:look" "0:at" "0:motion." "0:Forces" "0:act" "0:on" "0:bodies."
  "1:Does" "1:friction" "1:count" "1:as" "1:a" "1:force?"
  "0:Yes." "0:Friction" "0:opposes" "0:motion" "0:between" "0:surfaces."
  "1:Thank" "1:you." "1:That" "1:helps" "1:a" "1:lot."
)
rate=16000
gap="0.15"
sox -n -r "$rate" -c 1 -b 16 "$work/gap.wav" trim 0 "$gap"

# speak <out.wav> <out-words.json> <words per minute> <voice of speaker 0> <voice of speaker 1>
speak() {
  local wav="$1" words="$2" wpm="$3"
  local voices=("$4" "$5")
  local parts=() json="[" t="0.3" i=0
  sox -n -r "$rate" -c 1 -b 16 "$work/lead.wav" trim 0 "$t"
  parts+=("$work/lead.wav")
  for entry in "${script[@]}"; do
    local speaker="${entry%%:*}" word="${entry#*:}"
    local raw="$work/raw-$wpm-$i.wav" clip="$work/word-$wpm-$i.wav"
    espeak-ng -v "${voices[$speaker]}" -s "$wpm" -w "$raw" -- "$word"
    # Trimmed of espeak's own leading and trailing silence, so the word fills its span.
    sox "$raw" -r "$rate" -c 1 -b 16 "$clip" silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
    local len end
    len="$(soxi -D "$clip")"
    end="$(awk -v a="$t" -v b="$len" 'BEGIN { printf "%.3f", a + b }')"
    [[ $i -gt 0 ]] && json+=","
    local text="${word//\"/\\\"}"
    json+="{\"text\":\"$text\",\"start\":$t,\"end\":$end,\"speaker_id\":$speaker}"
    parts+=("$clip" "$work/gap.wav")
    t="$(awk -v a="$end" -v g="$gap" 'BEGIN { printf "%.3f", a + g }')"
    i=$((i + 1))
  done
  sox "${parts[@]}" "$wav"
  printf '%s\n' "$json]" > "$words"
}
speak "$out/lecture.wav" "$out/lecture-words.json" 165 "en+m3" "en+f3"
speak "$out/lecture-dub.wav" "$out/lecture-dub-words.json" 130 "en+f5" "en+m7"

espeak-ng -v en+f5 -s 150 -w "$work/speech.wav" -- "This is the reading voice."
gst-launch-1.0 -q filesrc location="$work/speech.wav" ! wavparse ! audioconvert ! audioresample ! \
  lamemp3enc ! filesink location="$out/speech.mp3"

gst-launch-1.0 -q \
  videotestsrc num-buffers=150 pattern=ball ! video/x-raw,width=640,height=360,framerate=30/1 ! vp8enc deadline=1 ! queue ! mux. \
  audiotestsrc num-buffers=250 wave=sine freq=440 volume=0.2 ! audio/x-raw,rate=48000,channels=1 ! audioconvert ! opusenc ! queue ! mux. \
  webmmux name=mux ! filesink location="$out/lecture-video.webm"

echo "$version" > "$out/.stamp"

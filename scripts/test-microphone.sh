#!/usr/bin/env bash
# Real microphones for the tests, on the PulseAudio server of with-services.sh:
# each is a null sink whose monitor is remapped as an ordinary input source,
# with a sine tone played into the sink, so a recorder hears what a real
# microphone would give it (WebKit's mock device is not used for recording).
#
#   test-microphone.sh setup            both microphones, tones on, the first the default input
#   test-microphone.sh tone on|off [MIC]  starts or stops MIC's tone (silence while off)
#   test-microphone.sh unplug [MIC]     unloads MIC's source, as a pulled plug
#   test-microphone.sh plug [MIC]       loads it again (the default input again if it was)
#   test-microphone.sh teardown         stops the tones
#
# MIC is corvane_mic (the default, "Corvane Microphone", 660 Hz) or
# corvane_mic2 ("Corvane Headset", 880 Hz). The system sound's tone of the
# screen-recording check is 440 Hz, so all three can be told apart.
# State (tone pids, module ids) lives in CORVANE_TEST_MIC_DIR, which
# with-services.sh exports.
set -euo pipefail
state="${CORVANE_TEST_MIC_DIR:?test-microphone.sh runs under scripts/with-services.sh}"
mkdir -p "$state"

mics=(corvane_mic corvane_mic2)
declare -A description=([corvane_mic]="Corvane Microphone" [corvane_mic2]="Corvane Headset")
declare -A frequency=([corvane_mic]=660 [corvane_mic2]=880)

known() {
  [[ -n "${description[$1]+x}" ]] || { echo "test-microphone: unknown microphone '$1' (${mics[*]})" >&2; exit 2; }
}

# Waits, with a bound, until pactl lists NAME among KIND (sinks, sources, sink-inputs).
await_listed() {
  local kind="$1" pattern="$2"
  for _ in $(seq 1 100); do
    pactl list short "$kind" 2>/dev/null | grep -q -- "$pattern" && return 0
    sleep 0.05
  done
  echo "test-microphone: '$pattern' did not appear among the $kind" >&2
  return 1
}

load_source() {
  local mic="$1" id
  # device.class "sound" makes it an ordinary input, not a monitor, for device lists.
  id="$(pactl load-module module-remap-source source_name="$mic" master="${mic}_sink.monitor" \
    "source_properties=\"device.description='${description[$mic]}' device.class=sound device.form_factor=microphone\"")"
  echo "$id" >"$state/$mic.module"
  await_listed sources "	$mic	"
}

tone_on() {
  local mic="$1"
  tone_running "$mic" && return 0
  # Live, so it plays in real time however long the run lasts.
  setsid gst-launch-1.0 -q audiotestsrc wave=sine freq="${frequency[$mic]}" volume=0.4 is-live=true \
    ! audioconvert ! pulsesink device="${mic}_sink" client-name="corvane-tone-$mic" \
    </dev/null >"$state/$mic.tone.log" 2>&1 &
  echo $! >"$state/$mic.tone"
  # Playing once its stream is on the sink.
  for _ in $(seq 1 100); do
    pactl list sink-inputs 2>/dev/null | grep -q "application.name = \"corvane-tone-$mic\"" && return 0
    sleep 0.05
  done
  echo "test-microphone: the tone of $mic did not start: $(cat "$state/$mic.tone.log")" >&2
  return 1
}

tone_running() {
  [[ -s "$state/$1.tone" ]] && kill -0 "$(cat "$state/$1.tone")" 2>/dev/null
}

tone_off() {
  local mic="$1" pid
  [[ -s "$state/$mic.tone" ]] || return 0
  pid="$(cat "$state/$mic.tone")"
  rm -f "$state/$mic.tone"
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
}

case "${1:-}" in
  setup)
    for mic in "${mics[@]}"; do
      pactl load-module module-null-sink sink_name="${mic}_sink" \
        "sink_properties=\"device.description='${description[$mic]} feed'\"" >"$state/$mic.sink"
      await_listed sinks "	${mic}_sink	"
      load_source "$mic"
      tone_on "$mic"
    done
    pactl set-default-source corvane_mic
    ;;
  tone)
    mic="${3:-corvane_mic}"
    known "$mic"
    case "${2:-}" in
      on) tone_on "$mic" ;;
      off) tone_off "$mic" ;;
      *) echo "usage: test-microphone.sh tone on|off [MIC]" >&2; exit 2 ;;
    esac
    ;;
  unplug)
    mic="${2:-corvane_mic}"
    known "$mic"
    [[ -s "$state/$mic.module" ]] || { echo "test-microphone: $mic is not plugged in" >&2; exit 1; }
    if [[ "$(pactl get-default-source)" == "$mic" ]]; then touch "$state/$mic.default"; else rm -f "$state/$mic.default"; fi
    pactl unload-module "$(cat "$state/$mic.module")"
    rm -f "$state/$mic.module"
    ;;
  plug)
    mic="${2:-corvane_mic}"
    known "$mic"
    [[ -s "$state/$mic.module" ]] && exit 0
    load_source "$mic"
    if [[ -e "$state/$mic.default" ]]; then pactl set-default-source "$mic"; fi
    ;;
  teardown)
    for mic in "${mics[@]}"; do tone_off "$mic"; done
    ;;
  *)
    sed -n '2,17p' "$0" >&2
    exit 2
    ;;
esac

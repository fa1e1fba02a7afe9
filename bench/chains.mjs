// The recording chains the program runs, written for gst-launch-1.0: the
// floors the program's recordings are measured against.

// The balanced preset's rate for 1920x1080 at 30 fps (0.05 bit per pixel and frame).
export const SCREEN_BITS_PER_SECOND = Math.floor(1920 * 1080 * 30 * 0.05);

const voice = 'audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1';
const mix = 'audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2';
const sink = (out) => (out ? `filesink location=${out}` : 'fakesink') + ' sync=false async=false';

// The microphone with voice processing (the default output's monitor as the
// echo reference), level, Opus, WebM.
export function microphoneChain(mic, out) {
  return [
    `pulsesrc device=${mic} ! audioconvert ! audioresample ! ${voice}`,
    '! webrtcdsp high-pass-filter=true echo-cancel=true noise-suppression=true gain-control=true voice-detection=false probe=p',
    '! level interval=100000000 ! queue max-size-time=2000000000 max-size-buffers=0 max-size-bytes=0',
    `! opusenc bitrate=64000 ! webmmux streamable=true ! ${sink(out)}`,
    `pulsesrc device=@DEFAULT_MONITOR@ ! audioconvert ! audioresample ! ${voice} ! webrtcechoprobe name=p ! fakesink sync=false async=false`,
  ].join(' ');
}

// The whole 1920x1080 screen at 30 fps in VP8 with the 640 px JPEG preview
// branch, and the default output's monitor and the microphone (through
// webrtcdsp, the monitor its echo reference) mixed into one Opus track.
export function screenChain(mic, out) {
  return [
    'ximagesrc use-damage=false show-pointer=true startx=0 starty=0 endx=1919 endy=1079 ! video/x-raw,framerate=30/1',
    '! videorate ! video/x-raw,framerate=30/1 ! videoconvert ! videoscale',
    '! video/x-raw,format=I420,width=1920,height=1080,pixel-aspect-ratio=1/1 ! tee name=t',
    't. ! queue leaky=downstream max-size-buffers=0 max-size-time=1000000000 max-size-bytes=33554432',
    `! vp8enc deadline=1 cpu-used=8 threads=1 end-usage=cbr target-bitrate=${SCREEN_BITS_PER_SECOND} keyframe-max-dist=60`,
    '! queue max-size-buffers=0 max-size-bytes=0 max-size-time=30000000000 ! mux.',
    't. ! queue leaky=downstream max-size-buffers=2 ! videorate drop-only=true ! video/x-raw,framerate=2/1',
    '! videoscale ! video/x-raw,width=640,height=360 ! jpegenc quality=70 ! fakesink sync=false async=false',
    `audiomixer name=amix start-time-selection=first ! ${mix} ! audioconvert ! opusenc bitrate=128000`,
    '! queue max-size-buffers=0 max-size-bytes=0 max-size-time=30000000000 ! mux.',
    'pulsesrc device=@DEFAULT_MONITOR@ ! audioconvert ! audioresample',
    '! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2 ! webrtcechoprobe name=p',
    `! level interval=200000000 ! audioconvert ! ${mix} ! queue max-size-time=1000000000 ! amix.`,
    `pulsesrc device=${mic} ! audioconvert ! audioresample ! ${voice}`,
    '! webrtcdsp high-pass-filter=true echo-cancel=true noise-suppression=true gain-control=true voice-detection=false probe=p',
    `! level interval=200000000 ! audioconvert ! ${mix} ! queue max-size-time=1000000000 ! amix.`,
    `webmmux name=mux streamable=true ! ${sink(out)}`,
  ].join(' ');
}

#!/usr/bin/python3
# Speech recogniser of the speech stand-in: Debian's pocketsphinx with its
# US English model, kept loaded for one realtime session.
#
# stdin: records of one type byte and a 4-byte little-endian length, then
#   the payload: b"A" 16 kHz 16-bit mono PCM of the current segment,
#   b"E" end of the segment, b"Q" quit.
# stdout: one JSON object per line: {"type": "ready"}, {"type": "partial",
#   "text"} after audio that changed the hypothesis, {"type": "final",
#   "text", "words": [{"text", "start", "end"}]} after b"E" (seconds from
#   the segment's start).
import json
import re
import struct
import sys

MODEL = "/usr/share/pocketsphinx/model/en-us"
FRAMES_PER_SECOND = 100.0


def emit(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def clean(word):
    if word.startswith("<") or word.startswith("[") or word.startswith("++"):
        return None
    return re.sub(r"\(\d+\)$", "", word)


def main():
    from pocketsphinx import Decoder

    config = Decoder.default_config()
    config.set_string("-hmm", MODEL + "/en-us")
    config.set_string("-lm", MODEL + "/en-us.lm.bin")
    config.set_string("-dict", MODEL + "/cmudict-en-us.dict")
    config.set_string("-logfn", "/dev/null")
    decoder = Decoder(config)
    emit({"type": "ready"})
    in_utt = False
    last = ""
    stdin = sys.stdin.buffer
    while True:
        head = stdin.read(5)
        if len(head) < 5:
            break
        kind = head[0:1]
        (size,) = struct.unpack("<I", head[1:5])
        payload = stdin.read(size) if size else b""
        if kind == b"A":
            if not in_utt:
                decoder.start_utt()
                in_utt = True
                last = ""
            decoder.process_raw(payload, False, False)
            hyp = decoder.hyp()
            text = hyp.hypstr.strip() if hyp else ""
            if text != last:
                last = text
                emit({"type": "partial", "text": text})
        elif kind == b"E":
            words = []
            text = ""
            if in_utt:
                decoder.end_utt()
                in_utt = False
                for seg in decoder.seg():
                    w = clean(seg.word)
                    if w:
                        words.append({"text": w, "start": seg.start_frame / FRAMES_PER_SECOND, "end": (seg.end_frame + 1) / FRAMES_PER_SECOND})
                text = " ".join(w["text"] for w in words)
            emit({"type": "final", "text": text, "words": words})
        elif kind == b"Q":
            break


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the program's own sound scheme: short synthesized tones (sine partials under a soft
attack and an exponential decay) for a few program events, each a compressed RIFF WAVE file
in a data-plugin container of the sound-scheme kind.

Usage: make_sound_scheme.py OUTPUT.wzb
"""
import io
import math
import struct
import sys
import wave
import zlib

RATE = 22050
KIND = 0xAFE54C04

# Event tag -> notes: (frequency in Hz, start in seconds, length in seconds).
C5, E5, G5, A4, C6, F4, D5 = 523.25, 659.25, 783.99, 440.0, 1046.5, 349.23, 587.33
SOUNDS = {
    "START": [(C5, 0.0, 0.18), (E5, 0.12, 0.18), (G5, 0.24, 0.35)],
    "EXIT": [(G5, 0.0, 0.18), (E5, 0.12, 0.18), (C5, 0.24, 0.35)],
    "WARNINGMSG": [(A4, 0.0, 0.25), (A4, 0.15, 0.25)],
    "ERRORMSG": [(F4, 0.0, 0.35)],
    "INFORMATIONMSG": [(E5, 0.0, 0.25)],
    "CONFIRMATIONMSG": [(D5, 0.0, 0.15), (G5, 0.1, 0.25)],
    "NEWDOC": [(C6, 0.0, 0.12)],
    "OPENDOC": [(E5, 0.0, 0.1), (G5, 0.07, 0.15)],
    "CLOSEDOC": [(G5, 0.0, 0.1), (E5, 0.07, 0.15)],
    "SAVEDOC": [(C5, 0.0, 0.1), (C6, 0.07, 0.18)],
    "AUTOSAVEDDOCSFOUND": [(A4, 0.0, 0.2), (E5, 0.1, 0.3)],
    "TEXTFOUND": [(G5, 0.0, 0.12)],
    "ABOUT": [(C5, 0.0, 0.3), (E5, 0.0, 0.3), (G5, 0.0, 0.3)],
}


def tone(notes):
    length = max(start + dur for _, start, dur in notes) + 0.02
    samples = [0.0] * int(RATE * length)
    for freq, start, dur in notes:
        first = int(start * RATE)
        for i in range(int(dur * RATE)):
            t = i / RATE
            attack = min(1.0, t / 0.005)
            decay = math.exp(-t * 6.0 / dur)
            v = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
            samples[first + i] += 0.3 * attack * decay * v
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767))
                               for s in samples))
    return out.getvalue()


def record(name, data, flags=0):
    name = name.encode("ascii")
    return struct.pack("<iBB", 2 + len(name) + len(data), flags, len(name)) + name + data


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    body = struct.pack("<I", KIND)
    for tag, notes in SOUNDS.items():
        inner = record("EVENT", tag.encode("ascii")) + record("WAVE", zlib.compress(tone(notes), 9))
        body += record("SOUND", inner)
    with open(sys.argv[1], "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()

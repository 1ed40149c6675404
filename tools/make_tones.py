#!/usr/bin/env python3
"""Writes the test tones and the music file into resources/tones/.

The tones are one file per frequency, named by it ("1000.wav"): 44.1 kHz,
mono, 16-bit, a pure sine at half of full scale with short fades, so that all
of them, on the left channel and then on the right, fit in an item's countdown.
The music file is a short stereo melody for the music play item.

    tools/make_tones.py [output-folder]
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 44100
TONES = (500, 1000, 2000, 5000, 8000, 12000)   # the centres of the items' pitch bands
TONE_SECONDS = 1.0
AMPLITUDE = 0.5
FADE_SECONDS = 0.01


def envelope(i, n):
    fade = int(FADE_SECONDS * RATE)
    return min(1.0, i / fade, (n - 1 - i) / fade)


def write(path, channels, frames):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def tone(freq):
    n = int(TONE_SECONDS * RATE)
    return b"".join(
        struct.pack("<h", round(32767 * AMPLITUDE * envelope(i, n) * math.sin(2 * math.pi * freq * i / RATE)))
        for i in range(n))


def music():
    # A plain tune of plucked notes, the melody a little to the left and the
    # bass a little to the right, so both speakers are heard.
    melody = (523.25, 587.33, 659.25, 698.46, 783.99, 698.46, 659.25, 587.33, 523.25, 659.25, 783.99, 1046.5)
    bass = (130.81, 130.81, 174.61, 174.61, 196.00, 196.00, 130.81, 130.81, 174.61, 196.00, 130.81, 130.81)
    note = int(0.4 * RATE)
    out = bytearray()
    for m, b in zip(melody, bass):
        for i in range(note):
            decay = math.exp(-3.0 * i / note) * envelope(i, note)
            mv = 0.35 * decay * math.sin(2 * math.pi * m * i / RATE)
            bv = 0.30 * decay * math.sin(2 * math.pi * b * i / RATE)
            left, right = mv * 0.8 + bv * 0.4, mv * 0.4 + bv * 0.8
            out += struct.pack("<hh", round(32767 * left), round(32767 * right))
    return bytes(out)


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "tones"
    folder.mkdir(parents=True, exist_ok=True)
    for f in TONES:
        write(folder / f"{f}.wav", 1, tone(f))
    write(folder / "music_play_test.wav", 2, music())


if __name__ == "__main__":
    main()

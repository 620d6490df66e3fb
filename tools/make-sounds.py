#!/usr/bin/env python3
"""Synthesises Kaleidra's two switch sounds into assets/sounds/ (mono, 16-bit, 22.05 kHz).

tink: a bright, glassy click, two inharmonic partials with a very fast decay.
pop:  a soft, rounded pop, a low partial whose pitch falls as it fades.
Run it again after changing a recipe; the WAV files are committed.
"""
import math
import os
import struct
import wave

RATE = 22050


def write(name, samples):
    path = os.path.join(os.path.dirname(__file__), "..", "assets", "sounds", name + ".wav")
    peak = max(abs(s) for s in samples) or 1.0
    frames = b"".join(struct.pack("<h", int(s / peak * 0.9 * 32767)) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def tink():
    n = int(RATE * 0.07)
    out = []
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.0015)
        body = math.sin(2 * math.pi * 2637 * t) * math.exp(-t * 70)
        shimmer = 0.45 * math.sin(2 * math.pi * 3951 * t) * math.exp(-t * 110)
        out.append(attack * (body + shimmer))
    return out


def pop():
    n = int(RATE * 0.09)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = 520 + 380 * math.exp(-t * 60)  # pitch falls from 900 Hz to 520 Hz
        phase += 2 * math.pi * freq / RATE
        attack = min(1.0, t / 0.003)
        out.append(attack * math.sin(phase) * math.exp(-t * 45))
    return out


if __name__ == "__main__":
    write("tink", tink())
    write("pop", pop())

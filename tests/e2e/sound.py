"""Levels of tones in a 16-bit WAV the mixer wrote, for the end-to-end tests. Standard library only."""
from __future__ import annotations

import array
import math
import pathlib
import wave


class Mix:
    def __init__(self, path: pathlib.Path):
        with wave.open(str(path), "rb") as w:
            self.rate, channels = w.getframerate(), w.getnchannels()
            data = array.array("h", w.readframes(w.getnframes()))
        # The left channel is enough: the demo's clips are mono, played on both.
        self.samples = data[0::channels]

    def tone_db(self, frequency: float, start: float, end: float) -> float:
        """Level (dBFS of a full-scale sine) of one frequency between start and end seconds (Goertzel)."""
        a, b = int(start * self.rate), min(len(self.samples), int(end * self.rate))
        n = b - a
        if n <= 0:
            return float("-inf")
        k = 2 * math.cos(2 * math.pi * frequency / self.rate)
        s1 = s2 = 0.0
        for x in self.samples[a:b]:
            s1, s2 = x + k * s1 - s2, s1
        power = s1 * s1 + s2 * s2 - k * s1 * s2
        amplitude = 2 * math.sqrt(max(power, 0.0)) / n
        return 20 * math.log10(amplitude / 32768) if amplitude > 0 else float("-inf")

    def spans(self, frequency: float, threshold_db: float, step: float = 0.02):
        """(start, end) seconds of the stretches where the frequency is above threshold_db."""
        out, begin = [], None
        t, length = 0.0, len(self.samples) / self.rate
        while t < length:
            loud = self.tone_db(frequency, t, t + step) > threshold_db
            if loud and begin is None:
                begin = t
            elif not loud and begin is not None:
                out.append((begin, t))
                begin = None
            t += step
        if begin is not None:
            out.append((begin, length))
        return out

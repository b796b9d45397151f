#!/usr/bin/env python3
"""Draws the demo's pictures and sounds (PNG and WAV, standard library only).

The files it writes are committed under demo/content; run it again only to change them:
    python3 demo/tools/make_assets.py
Output is byte-for-byte reproducible, so bundles built from unchanged assets keep their names.
"""
import math
import pathlib
import struct
import wave
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent / "content"


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) with y = 0 at the top."""
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def wav(path, seconds, tone):
    """tone(t) -> sample in -1..1; 22050 Hz, 16-bit mono."""
    rate = 22050
    frames = b"".join(
        struct.pack("<h", int(max(-1.0, min(1.0, tone(i / rate))) * 32000)) for i in range(int(seconds * rate)))
    path.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)


def logo(x, y):
    # A round badge with a ring, on transparency.
    d = math.hypot(x - 31.5, y - 31.5)
    if d > 30:
        return (0, 0, 0, 0)
    if d > 26:
        return (250, 190, 40, 255)
    return (40, 110, 200, 255) if (x // 8 + y // 8) % 2 else (60, 140, 230, 255)


def background(x, y):
    # Vertical sea gradient.
    t = y / 63
    return (int(20 + 30 * t), int(80 + 60 * t), int(160 + 70 * t), 255)


def atlas(x, y):
    # Page of 64x32: "coin" on the left half, "star" on the right half.
    if x < 32:
        d = math.hypot(x - 15.5, y - 15.5)
        return (240, 200, 30, 255) if d < 14 else (0, 0, 0, 0)
    cx, cy = x - 47.5, y - 15.5
    angle = math.atan2(cy, cx)
    r = math.hypot(cx, cy)
    edge = 8 + 6 * math.cos(5 * angle)
    return (255, 120, 40, 255) if r < edge else (0, 0, 0, 0)


def banner(x, y):
    # The 1.0.1 news banner: stripes.
    return (200, 40, 60, 255) if (x + y) // 6 % 2 else (250, 240, 230, 255)


def fade(t, length):
    return min(1.0, t / 0.005, (length - t) / 0.02)


def main():
    base = ROOT / "1.0.0"
    png(base / "ui/pictures/logo.png", 64, 64, logo)
    png(base / "ui/pictures/background.png", 16, 64, lambda x, y: background(x, y))
    png(base / "ui/atlas/main.png", 64, 32, atlas)
    wav(base / "audio/click.wav", 0.06, lambda t: math.sin(2 * math.pi * 1200 * t) * fade(t, 0.06))
    wav(base / "audio/login.wav", 0.4,
        lambda t: 0.6 * math.sin(2 * math.pi * (440 if t < 0.2 else 660) * t) * fade(t, 0.4))
    # The music loops on the BGM track (a steady 220 Hz chord, so the ducking can be measured); the voice
    # (1 kHz syllables) lowers it by 5 dB while it speaks.
    wav(base / "audio/music.wav", 2.0,
        lambda t: 0.2 * math.sin(2 * math.pi * 220 * t) + 0.1 * math.sin(2 * math.pi * 330 * t))
    wav(base / "audio/voice.wav", 0.5,
        lambda t: 0.3 * math.sin(2 * math.pi * 1000 * t) * (0.6 + 0.4 * math.sin(2 * math.pi * 6 * t)) * fade(t, 0.5))
    update = ROOT / "1.0.1"
    png(update / "news/banner.png", 48, 16, banner)
    wav(update / "news/fanfare.wav", 0.3,
        lambda t: 0.5 * math.sin(2 * math.pi * (523 + 260 * t) * t) * fade(t, 0.3))


if __name__ == "__main__":
    main()

"""PNG pictures for the end-to-end tests: read (8-bit RGB/RGBA, not interlaced, as the renderer writes them),
write (for difference images) and compare within a tolerance. Standard library only."""
from __future__ import annotations

import pathlib
import struct
import zlib


class Picture:
    def __init__(self, width: int, height: int, rgba: bytearray):
        self.width, self.height, self.rgba = width, height, rgba


def read_png(path: pathlib.Path) -> Picture:
    data = pathlib.Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, bytearray(), None
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit RGB/RGBA without interlacing is read here")
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    out = bytearray(stride * height)
    prev = bytearray(stride)
    at = 0
    for y in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        elif kind != 0:
            raise ValueError(f"{path}: bad filter {kind} in row {y}")
        out[y * stride:(y + 1) * stride] = line
        prev = line
    if channels == 3:
        rgba = bytearray(width * height * 4)
        rgba[0::4], rgba[1::4], rgba[2::4] = out[0::3], out[1::3], out[2::3]
        rgba[3::4] = b"\xff" * (width * height)
        out = rgba
    return Picture(width, height, out)


def write_png(path: pathlib.Path, picture: Picture):
    stride = picture.width * 4
    rows = b"".join(b"\x00" + bytes(picture.rgba[y * stride:(y + 1) * stride]) for y in range(picture.height))

    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    pathlib.Path(path).write_bytes(b"\x89PNG\r\n\x1a\n"
                                   + chunk(b"IHDR", struct.pack(">IIBBBBB", picture.width, picture.height, 8, 6, 0, 0, 0))
                                   + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def compare(actual: Picture, golden: Picture, channel_tolerance: int = 24):
    """(fraction of pixels off by more than channel_tolerance in some channel, difference picture)."""
    if (actual.width, actual.height) != (golden.width, golden.height):
        return 1.0, None
    diff = bytearray(len(actual.rgba))
    off = 0
    a, g = actual.rgba, golden.rgba
    for i in range(0, len(a), 4):
        d = max(abs(a[i] - g[i]), abs(a[i + 1] - g[i + 1]), abs(a[i + 2] - g[i + 2]), abs(a[i + 3] - g[i + 3]))
        if d > channel_tolerance:
            off += 1
            diff[i], diff[i + 3] = 255, 255
        else:
            v = min(255, d * 8)
            diff[i] = diff[i + 1] = diff[i + 2] = v
            diff[i + 3] = 255
    return off / (actual.width * actual.height), Picture(actual.width, actual.height, diff)

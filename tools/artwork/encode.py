"""Writes the images in the exact file formats the editor's build embeds."""

import io
import struct
import zlib

from PIL import Image

JPEG_QUALITY = 92


def jpeg_bytes(rgb):
    """Progressive baseline-8-bit JFIF 1.01, 4:4:4, no metadata."""
    buf = io.BytesIO()
    Image.fromarray(rgb, "RGB").save(buf, "JPEG", quality=JPEG_QUALITY, progressive=True,
                                     subsampling=0, optimize=True)
    data = buf.getvalue()
    # libjpeg writes JFIF 1.01 unless asked otherwise; make sure of it.
    assert data[2:4] == b"\xff\xe0" and data[6:11] == b"JFIF\x00" and data[11:13] == b"\x01\x01"
    return data


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_bytes(rgba):
    """8-bit RGBA, not interlaced, tagged sRGB (perceptual), no other metadata."""
    buf = io.BytesIO()
    Image.fromarray(rgba, "RGBA").save(buf, "PNG", optimize=True)
    data = buf.getvalue()
    ihdr_end = 8 + 8 + 13 + 4
    assert data[12:16] == b"IHDR"
    return data[:ihdr_end] + _chunk(b"sRGB", b"\x00") + data[ihdr_end:]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)

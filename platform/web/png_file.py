"""Loaded by preview.py and icons.py (import), not run. PNG files for the
page's pictures, always the same bytes for the same picture (no time stamp,
one fixed compression level)."""
import os
import struct
import sys
import zlib

Signature = b"\x89PNG\r\n\x1a\n"
Level = 9


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def picture(width, height, colour_type, rows, extra=b""):
    """rows: the bytes of each row, unfiltered; extra: chunks before the pixels."""
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return Signature + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(raw, Level)) + chunk(b"IEND", b"")


def rgb(width, height, rows):
    return picture(width, height, 2, rows)


def indexed(width, height, rows, palette, alpha=None):
    """palette: red, green, blue bytes per entry; alpha: one byte per entry
    from the first, for the entries that are not opaque."""
    extra = chunk(b"PLTE", bytes(palette))
    if alpha:
        extra += chunk(b"tRNS", bytes(alpha))
    return picture(width, height, 3, rows, extra)


def write(path, data, who):
    """Writes data to path through a temporary beside it, so a failed write
    leaves no cut-short picture; False (after one line on stderr) when it
    cannot."""
    temporary = path + ".part"
    try:
        with open(temporary, "wb") as out:
            out.write(data)
        os.replace(temporary, path)
    except OSError as error:
        print("%s: cannot write %s: %s" % (who, path, error.strerror), file=sys.stderr)
        try:
            os.remove(temporary)
        except OSError:
            pass
        return False
    return True

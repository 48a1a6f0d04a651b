#!/usr/bin/env python3
"""Makes the Windows program's pictures from the Qt front end's XPM pictures (run it after changing one):
the 16-colour icon MAINICON (wenlo.ico, with its transparency mask) and the button pictures as 4-bit
bitmaps with a colour table, where the transparent colour is magenta (#FF00FF), a colour the pictures
do not use: the program puts the button face's colour into that table entry when it loads them."""

import pathlib
import re
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent / "qt" / "resources"
KEY = (255, 0, 255)


def read_xpm(path):
    rows = re.findall(r'"([^"]*)"', path.read_text())
    width, height, ncolours, cpp = (int(v) for v in rows[0].split()[:4])
    colours = {}
    for row in rows[1 : 1 + ncolours]:
        code, keys = row[:cpp], row[cpp:].split()
        value = keys[keys.index("c") + 1]
        colours[code] = None if value.lower() == "none" else tuple(bytes.fromhex(value[1:7]))
    pixels = []
    for row in rows[1 + ncolours : 1 + ncolours + height]:
        pixels.append([colours[row[i : i + cpp]] for i in range(0, width * cpp, cpp)])
    return width, height, pixels


def palette_of(pixels):
    palette = [KEY]
    for row in pixels:
        for p in row:
            if p is not None and p not in palette:
                palette.append(p)
    if KEY in palette[1:] or len(palette) > 16:
        sys.exit("a picture uses the key colour or more than 15 colours")
    return palette + [(0, 0, 0)] * (16 - len(palette))


def dib(width, height, pixels, palette, mask_rows=0):
    """BITMAPINFOHEADER, colour table and 4-bit rows, bottom-up (height doubled for an icon's mask)."""
    stride = ((width * 4 + 31) // 32) * 4
    bits = bytearray()
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, p in enumerate(row):
            index = 0 if p is None else palette.index(p)
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        bits += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height * (2 if mask_rows else 1), 1, 4, 0,
                         len(bits), 0, 0, 16, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    return header + table + bytes(bits)


def write_bmp(name, width, height, pixels):
    body = dib(width, height, pixels, palette_of(pixels))
    offset = 14 + 40 + 16 * 4
    (HERE / name).write_bytes(struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, offset) + body)


def write_ico(name, width, height, pixels):
    palette = palette_of(pixels)
    image = dib(width, height, pixels, palette, mask_rows=height)
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p is None:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    image += bytes(mask)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(image), 6 + 16)
    (HERE / name).write_bytes(header + entry + image)


def main():
    for name in ("start", "about", "options", "ok20", "aboutok"):
        write_bmp(name + ".bmp", *read_xpm(SOURCE / (name + ".xpm")))
    write_ico("wenlo.ico", *read_xpm(SOURCE / "wenlo.xpm"))


if __name__ == "__main__":
    main()

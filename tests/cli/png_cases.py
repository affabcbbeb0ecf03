"""Writes PNG files of every colour type, bit depth and interlace, with and without
transparency, plus damaged ones, into the folder given, each readable one with the picture PIL
decodes from it composited over white (NAME.png.ppm). A manifest (cases.txt) lists one file a
line: its name, then "copied" (its data must be copied), "decoded" or "damaged"."""

import io
import random
import struct
import sys
import zlib

from PIL import Image

WIDTH, HEIGHT = 13, 7
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def pack(row, bits):
    if bits == 16:
        return b"".join(struct.pack(">H", v) for pixel in row for v in pixel)
    if bits == 8:
        return bytes(v for pixel in row for v in pixel)
    values = [v for pixel in row for v in pixel]
    out = bytearray((len(values) * bits + 7) // 8)
    for i, v in enumerate(values):
        out[i * bits // 8] |= v << (8 - bits - i * bits % 8)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filtered(kind, data, above, step):
    out = bytearray()
    for i, x in enumerate(data):
        a = data[i - step] if i >= step else 0
        b = above[i] if above else 0
        c = above[i - step] if above and i >= step else 0
        predicted = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - predicted) & 0xFF)
    return bytes([kind]) + bytes(out)


def rows_data(rows, bits, channels, counter):
    step = max(1, channels * bits // 8)
    out, above = b"", None
    for row in rows:
        data = pack(row, bits)
        out += filtered(next(counter) % 5, data, above, step)
        above = data
    return out


def image_data(pixels, bits, channels, interlace):
    counter = iter(range(10**6))
    if not interlace:
        return rows_data(pixels, bits, channels, counter)
    out = b""
    for x0, y0, dx, dy in ADAM7:
        sub = [[pixels[y][x] for x in range(x0, WIDTH, dx)] for y in range(y0, HEIGHT, dy)]
        if sub and sub[0]:
            out += rows_data(sub, bits, channels, counter)
    return out


def png(pixels, colour_type, bits, interlace=0, before=b"", palette=None, trns=None,
        raw=None, idat=None):
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, bits, colour_type, 0, 0, interlace)
    if idat is None:
        if raw is None:
            raw = image_data(pixels, bits, CHANNELS[colour_type], interlace)
        idat = zlib.compress(raw, 9)
    body = chunk(b"IHDR", header) + before
    if palette is not None:
        body += chunk(b"PLTE", bytes(v for entry in palette for v in entry))
    if trns is not None:
        body += chunk(b"tRNS", trns)
    # The data split over two IDAT chunks, as writers with small buffers do.
    half = len(idat) // 2
    body += chunk(b"IDAT", idat[:half]) + chunk(b"IDAT", idat[half:])
    return b"\x89PNG\r\n\x1a\n" + body + chunk(b"IEND", b"")


def samples(rng, colour_type, bits):
    top = (1 << min(bits, 8)) - 1
    def value():
        v = rng.randrange(top + 1)
        return v * 257 if bits == 16 else v
    def alpha():
        return rng.choice([0, 255]) * (257 if bits == 16 else 1)
    rows = []
    for _ in range(HEIGHT):
        row = []
        for _ in range(WIDTH):
            pixel = [value() for _ in range(CHANNELS[colour_type])]
            if colour_type in (4, 6):
                pixel[-1] = alpha()
            row.append(tuple(pixel))
        rows.append(row)
    return rows


def over_white(path):
    """PIL's decode, 16-bit samples reduced to 8 (the files hold multiples of 257)."""
    image = Image.open(path)
    image.load()
    if image.mode in ("I", "I;16", "I;16B"):
        grey = Image.new("L", image.size)
        grey.putdata([v >> 8 for v in image.getdata()])
        if "transparency" in image.info:
            grey.info["transparency"] = image.info["transparency"] >> 8
        image = grey
    rgba = image.convert("RGBA")
    white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
    return Image.alpha_composite(white, rgba).convert("RGB")


def main(folder):
    rng = random.Random(16)
    manifest = []

    def add(name, kind, data, expected=None):
        path = f"{folder}/{name}.png"
        with open(path, "wb") as f:
            f.write(data)
        if kind != "damaged":
            (expected or over_white(path)).save(path + ".ppm")
        manifest.append(f"{name}.png {kind}")

    def palette_for(bits):
        return [(rng.randrange(256), rng.randrange(256), rng.randrange(256))
                for _ in range(1 << bits)]

    for interlace in (0, 1):
        suffix = "_interlaced" if interlace else ""
        copied = "decoded" if interlace else "copied"
        for bits in (1, 2, 4, 8, 16):
            pixels = samples(rng, 0, bits)
            add(f"grey{bits}{suffix}", copied if bits <= 8 else "decoded",
                png(pixels, 0, bits, interlace))
        for bits in (8, 16):
            add(f"rgb{bits}{suffix}", copied if bits == 8 else "decoded",
                png(samples(rng, 2, bits), 2, bits, interlace))
        for bits in (1, 2, 4, 8):
            add(f"palette{bits}{suffix}", copied,
                png(samples(rng, 3, bits), 3, bits, interlace, palette=palette_for(bits)))
        for colour_type, bits in ((4, 8), (4, 16), (6, 8), (6, 16)):
            add(f"alpha{colour_type}_{bits}{suffix}", "decoded",
                png(samples(rng, colour_type, bits), colour_type, bits, interlace))

    grey = samples(rng, 0, 8)
    add("grey8_trns", "decoded", png(grey, 0, 8, trns=bytes([0, grey[0][0][0]])))
    rgb = samples(rng, 2, 8)
    add("rgb8_trns", "decoded", png(rgb, 2, 8, trns=struct.pack(">HHH", *rgb[0][0])))
    palette = palette_for(4)
    add("palette4_trns", "decoded",
        png(samples(rng, 3, 4), 3, 4, palette=palette, trns=bytes([0, 128])))
    # A gamma that needs no correction, with the chunks photo editors write beside it.
    add("rgb8_srgb_gamma", "copied",
        png(samples(rng, 2, 8), 2, 8,
            before=chunk(b"sRGB", b"\x00") + chunk(b"gAMA", struct.pack(">I", 45455)) +
            chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1))))

    # Any other file gamma is corrected for display, as it always was: decoded.
    grey = samples(rng, 0, 8)
    corrected = Image.new("RGB", (WIDTH, HEIGHT))
    corrected.putdata([(round(255 * (p[0] / 255) ** (1 / 2.2)),) * 3 for row in grey for p in row])
    add("grey8_gamma_1", "decoded",
        png(grey, 0, 8, before=chunk(b"gAMA", struct.pack(">I", 100000))), corrected)

    # Indices beyond the palette's three entries show black, as a decoder shows them.
    indices = [[((x + y) % 4,) for x in range(WIDTH)] for y in range(HEIGHT)]
    three = [(200, 30, 30), (30, 200, 60), (40, 60, 210)]
    expected = Image.new("RGB", (WIDTH, HEIGHT))
    expected.putdata([(three + [(0, 0, 0)])[row[x][0]] for row in indices for x in range(WIDTH)])
    add("palette2_beyond_plte", "copied", png(indices, 3, 2, palette=three), expected)

    # A text chunk with a wrong checksum loses only the text, as decoders drop it: the
    # picture is still read.
    text = bytearray(chunk(b"tEXt", b"Comment\x00scanned"))
    text[-1] ^= 0xFF
    text_rows = samples(rng, 0, 8)
    add("text_with_bad_crc", "decoded", png(text_rows, 0, 8, before=bytes(text)),
        over_white(io.BytesIO(png(text_rows, 0, 8))))

    # Damaged files: each must be named unreadable.
    good_rows = samples(rng, 0, 8)
    good = png(good_rows, 0, 8)
    raw = image_data(good_rows, 8, 1, 0)
    corrupt = bytearray(good)
    corrupt[good.index(b"IDAT") + 6] ^= 0x40
    add("damaged_crc", "damaged", bytes(corrupt))
    add("damaged_short_idat", "damaged", png(None, 0, 8, idat=zlib.compress(raw, 9)[:-9]))
    bad_filter = bytearray(raw)
    bad_filter[(WIDTH + 1) * 3] = 5
    add("damaged_filter", "damaged", png(None, 0, 8, raw=bytes(bad_filter)))
    add("damaged_garbage_after_stream", "damaged",
        png(None, 0, 8, idat=zlib.compress(raw, 9) + b"\x00garbage"))
    add("damaged_too_many_rows", "damaged", png(None, 0, 8, raw=raw + raw[: WIDTH + 1]))
    add("damaged_cut", "damaged", good[: len(good) - 30])

    with open(f"{folder}/cases.txt", "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])

"""Writes TIFF, WebP, GIF and HEIC files of the kinds Mosaro reads into the folder given, each
with the picture an independent decoder (PIL; heif-convert for HEIF) shows of every page,
composited over white (NAME.PAGE.ppm, pages from 1), plus damaged ones. A manifest
(cases.txt) lists one file a line: its name, its page count, the largest difference per channel
allowed (0 for lossless data), and a text every page's image dictionary must hold ("-" for
none); damaged files have 0 pages."""

import os
import random
import struct
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFilter, TiffImagePlugin

WIDTH, HEIGHT = 41, 29


def scene(rng, mode="RGB", size=(WIDTH, HEIGHT)):
    """Rectangles of random colours on white: flat areas and sharp edges."""
    im = Image.new("RGB", size, (255, 255, 255))
    draw = ImageDraw.Draw(im)
    for _ in range(14):
        x, y = rng.randrange(size[0]), rng.randrange(size[1])
        colour = tuple(rng.randrange(256) for _ in range(3))
        draw.rectangle([x, y, x + rng.randrange(3, 14), y + rng.randrange(3, 11)], fill=colour)
    return im if mode == "RGB" else im.convert(mode)


def photo(rng, size=(WIDTH * 3, HEIGHT * 3)):
    """Soft shapes and fine grain, as a camera gives them, rather than sharp flat edges."""
    im = scene(rng, size=size).filter(ImageFilter.GaussianBlur(2))
    grain = Image.effect_noise(size, 12).convert("RGB")
    return Image.blend(im, grain, 0.08)


def over_white(im):
    im = im.convert("RGBA")
    white = Image.new("RGBA", im.size, (255, 255, 255, 255))
    return Image.alpha_composite(white, im).convert("RGB")


def grey16(rng):
    values = [rng.randrange(65536) if (i // 7) % 2 else (i * 211) % 65536
              for i in range(WIDTH * HEIGHT)]
    im = Image.new("I;16", (WIDTH, HEIGHT))
    im.frombytes(b"".join(struct.pack("<H", v) for v in values))
    # A 16-bit sample v shows as the nearest 8-bit value.
    expected = Image.new("L", (WIDTH, HEIGHT))
    expected.putdata([(v * 255 + 32767) // 65535 for v in values])
    return im, expected.convert("RGB")


def jpeg_in_tiff(jpeg, width, height):
    """A little-endian TIFF whose one strip is a whole JPEG file (YCbCr, no shared tables)."""
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, None), (259, 3, 1, 7),
               (262, 3, 1, 6), (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, height),
               (279, 4, 1, len(jpeg)), (284, 3, 1, 1)]
    ifd_size = 2 + 12 * len(entries) + 4
    bits_at = 8 + ifd_size
    strip_at = bits_at + 6
    out = bytearray(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_at
        elif tag == 273:
            value = strip_at
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 and count == 1 else \
            struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    out += struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8) + jpeg
    return bytes(out)


def main(folder):
    rng = random.Random(20)
    cases = []

    def add(name, pages, tolerance, marker, expected, psnr=0):
        for number, picture in enumerate(expected, 1):
            picture.convert("RGB").save(f"{folder}/{name}.{number}.ppm")
        cases.append(f"{name} {pages} {tolerance} {marker} {psnr}")

    def saved(name, im, **options):
        im.save(f"{folder}/{name}", **options)
        return Image.open(f"{folder}/{name}")

    # TIFF: black and white in CCITT (copied), grey, colour, palette, 16 bits, alpha.
    add("g4.tif", 1, 0, "/K_-1", [saved("g4.tif", scene(rng, "1"), compression="group4")])
    add("g3.tif", 1, 0, "/K_0", [saved("g3.tif", scene(rng, "1"), compression="group3")])
    # Strips of a few rows each cannot be copied; the page is coded anew in Group 4.
    TiffImagePlugin.STRIP_SIZE, strip_size = 30, TiffImagePlugin.STRIP_SIZE
    add("strips.tif", 1, 0, "/K_-1", [saved("strips.tif", scene(rng, "1"), compression="group4")])
    TiffImagePlugin.STRIP_SIZE = strip_size
    add("g3-2d.TIF", 1, 0, "/EncodedByteAlign_true",
        [saved("g3-2d.TIF", scene(rng, "1"), compression="group3", tiffinfo={292: 5})])
    # Bits stored least significant first (FillOrder 2) are still copied: reversed into the
    # order documents read.
    lsb_rng = random.Random(28)
    add("g4-lsb.tif", 1, 0, "/K_-1", [saved("g4-lsb.tif", scene(lsb_rng, "1"),
                                           compression="group4", tiffinfo={266: 2})])
    add("g3-lsb.tif", 1, 0, "/K_0", [saved("g3-lsb.tif", scene(lsb_rng, "1"),
                                          compression="group3", tiffinfo={266: 2})])
    add("grey-lzw.tif", 1, 0, "/DeviceGray",
        [saved("grey-lzw.tif", scene(rng, "L"), compression="tiff_lzw")])
    add("rgb-deflate.tiff", 1, 0, "-",
        [saved("rgb-deflate.tiff", scene(rng), compression="tiff_adobe_deflate")])
    add("palette.tif", 1, 0, "/Indexed", [saved("palette.tif", scene(rng, "P"))])
    pages = [scene(rng, "1") for _ in range(3)]
    pages[0].save(f"{folder}/pages.tif", compression="group4", save_all=True,
                  append_images=pages[1:])
    add("pages.tif", 3, 0, "/CCITTFaxDecode", pages)
    pages = [scene(rng, "L"), scene(rng)]
    pages[0].save(f"{folder}/mixed.tif", compression="tiff_lzw", save_all=True,
                  append_images=pages[1:])
    add("mixed.tif", 2, 0, "-", pages)
    picture, expected = grey16(rng)
    picture.save(f"{folder}/grey16.tif")
    add("grey16.tif", 1, 1, "/DeviceGray", [expected])
    rgba = scene(rng, "RGBA")
    rgba.putalpha(Image.linear_gradient("L").resize((WIDTH, HEIGHT)))
    add("alpha.tif", 1, 1, "-", [over_white(saved("alpha.tif", rgba))])
    jpeg_path = f"{folder}/strip.jpg"
    scene(rng).save(jpeg_path, quality=90)
    with open(f"{folder}/jpeg.tif", "wb") as f:
        f.write(jpeg_in_tiff(open(jpeg_path, "rb").read(), WIDTH, HEIGHT))
    os.remove(jpeg_path)
    add("jpeg.tif", 1, 10, "/DCTDecode", [Image.open(f"{folder}/jpeg.tif")])

    # WebP: lossy, lossless, alpha, the first frame of an animation.
    # Photos whose files are lossy are written as JPEG: close to the decoder's picture in
    # PSNR rather than in every pixel.
    add("lossy.webp", 1, 255, "/DCTDecode", [saved("lossy.webp", photo(rng), quality=80)], 40)
    add("lossless.WEBP", 1, 0, "-", [saved("lossless.WEBP", scene(rng), lossless=True)])
    rgba = scene(rng, "RGBA")
    rgba.putalpha(Image.linear_gradient("L").rotate(90).resize((WIDTH, HEIGHT)))
    add("alpha.webp", 1, 1, "-", [over_white(saved("alpha.webp", rgba, lossless=True))])
    frames = [scene(rng) for _ in range(3)]
    frames[0].save(f"{folder}/animated.webp", save_all=True, append_images=frames[1:],
                   lossless=True, duration=100)
    add("animated.webp", 1, 0, "-", [frames[0]])

    # GIF: a palette with a transparent entry, shown over white; the first frame of several.
    gif = scene(rng, "P")
    gif.save(f"{folder}/transparent.gif", transparency=gif.getpixel((0, 0)))
    add("transparent.gif", 1, 0, "-", [over_white(Image.open(f"{folder}/transparent.gif"))])
    frames = [scene(rng, "P") for _ in range(2)]
    frames[0].save(f"{folder}/animated.gif", save_all=True, append_images=frames[1:])
    add("animated.gif", 1, 0, "-", [Image.open(f"{folder}/animated.gif").convert("RGB")])

    # HEIC through the system's encoder, checked against its own decoder's tool.
    photo(rng).save(f"{folder}/heic-source.png")
    subprocess.run(["heif-enc", "-q", "90", "-o", f"{folder}/photo.heic",
                    f"{folder}/heic-source.png"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["heif-convert", f"{folder}/photo.heic", f"{folder}/photo-shown.png"],
                   check=True, stdout=subprocess.DEVNULL)
    add("photo.heic", 1, 255, "/DCTDecode", [Image.open(f"{folder}/photo-shown.png")], 40)

    # Turned as the file records: a HEIC the test wrote beforehand (libheif turns it), a TIFF
    # with its Orientation tag and a WebP with Exif orientation (shown turned when asked to).
    if os.path.exists(f"{folder}/turned.heic"):
        subprocess.run(["heif-convert", f"{folder}/turned.heic", f"{folder}/turned-shown.png"],
                       check=True, stdout=subprocess.DEVNULL)
        # A sharp dark corner on a colour ramp: JPEG's halved colour resolution blurs its edge.
        add("turned.heic", 1, 255, "/DCTDecode", [Image.open(f"{folder}/turned-shown.png")], 30)
    # Orientation 6 is shown turned a quarter clockwise, 8 a quarter the other way.
    turned = scene(rng)
    saved("turned.tif", turned, tiffinfo={274: 6})
    add("turned.tif", 1, 0, "-", [turned.transpose(Image.Transpose.ROTATE_270)])
    exif = Image.Exif()
    exif[274] = 8
    saved("turned.webp", turned, lossless=True, exif=exif.tobytes())
    add("turned.webp", 1, 0, "-", [turned.transpose(Image.Transpose.ROTATE_90)])

    # Damaged: cut short, or with a broken structure.
    def damaged(name, data):
        with open(f"{folder}/{name}", "wb") as f:
            f.write(data)
        cases.append(f"{name} 0 0 - 0")

    def raw(name):
        return open(f"{folder}/{name}", "rb").read()

    damaged("cut-g4.tif", raw("g4.tif")[:60])
    damaged("cut-lzw.tif", raw("grey-lzw.tif")[:len(raw("grey-lzw.tif")) // 2])
    damaged("cut.webp", raw("lossy.webp")[:len(raw("lossy.webp")) // 2])
    damaged("cut.gif", raw("transparent.gif")[:len(raw("transparent.gif")) - 40])
    damaged("cut.heic", raw("photo.heic")[:len(raw("photo.heic")) // 2])
    # CCITT pages with sound structure but coded lines that end early or go wrong: zeros or
    # ones written over the middle of the data, or a byte count cut to half.
    for name, compression in (("g4", "group4"), ("g3", "group3")):
        scene(random.Random(5), "1", (300, 200)).save(f"{folder}/{name}-whole.tif",
                                                      compression=compression)
        whole = Image.open(f"{folder}/{name}-whole.tif")
        offset, size = whole.tag_v2[273][0], whole.tag_v2[279][0]
        data = raw(f"{name}-whole.tif")
        os.remove(f"{folder}/{name}-whole.tif")
        middle = offset + size // 2
        for fill, kind in ((b"\0", "zeros"), (b"\xff", "ones")):
            damaged(f"{name}-{kind}.tif", data[:middle] + fill * 8 + data[middle + 8:])
        short = struct.pack("<I", size // 2)
        counts = data.find(struct.pack("<HHI", 279, 4, 1) + struct.pack("<I", size))
        assert counts > 0
        damaged(f"{name}-short.tif", data[:counts + 8] + short + data[counts + 12:])
    # A TIFF whose second directory points back to the first.
    looped = bytearray(raw("pages.tif"))
    first = struct.unpack("<I", looped[4:8])[0]
    count = struct.unpack("<H", looped[first:first + 2])[0]
    second = struct.unpack("<I", looped[first + 2 + 12 * count:first + 6 + 12 * count])[0]
    count2 = struct.unpack("<H", looped[second:second + 2])[0]
    looped[second + 2 + 12 * count2:second + 6 + 12 * count2] = struct.pack("<I", first)
    damaged("looped.tif", bytes(looped))
    # A TIFF whose second and third pages are copies of the first page's directory, all three
    # reading the one page's data: a small file could so ask for thousands of pages.
    shared = bytearray(raw("grey-lzw.tif"))
    first = struct.unpack("<I", shared[4:8])[0]
    count = struct.unpack("<H", shared[first:first + 2])[0]
    entries = bytes(shared[first + 2:first + 2 + 12 * count])
    link = first + 2 + 12 * count
    for _ in range(2):
        if len(shared) % 2:
            shared.append(0)
        at = len(shared)
        shared[link:link + 4] = struct.pack("<I", at)
        shared += struct.pack("<H", count) + entries + b"\0\0\0\0"
        link = at + 2 + 12 * count
    damaged("shared-data.tif", bytes(shared))

    with open(f"{folder}/cases.txt", "w") as f:
        f.write("\n".join(cases) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])

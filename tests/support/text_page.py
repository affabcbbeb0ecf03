#!/usr/bin/python3
"""Writes a page of known text as a picture, for the recognition tests and the benchmark.

text_page.py OUT.(png|jpg) DPI ORIENTATION SEED [WORDS]

Paragraphs of WORDS words (default 120) drawn from a fixed vocabulary by SEED, set in
DejaVu Sans 11 pt on an A5-sized page at DPI. With ORIENTATION 2..8 (JPEG only) the pixels
are stored turned so that the Exif orientation tag shows them upright. Prints one line per
word to standard output: the word and its box on the upright page as fractions of its width
and height (left, top, right, bottom).
"""
import random
import sys

from PIL import Image, ImageDraw, ImageFont

VOCABULARY = (
    "the quick brown fox jumps over lazy dog paper scanner document page letter invoice "
    "number river mountain window garden summer winter morning evening kitchen station "
    "library museum bridge market village harbour orange yellow purple silver golden "
    "reading writing counting building painting meeting journey question answer example "
    "picture camera printer folder project archive contract receipt address telephone "
    "Monday Tuesday Friday London Berlin Vienna report figure table chapter section 2026 "
    "1984 42 total amount balance account payment delivery customer service"
).split()

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def main():
    out, dpi, orientation, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    count = int(sys.argv[5]) if len(sys.argv) > 5 else 120
    rng = random.Random(seed)
    words = [rng.choice(VOCABULARY) for _ in range(count)]
    width, height = round(5.83 * dpi), round(8.27 * dpi)
    page = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(page)
    font = ImageFont.truetype(FONT, round(11 * dpi / 72))
    margin = round(0.6 * dpi)
    line_height = round(16 * dpi / 72)
    x, y = margin, margin
    placed = []
    for i, word in enumerate(words):
        w = draw.textlength(word + " ", font=font)
        if x + draw.textlength(word, font=font) > width - margin:
            x, y = margin, y + line_height
            # A blank line every eight lines parts the paragraphs.
            if (y - margin) // line_height % 9 == 8:
                y += line_height
        if y + line_height > height - margin:
            break
        draw.text((x, y), word, font=font, fill=0)
        left, top, right, bottom = draw.textbbox((x, y), word, font=font)
        placed.append("%s %.5f %.5f %.5f %.5f" % (word, left / width, top / height,
                                                   right / width, bottom / height))
        x += w
    turned = {
        1: page,
        2: page.transpose(Image.FLIP_LEFT_RIGHT),
        3: page.transpose(Image.ROTATE_180),
        4: page.transpose(Image.FLIP_TOP_BOTTOM),
        5: page.transpose(Image.TRANSPOSE),
        6: page.transpose(Image.ROTATE_90),
        7: page.transpose(Image.TRANSVERSE),
        8: page.transpose(Image.ROTATE_270),
    }[orientation]
    if out.endswith(".jpg"):
        exif = Image.Exif()
        exif[0x0112] = orientation
        turned.save(out, "JPEG", quality=90, dpi=(dpi, dpi), exif=exif.tobytes())
    else:
        turned.save(out, "PNG", dpi=(dpi, dpi))
    print("\n".join(placed))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the stub's icon, a closed parcel with a zipper down its middle, as a
Windows .ico with 32x32 and 16x16 images in 16 colours.

Usage: make_icon.py OUTPUT.ico   (the output depends on nothing but this file)
"""
import struct
import sys

# The 16 standard VGA colours (R, G, B); indices are used in the drawing.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, OLIVE, SILVER, GRAY, YELLOW, WHITE, NAVY, TEAL = 0, 3, 7, 8, 11, 15, 4, 6
CLEAR = None


def draw():
    """The 32x32 image: rows of palette indices (CLEAR = transparent), top first."""
    size = 32
    img = [[CLEAR] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, colour):  # inclusive design coordinates
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if 0 <= x < size and 0 <= y < size:
                    img[y][x] = colour

    # Parcel body with a lid band, outlined in black.
    rect(3, 6, 28, 28, BLACK)
    rect(4, 7, 27, 27, YELLOW)
    rect(4, 7, 27, 11, OLIVE)
    rect(3, 12, 28, 12, BLACK)
    # Shade on the right-hand side.
    rect(24, 13, 27, 27, OLIVE)
    # Zipper: teeth alternating grey and white down the middle.
    zip_left, zip_right = 14, 17
    for y in range(6, 28):
        rect(zip_left, y, zip_right, y, GRAY if y % 2 else WHITE)
    # The zipper's pull tab, half-way down.
    rect(13, 17, 18, 21, NAVY)
    rect(14, 18, 17, 20, TEAL)
    return img


def shrink(img):
    """Halves an image; a 2x2 block with an outline pixel stays outline, so
    the small image keeps its edges."""
    half = len(img) // 2
    out = [[CLEAR] * half for _ in range(half)]
    for y in range(half):
        for x in range(half):
            block = [img[2 * y + dy][2 * x + dx] for dy in (0, 1) for dx in (0, 1)]
            if BLACK in block:
                out[y][x] = BLACK
            else:
                out[y][x] = max(set(block), key=lambda c: (block.count(c), c is not CLEAR))
    return out


def image_bytes(size):
    img = draw() if size == 32 else shrink(draw())
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor_row = (size * 4 + 31) // 32 * 4
    and_row = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(img):  # bottom-up
        line = bytearray(xor_row)
        bits = bytearray(and_row)
        for x, colour in enumerate(row):
            index = 0 if colour is CLEAR else colour
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if colour is CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    return header + palette + bytes(xor) + bytes(mask)


def main():
    images = [image_bytes(32), image_bytes(16)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()

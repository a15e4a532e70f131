#!/usr/bin/python3
"""Draws Bonko's application icon and writes every icon file the build needs.

The artwork is a wooden mallet on a warm rounded tile, with impact marks at the sizes
that have room for them. Each size is drawn from the same shapes at its own
resolution, with line widths held to at least one pixel, so the 16 px icon stays
readable instead of being a blurred copy of the large one.

The same shapes are also written as an SVG for the desktop's scalable icon, at the
limit of no pixel at all, so it matches the largest PNGs.

Standard library only. Run from anywhere:  /usr/bin/python3 scripts/make-icons.py
"""

import math
import os
import struct
import sys
import zlib

ICON_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "backend", "icons")

ICO_SIZES = (16, 24, 32, 48, 64, 72, 96, 128, 256)

# The one name the desktop knows the application by: its desktop file, AppStream
# component and icons all carry it.
APP_ID = "app.bonko.Bonko"
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)

# Apple's PNG-based icon types and the pixel size each one holds.
ICNS_ENTRIES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"icp6", 64),
    (b"ic07", 128),
    (b"ic08", 256),
    (b"ic09", 512),
    (b"ic11", 32),
    (b"ic12", 64),
    (b"ic13", 256),
    (b"ic14", 512),
)

TILE_TOP = (255, 184, 77)
TILE_BOTTOM = (236, 78, 38)
TILE_RIM = (168, 44, 22)
INK = (74, 32, 18)
HEAD = (255, 243, 224)
HEAD_SHADE = (240, 205, 160)
BAND = (214, 120, 58)
HANDLE = (196, 128, 66)
SPARK = (255, 250, 235)


# ---------------------------------------------------------------- geometry ---
# Signed distances in tile units (the canvas is 1 x 1, y grows downwards);
# negative inside.


def sd_round_rect(x, y, cx, cy, hw, hh, r):
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sd_segment(x, y, ax, ay, bx, by, r):
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - r


def coverage(distance, pixel):
    # A pixel is a box one pixel wide; its covered share falls off linearly across the edge.
    return max(0.0, min(1.0, 0.5 - distance / pixel))


class Mallet:
    """The mallet in its own frame: head across the top, handle hanging down.

    The frame is turned and placed on the tile so the head swings in from the right.
    """

    ANGLE = math.radians(-40.0)
    ORIGIN = (0.57, 0.5)

    def __init__(self, pixel):
        # Line widths never drop below one pixel, so small sizes keep their outline.
        self.ink = max(pixel * 1.0, 0.045)
        self.head_hw = 0.24
        self.head_hh = max(0.11, 2.5 * pixel)
        self.head_cy = -0.13
        self.head_r = 0.06
        self.handle_hw = max(0.05, 1.0 * pixel)
        self.handle_top = self.head_cy + self.head_hh
        self.handle_end = 0.33
        self.cos = math.cos(self.ANGLE)
        self.sin = math.sin(self.ANGLE)

    def local(self, x, y):
        dx, dy = x - self.ORIGIN[0], y - self.ORIGIN[1]
        return dx * self.cos + dy * self.sin, -dx * self.sin + dy * self.cos

    def head(self, lx, ly):
        return sd_round_rect(lx, ly, 0.0, self.head_cy, self.head_hw, self.head_hh, self.head_r)

    def handle(self, lx, ly):
        return sd_segment(lx, ly, 0.0, self.handle_top - 0.02, 0.0, self.handle_end, self.handle_hw)

    def band(self, lx, ly):
        # Two rings near the ends of the head, as on a cooper's mallet.
        off = self.head_hw * 0.62
        width = max(self.ink * 0.8, 0.035)
        return min(abs(lx - off), abs(lx + off)) - width / 2

    def to_world(self, lx, ly):
        return (
            self.ORIGIN[0] + lx * self.cos - ly * self.sin,
            self.ORIGIN[1] + lx * self.sin + ly * self.cos,
        )


# ---------------------------------------------------------------- drawing ----


def blend(dst, color, alpha):
    """Paints color with the given opacity over a straight-alpha RGBA pixel."""
    if alpha <= 0.0:
        return dst
    r, g, b, a = dst
    out_a = alpha + a * (1.0 - alpha)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    keep = a * (1.0 - alpha)
    return (
        (color[0] * alpha + r * keep) / out_a,
        (color[1] * alpha + g * keep) / out_a,
        (color[2] * alpha + b * keep) / out_a,
        out_a,
    )


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def tile_geometry(size):
    """Margin, corner radius and rim width of the tile; size None is the scalable drawing."""
    pixel = 1.0 / size if size else 0.0
    # Whole-pixel margin and rim keep the tile's straight edges crisp at small sizes.
    margin = round(size * 0.04) * pixel if size else 0.04
    rim = max(pixel, round(size * 0.03) * pixel) if size else 0.03
    return margin, 0.22, rim


def render(size):
    """Returns size*size RGBA pixels, rows from the top, as a bytes object."""
    pixel = 1.0 / size
    margin, radius, rim = tile_geometry(size)
    half = 0.5 - margin
    mallet = Mallet(pixel)
    detailed = size >= 32
    sparks = impact_marks(mallet) if size >= 48 else []
    spark_r = max(pixel * 0.75, 0.022)

    out = bytearray()
    for j in range(size):
        y = (j + 0.5) * pixel
        for i in range(size):
            x = (i + 0.5) * pixel
            px = (0.0, 0.0, 0.0, 0.0)

            tile = sd_round_rect(x, y, 0.5, 0.5, half, half, radius)
            if tile < pixel:
                t = (y - margin) / (1.0 - 2 * margin)
                px = blend(px, mix(TILE_TOP, TILE_BOTTOM, max(0.0, min(1.0, t))), coverage(tile, pixel))
                if detailed:
                    # A soft light from the top left lifts the tile off flat colour.
                    glow = max(0.0, 1.0 - math.hypot(x - 0.3, y - 0.22) / 0.55)
                    px = blend(px, (255, 236, 190), 0.35 * glow * glow * coverage(tile, pixel))
                px = blend(px, TILE_RIM, coverage(-(tile + rim), pixel) * coverage(tile, pixel))

            for sx0, sy0, sx1, sy1 in sparks:
                d = sd_segment(x, y, sx0, sy0, sx1, sy1, spark_r)
                px = blend(px, SPARK, coverage(d, pixel))

            lx, ly = mallet.local(x, y)
            head = mallet.head(lx, ly)
            handle = mallet.handle(lx, ly)
            body = min(head, handle)
            if body < mallet.ink + pixel:
                px = blend(px, INK, coverage(body - mallet.ink, pixel))
                px = blend(px, HANDLE, coverage(handle, pixel))
                head_cover = coverage(head, pixel)
                px = blend(px, HEAD, head_cover)
                if detailed:
                    # The lower half of the head in shade gives it a round body.
                    shade = max(0.0, min(1.0, (ly - mallet.head_cy) / mallet.head_hh + 0.1))
                    px = blend(px, HEAD_SHADE, 0.8 * shade * head_cover)
                    px = blend(px, BAND, coverage(mallet.band(lx, ly), pixel) * head_cover)

            out += bytes(int(round(min(255.0, max(0.0, c)))) for c in px[:3])
            out.append(int(round(px[3] * 255.0)))
    return bytes(out)


def impact_marks(mallet):
    """Three short strokes fanning out from the head's striking face."""
    face_x = -mallet.head_hw - mallet.ink
    marks = []
    for degrees, length in ((-60.0, 0.06), (0.0, 0.08), (60.0, 0.06)):
        a = math.radians(180.0 + degrees)
        start = (face_x + 0.07 * math.cos(a), mallet.head_cy + 0.07 * math.sin(a))
        end = (start[0] + length * math.cos(a), start[1] + length * math.sin(a))
        marks.append(mallet.to_world(*start) + mallet.to_world(*end))
    return marks


# ---------------------------------------------------------------- formats ----


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = size * 4
    raw = b"".join(b"\x00" + rgba[row * stride : (row + 1) * stride] for row in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def ico_bitmap(size, rgba):
    """A 32-bit icon DIB: BGRA rows from the bottom, then the 1-bit transparency mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    stride = size * 4
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(range(size)):
        line = rgba[row * stride : (row + 1) * stride]
        bits = bytearray(mask_stride)
        for i in range(size):
            r, g, b, a = line[i * 4 : i * 4 + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """images: list of (size, rgba). The 256 px image is stored as PNG, the rest as DIBs."""
    entries = []
    blobs = []
    offset = 6 + 16 * len(images)
    for size, rgba in images:
        blob = png(size, rgba) if size >= 256 else ico_bitmap(size, rgba)
        dim = 0 if size >= 256 else size
        entries.append(struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def icns(pngs):
    """pngs: list of (type code, PNG bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in pngs)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def svg():
    """The artwork as an SVG, shape for shape as render() draws it."""
    margin, radius, rim = tile_geometry(None)
    half = 0.5 - margin
    mallet = Mallet(0.0)
    spark_r = 0.022
    angle = math.degrees(Mallet.ANGLE)

    def n(value):
        return f"{value:.5f}".rstrip("0").rstrip(".")

    def rgb(color):
        return "#%02x%02x%02x" % color

    head_y = mallet.head_cy - mallet.head_hh
    head = (
        f'x="{n(-mallet.head_hw)}" y="{n(head_y)}" width="{n(2 * mallet.head_hw)}" '
        f'height="{n(2 * mallet.head_hh)}" rx="{n(mallet.head_r)}"'
    )
    handle = (
        f'x1="0" y1="{n(mallet.handle_top - 0.02)}" x2="0" y2="{n(mallet.handle_end)}" '
        'stroke-linecap="round"'
    )
    band_w = max(mallet.ink * 0.8, 0.035)
    band_off = mallet.head_hw * 0.62
    # The glow's strength falls with the square of the distance from its centre.
    glow_stops = "".join(
        f'<stop offset="{n(t / 8)}" stop-color="#ffecbe" stop-opacity="{n(0.35 * (1 - t / 8) ** 2)}"/>'
        for t in range(9)
    )
    sparks = "".join(
        f'<line x1="{n(a)}" y1="{n(b)}" x2="{n(c)}" y2="{n(d)}"/>' for a, b, c, d in impact_marks(mallet)
    )
    tile = (
        f'x="{n(margin)}" y="{n(margin)}" width="{n(2 * half)}" height="{n(2 * half)}" rx="{n(radius)}"'
    )
    rim_rect = (
        f'x="{n(margin + rim / 2)}" y="{n(margin + rim / 2)}" width="{n(2 * half - rim)}" '
        f'height="{n(2 * half - rim)}" rx="{n(radius - rim / 2)}"'
    )
    lines = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">',
        "<defs>",
        f'<linearGradient id="tile" gradientUnits="userSpaceOnUse" x1="0" y1="{n(margin)}" x2="0" '
        f'y2="{n(1 - margin)}"><stop offset="0" stop-color="{rgb(TILE_TOP)}"/>'
        f'<stop offset="1" stop-color="{rgb(TILE_BOTTOM)}"/></linearGradient>',
        f'<radialGradient id="glow" gradientUnits="userSpaceOnUse" cx="0.3" cy="0.22" r="0.55">{glow_stops}'
        "</radialGradient>",
        f'<linearGradient id="shade" gradientUnits="userSpaceOnUse" x1="0" '
        f'y1="{n(mallet.head_cy - 0.1 * mallet.head_hh)}" x2="0" y2="{n(mallet.head_cy + 0.9 * mallet.head_hh)}">'
        f'<stop offset="0" stop-color="{rgb(HEAD_SHADE)}" stop-opacity="0"/>'
        f'<stop offset="1" stop-color="{rgb(HEAD_SHADE)}" stop-opacity="0.8"/></linearGradient>',
        f'<clipPath id="head"><rect {head}/></clipPath>',
        "</defs>",
        '<g transform="scale(512)">',
        f'<rect {tile} fill="url(#tile)"/>',
        f'<rect {tile} fill="url(#glow)"/>',
        f'<rect {rim_rect} fill="none" stroke="{rgb(TILE_RIM)}" stroke-width="{n(rim)}"/>',
        f'<g stroke="{rgb(SPARK)}" stroke-width="{n(2 * spark_r)}" stroke-linecap="round">{sparks}</g>',
        f'<g transform="translate({n(Mallet.ORIGIN[0])} {n(Mallet.ORIGIN[1])}) rotate({n(angle)})">',
        f'<line {handle} stroke="{rgb(INK)}" stroke-width="{n(2 * (mallet.handle_hw + mallet.ink))}"/>',
        f'<rect {head} fill="{rgb(INK)}" stroke="{rgb(INK)}" stroke-width="{n(2 * mallet.ink)}"/>',
        f'<line {handle} stroke="{rgb(HANDLE)}" stroke-width="{n(2 * mallet.handle_hw)}"/>',
        f'<rect {head} fill="{rgb(HEAD)}"/>',
        f'<rect {head} fill="url(#shade)"/>',
        f'<g clip-path="url(#head)" fill="{rgb(BAND)}">',
        f'<rect x="{n(-band_off - band_w / 2)}" y="{n(head_y)}" width="{n(band_w)}" height="{n(2 * mallet.head_hh)}"/>',
        f'<rect x="{n(band_off - band_w / 2)}" y="{n(head_y)}" width="{n(band_w)}" height="{n(2 * mallet.head_hh)}"/>',
        "</g>",
        "</g>",
        "</g>",
        "</svg>",
    ]
    return ("\n".join(lines) + "\n").encode("ascii")


# ---------------------------------------------------------------- main -------


def main():
    os.makedirs(ICON_DIR, exist_ok=True)
    cache = {}

    def image(size):
        if size not in cache:
            cache[size] = render(size)
        return cache[size]

    files = {
        "32x32.png": png(32, image(32)),
        "128x128.png": png(128, image(128)),
        "128x128@2x.png": png(256, image(256)),
        "icon.ico": ico([(s, image(s)) for s in ICO_SIZES]),
        "icon.icns": icns([(kind, png(s, image(s))) for kind, s in ICNS_ENTRIES]),
        "icon-16x16.rgba": image(16),
    }
    # The desktop's icon theme layout, as installed under share/icons/hicolor.
    for size in HICOLOR_SIZES:
        files[f"hicolor/{size}x{size}/apps/{APP_ID}.png"] = png(size, image(size))
    files[f"hicolor/scalable/apps/{APP_ID}.svg"] = svg()
    assert len(files["icon-16x16.rgba"]) == 16 * 16 * 4
    for name, data in files.items():
        path = os.path.join(ICON_DIR, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"wrote {os.path.relpath(path)} ({len(data)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

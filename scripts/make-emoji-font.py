#!/usr/bin/python3
"""Remakes the page's emoji font, ui/styles/emoji/bonko-emoji.woff2, and its licence.

A machine without a colour emoji font draws the page's emoji as empty boxes, so the
page carries the few it shows: a subset of Noto Color Emoji (SIL Open Font License
1.1) holding only the code points in the unicode-range of ui/styles/emoji.css. To add
an emoji to the page, add its code points to that range and run this script again.

The font comes from Debian's fonts-noto-color-emoji package, fetched with
`apt-get download` into a temporary folder and unpacked there, never installed: the
page's end-to-end tests need a machine without any emoji font. Its bitmaps are PNG
strikes (CBDT/CBLC), which Chromium draws. The licence text and the copyright line
come from the same package, into ui/styles/emoji/OFL.txt.

Needs python3-fonttools (scripts/install-deps.sh --with-tests) and apt's lists for the
download. Run from anywhere:

    /usr/bin/python3 scripts/make-emoji-font.py            # the package apt offers now
    /usr/bin/python3 scripts/make-emoji-font.py some.deb   # a package file at hand

The same package gives the same bytes on every run: the font keeps its own
timestamps and nothing else varies. The committed files came from
fonts-noto-color-emoji 2.042-0+deb12u1.
"""

import os
import re
import subprocess
import sys
import tempfile

from fontTools import subset

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
RANGE_CSS = os.path.join(ROOT, "ui", "styles", "emoji.css")
OUT_DIR = os.path.join(ROOT, "ui", "styles", "emoji")
FONT_OUT = os.path.join(OUT_DIR, "bonko-emoji.woff2")
LICENCE_OUT = os.path.join(OUT_DIR, "OFL.txt")

PACKAGE = "fonts-noto-color-emoji"
FONT_IN_PACKAGE = "usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
COPYRIGHT_IN_PACKAGE = f"usr/share/doc/{PACKAGE}/copyright"

# Variation selectors and the joiner only steer the glyphs around them; the font
# need not map them.
STEERING = {0x200D, *range(0xFE00, 0xFE10)}


def code_points_of_range(css):
    """The code points the style sheet's one unicode-range names (single values and ranges)."""
    match = re.search(r"unicode-range:\s*([^;]+);", css)
    if not match:
        sys.exit(f"no unicode-range in {RANGE_CSS}")
    points = set()
    for part in match.group(1).split(","):
        bounds = part.strip().removeprefix("U+").split("-")
        first = int(bounds[0], 16)
        points.update(range(first, int(bounds[-1], 16) + 1))
    return sorted(points)


def fetch_package(folder):
    subprocess.run(["apt-get", "download", PACKAGE], cwd=folder, check=True)
    (name,) = [n for n in os.listdir(folder) if n.endswith(".deb")]
    return os.path.join(folder, name)


def ofl_text(copyright_file, font):
    """The package's SIL-1.1 licence paragraph as plain text, under the font's own copyright line."""
    with open(copyright_file, encoding="utf-8") as f:
        paragraphs = f.read().split("\n\n")
    (licence,) = [p for p in paragraphs if p.startswith("License:") and "SIL" in p.splitlines()[0]]
    body = []
    for line in licence.splitlines()[1:]:
        line = line[1:] if line.startswith(" ") else line
        body.append("" if line == "." else line)
    notice = font["name"].getDebugName(0)
    return f"{notice}\n\n" + "\n".join(body).strip() + "\n"


def main():
    with open(RANGE_CSS, encoding="utf-8") as f:
        wanted = code_points_of_range(f.read())

    with tempfile.TemporaryDirectory() as work:
        package = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else fetch_package(work)
        version = subprocess.run(
            ["dpkg-deb", "-f", package, "Version"], check=True, capture_output=True, text=True
        ).stdout.strip()
        unpacked = os.path.join(work, "unpacked")
        subprocess.run(["dpkg-deb", "-x", package, unpacked], check=True)

        options = subset.Options()
        options.flavor = "woff2"
        # Keep every name record: the licence and its address travel inside the font too.
        options.name_IDs = ["*"]
        options.recalc_timestamp = False
        font = subset.load_font(os.path.join(unpacked, FONT_IN_PACKAGE), options)

        missing = [p for p in wanted if p not in font.getBestCmap() and p not in STEERING]
        if missing:
            sys.exit(f"{PACKAGE} {version} has no glyph for " + ", ".join(f"U+{p:04X}" for p in missing))

        licence = ofl_text(os.path.join(unpacked, COPYRIGHT_IN_PACKAGE), font)
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=wanted)
        subsetter.subset(font)
        os.makedirs(OUT_DIR, exist_ok=True)
        subset.save_font(font, FONT_OUT, options)

    with open(LICENCE_OUT, "w", encoding="utf-8") as f:
        f.write(licence)
    print(f"{os.path.relpath(FONT_OUT, ROOT)}: {os.path.getsize(FONT_OUT)} bytes, "
          f"{len(wanted)} code points, from {PACKAGE} {version}")


if __name__ == "__main__":
    main()

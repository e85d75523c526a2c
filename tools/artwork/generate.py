#!/usr/bin/python3
"""Renders the six front-panel images into resources/.

Usage: /usr/bin/python3 tools/artwork/generate.py [--out DIR]   (default resources/)

The output depends only on this code and on Debian's python3-cairo,
python3-numpy, python3-pil and fonts-urw-base35: every random texture is
seeded, and the files carry no time stamps or other varying metadata.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402

import encode  # noqa: E402
import knob  # noqa: E402
import needle  # noqa: E402
import panel  # noqa: E402

RESOURCES = os.path.normpath(os.path.join(HERE, "..", "..", "resources"))

FACES_RECT = (622, 95, 1011, 324)
SWITCH_RECT = (143, 384, 76, 76)
LAMP_RECT = (160, 224, 76, 76)


def crop(rgb, rect):
    x, y, w, h = rect
    return np.ascontiguousarray(rgb[y : y + h, x : x + w])


def check_fonts():
    import subprocess

    for family in ("Nimbus Sans", "URW Gothic"):
        found = subprocess.run(["fc-match", "-f", "%{family}", family], capture_output=True, text=True).stdout
        if family not in found:
            sys.exit(f"font '{family}' not found: apt-get install fonts-urw-base35")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=RESOURCES, help="folder to write the six images into")
    args = parser.parse_args()
    check_fonts()
    os.makedirs(args.out, exist_ok=True)

    rest = panel.render_panel()
    # One render with every lit part on: the three lit areas do not overlap
    # and each change stays inside its own rectangle.
    lit = panel.render_panel(faces_lit=True, lamp_lit=True, switch_on=True)

    files = {
        "dusk-brindle-bg.jpg": encode.jpeg_bytes(rest),
        "vu-on.jpg": encode.jpeg_bytes(crop(lit, FACES_RECT)),
        "switch-on.jpg": encode.jpeg_bytes(crop(lit, SWITCH_RECT)),
        "pilot-light-on.jpg": encode.jpeg_bytes(crop(lit, LAMP_RECT)),
        "vu-needle.png": encode.png_bytes(needle.render_needle()),
        "knobs-sprite.png": encode.png_bytes(knob.render_strip()),
    }
    for name, data in files.items():
        encode.write(os.path.join(args.out, name), data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Composites the committed images the way the editor draws them.

Usage: /usr/bin/python3 tools/artwork/preview.py [--out DIR] [--images DIR]

Writes, for a few needle angles and knob frames, the panel at design size and
at the smallest editor size (887 x 330), lit and bypassed, for checking
registration and legibility by eye.
"""

import argparse
import math
import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
RES = os.path.join(ROOT, "resources")


IMAGES = RES


def load(name):
    return Image.open(os.path.join(IMAGES, name)).convert("RGBA")


def needle_at(canvas, needle, angle, pivot):
    """Turns the needle about its foot (20, 282) and pastes it on the pivot."""
    pad = 300
    big = Image.new("RGBA", (2 * pad, 2 * pad), (0, 0, 0, 0))
    big.paste(needle, (pad - 20, pad - 282))
    turned = big.rotate(-math.degrees(angle), resample=Image.BICUBIC, center=(pad, pad))
    canvas.alpha_composite(turned, (int(pivot[0]) - pad, int(pivot[1]) - pad))


def compose(lit, angle_in, angle_out, frame, lamp=True):
    bg = load("dusk-brindle-bg.jpg")
    if lit:
        bg.paste(load("vu-on.jpg"), (622, 95))
    needle = load("vu-needle.png")
    needle_at(bg, needle, angle_in, (860, 488))
    needle_at(bg, needle, angle_out, (1376, 488))
    if lit and lamp:
        bg.paste(load("pilot-light-on.jpg"), (160, 224))
    if lit:
        bg.paste(load("switch-on.jpg"), (143, 384))
    strip = load("knobs-sprite.png")
    bg.alpha_composite(strip.crop((111 * frame, 0, 111 * frame + 111, 111)), (456, 353))
    return bg.convert("RGB")


def main():
    global IMAGES
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "previews"), help="folder for the previews")
    parser.add_argument("--images", default=RES, help="folder of the six images (a generator run's --out)")
    args = parser.parse_args()
    IMAGES, out = args.images, args.out
    os.makedirs(out, exist_ok=True)
    cases = [
        ("rest-bypassed", False, -0.62, -0.62, 16),
        ("lit-midway", True, -0.0146, 0.2881, 8),
        ("lit-full", True, 0.50, 0.4112, 0),
        ("lit-rest", True, -0.62, -0.62, 4),
    ]
    for name, lit, a_in, a_out, frame in cases:
        img = compose(lit, a_in, a_out, frame)
        img.save(os.path.join(out, f"{name}.png"))
        img.resize((887, 330), Image.LANCZOS).save(os.path.join(out, f"{name}-half.png"))
    strip = load("knobs-sprite.png")
    sheet = Image.new("RGBA", (strip.width, strip.height), (40, 40, 40, 255))
    sheet.alpha_composite(strip)
    sheet.convert("RGB").save(os.path.join(out, "knob-strip-on-grey.png"))
    print(f"previews in {out}")


if __name__ == "__main__":
    main()

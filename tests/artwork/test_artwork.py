#!/usr/bin/python3
"""Checks the committed front-panel images: formats, registration and the
geometry the editor relies on, measured from the pixels.

Run: /usr/bin/python3 tests/artwork/test_artwork.py
Set ARTWORK_IMAGES to a folder to check the images in it instead of resources/.
"""

import math
import os
import struct
import sys
import unittest

import numpy as np
from PIL import Image

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RES = os.environ.get("ARTWORK_IMAGES") or os.path.join(ROOT, "resources")
sys.path.insert(0, os.path.join(ROOT, "tools", "artwork"))

JPEGS = {
    "dusk-brindle-bg.jpg": (1774, 660),
    "vu-on.jpg": (1011, 324),
    "switch-on.jpg": (76, 76),
    "pilot-light-on.jpg": (76, 76),
}
PNGS = {
    "vu-needle.png": (40, 282),
    "knobs-sprite.png": (1887, 111),
}
# Where the editor draws each lit crop over the background.
CROPS = {
    "vu-on.jpg": (622, 95),
    "switch-on.jpg": (143, 384),
    "pilot-light-on.jpg": (160, 224),
}
PIVOTS = ((860.0, 488.0), (1376.0, 488.0))
METER_OFFSET = 520
FACE_WINDOW = (650, 117, 1080, 410)
WINDOW_LIP_RADIUS = 115.0
NEEDLE_FOOT = (20.0, 282.0)
KNOB_RECT = (456, 353, 111, 111)
DOT_CIRCLE = (511.5, 408.5, 59.0)


def read_bytes(name):
    with open(os.path.join(RES, name), "rb") as f:
        return f.read()


def pixels(name):
    return np.asarray(Image.open(os.path.join(RES, name)), dtype=np.float64)


def luminance(rgb):
    return rgb[..., 0] * 0.299 + rgb[..., 1] * 0.587 + rgb[..., 2] * 0.114


def jpeg_segments(data):
    """(marker, payload) pairs up to the first scan."""
    assert data[:2] == b"\xff\xd8", "no SOI"
    pos, out = 2, []
    while pos < len(data):
        assert data[pos] == 0xFF, f"bad marker at {pos}"
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2 : pos + 4])[0]
        out.append((marker, data[pos + 4 : pos + 2 + length]))
        pos += 2 + length
        if marker == 0xDA:
            break
    return out


def png_chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, out = 8, []
    while pos < len(data):
        length = struct.unpack(">I", data[pos : pos + 4])[0]
        out.append((data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]))
        pos += 12 + length
    return out


def polar(cx, cy, r, angle):
    return cx + r * math.sin(angle), cy - r * math.cos(angle)


def sample(img, x, y):
    """Bilinear sample of an (H, W, C) image at a pixel-centre coordinate."""
    x0, y0 = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - x0, y - y0
    p = img[y0 : y0 + 2, x0 : x0 + 2]
    return (p[0, 0] * (1 - fx) * (1 - fy) + p[0, 1] * fx * (1 - fy)
            + p[1, 0] * (1 - fx) * fy + p[1, 1] * fx * fy)


def angle_clusters(angles, weights, gap):
    """Groups sorted angles split where neighbours are more than `gap` apart;
    returns (weighted mean angle, total weight) per group."""
    order = np.argsort(angles)
    a, w = angles[order], weights[order]
    splits = np.where(np.diff(a) > gap)[0] + 1
    return [(float(np.average(ga, weights=gw)), float(gw.sum()))
            for ga, gw in zip(np.split(a, splits), np.split(w, splits))]


class FileFormats(unittest.TestCase):
    def test_jpegs_are_progressive_jfif_101_full_resolution_colour(self):
        for name, (w, h) in JPEGS.items():
            with self.subTest(name):
                segs = jpeg_segments(read_bytes(name))
                markers = [m for m, _ in segs]
                self.assertEqual(markers[0], 0xE0, "APP0 first")
                app0 = segs[0][1]
                self.assertEqual(app0[:5], b"JFIF\x00")
                self.assertEqual((app0[5], app0[6]), (1, 1), "JFIF 1.01")
                self.assertIn(0xC2, markers, "progressive (SOF2)")
                self.assertFalse({0xC0, 0xC1, 0xC3} & set(markers), "no other frame type")
                sof = dict(segs)[0xC2]
                precision, height, width, ncomp = struct.unpack(">BHHB", sof[:6])
                self.assertEqual((precision, width, height, ncomp), (8, w, h, 3))
                for i in range(3):
                    self.assertEqual(sof[6 + 3 * i + 1], 0x11, "component sampled 1x1")
                img = Image.open(os.path.join(RES, name))
                self.assertEqual((img.mode, img.size), ("RGB", (w, h)))

    def test_pngs_are_8bit_rgba_not_interlaced_srgb(self):
        for name, (w, h) in PNGS.items():
            with self.subTest(name):
                chunks = png_chunks(read_bytes(name))
                kinds = [k for k, _ in chunks]
                self.assertEqual(kinds[0], b"IHDR")
                width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
                self.assertEqual((width, height, depth, colour, interlace), (w, h, 8, 6, 0))
                self.assertIn(b"sRGB", kinds)
                self.assertLess(kinds.index(b"sRGB"), kinds.index(b"IDAT"))


class Registration(unittest.TestCase):
    """The lit crops continue the background at their edges."""

    @classmethod
    def setUpClass(cls):
        cls.bg = pixels("dusk-brindle-bg.jpg")

    def test_edges_match_background(self):
        for name, (x, y) in CROPS.items():
            with self.subTest(name):
                crop = pixels(name)
                h, w = crop.shape[:2]
                under = self.bg[y : y + h, x : x + w]
                ring = np.zeros((h, w), bool)
                ring[:3, :] = ring[-3:, :] = ring[:, :3] = ring[:, -3:] = True
                diff = np.abs(crop - under)[ring].mean()
                self.assertLess(diff, 3.0, f"mean edge difference {diff:.2f}")
                # A shift by one pixel would show as a much larger difference.
                shifted = self.bg[y + 1 : y + 1 + h, x + 1 : x + 1 + w]
                self.assertGreater(np.abs(crop - shifted)[ring].mean(), diff)

    def test_lit_parts_differ_inside(self):
        faces = pixels("vu-on.jpg")
        under = self.bg[95 : 95 + 324, 622 : 622 + 1011]
        face_patch = (slice(60, 120), slice(150, 350))  # cream above the scale
        self.assertGreater(luminance(faces[face_patch]).mean(), luminance(under[face_patch]).mean() + 25)
        lamp = pixels("pilot-light-on.jpg")
        centre = lamp[30:46, 30:46]
        self.assertGreater(centre[..., 0].mean(), 200, "lens glows")
        self.assertGreater(centre[..., 0].mean() - centre[..., 2].mean(), 60, "amber, not white")
        switch = pixels("switch-on.jpg")
        self.assertGreater(np.abs(switch - self.bg[384:460, 143:219]).mean(), 5, "lever moved")


class Needle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rgba = pixels("vu-needle.png")
        cls.alpha = cls.rgba[..., 3]

    def test_only_the_upper_167_rows_show(self):
        visible_rows = np.where(self.alpha.max(axis=1) > 0)[0]
        self.assertEqual(visible_rows.min(), 0, "tip at the top edge")
        self.assertEqual(visible_rows.max(), 166)
        self.assertEqual(self.alpha[167:].max(), 0)

    def test_tapers_from_tip_to_foot_on_the_centre_line(self):
        body = np.where(self.rgba[..., :3].max(axis=2) < 60, self.alpha, 0) / 255.0
        body[:, 23:] = np.minimum(body[:, 23:], 0)  # shadow side excluded
        tip, foot = body[1:4].sum(axis=1).mean(), body[163:166].sum(axis=1).mean()
        self.assertAlmostEqual(tip, 1.5, delta=0.5)
        self.assertAlmostEqual(foot, 3.5, delta=0.6)
        cols = np.arange(40) + 0.5
        centre = (body[:167] * cols).sum() / body[:167].sum()
        self.assertAlmostEqual(centre, NEEDLE_FOOT[0], delta=0.3)

    def test_shadow_is_faint_and_to_the_right_up_to_the_edge(self):
        self.assertEqual(self.alpha[:, :17].max(), 0, "nothing left of the needle")
        right = self.alpha[:167, 23:]
        self.assertGreater(right.max(), 0, "shadow present")
        self.assertLessEqual(right.max(), 50)
        self.assertTrue((self.alpha[:167, 39] > 0).all(), "the shadow reaches the right edge")
        # Soft: it thins out toward the edge with no step that would show.
        profile = self.alpha[:167, 24:].mean(axis=0)
        self.assertTrue((np.diff(profile) <= 0).all(), profile)
        self.assertLess(profile[-1], 4)


class KnobStrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.strip = pixels("knobs-sprite.png")
        c = np.arange(111) + 0.5 - 55.5
        cls.x, cls.y = np.meshgrid(c, c)
        cls.r = np.hypot(cls.x, cls.y)

    def frame(self, k):
        return self.strip[:, 111 * k : 111 * k + 111]

    def test_each_frame_is_a_centred_disc_of_diameter_107(self):
        for k in range(17):
            with self.subTest(frame=k):
                a = self.frame(k)[..., 3]
                self.assertEqual(a[self.r > 54.5].max(), 0, "transparent outside the disc")
                self.assertTrue((a[self.r < 51.5] == 255).all(), "opaque inside")
                area = (a / 255.0).sum()
                self.assertAlmostEqual(2 * math.sqrt(area / math.pi), 107, delta=1.0)

    def pointer_angle(self, k):
        f = self.frame(k)
        cream = ((f[..., 0] > 150) & (f[..., 1] > 140) & (f[..., 0] - f[..., 2] > 20)
                 & (self.r > 29) & (self.r < 53))
        self.assertGreater(cream.sum(), 20, f"pointer visible in frame {k}")
        w = cream.astype(float)
        return math.degrees(math.atan2((self.x * w).sum(), -(self.y * w).sum()))

    def test_frame_k_points_at_minus_144_plus_18k_degrees(self):
        for k in range(17):
            with self.subTest(frame=k):
                self.assertAlmostEqual(self.pointer_angle(k), -144 + 18 * k, delta=1.5)

    def test_dot_scale_on_the_background_matches_the_frames(self):
        bg = luminance(pixels("dusk-brindle-bg.jpg"))
        cx, cy, radius = DOT_CIRCLE
        self.assertEqual((KNOB_RECT[0] + KNOB_RECT[2] / 2, KNOB_RECT[1] + KNOB_RECT[3] / 2), (cx, cy))
        steps = np.arange(-180.0, 180.0, 0.25)
        profile = np.array([np.mean([sample(bg[..., None], *polar(cx, cy, radius + dr, math.radians(a)), )[0]
                                     for dr in (-1.0, 0.0, 1.0)]) for a in steps])
        floor = np.median(profile)
        bright = profile > floor + 0.4 * (profile.max() - floor)
        dots = angle_clusters(steps[bright], profile[bright] - floor, 2.0)
        self.assertEqual(len(dots), 17)
        for k, (angle, _) in enumerate(dots):
            self.assertAlmostEqual(angle, -144 + 18 * k, delta=1.5, msg=f"dot {k}")
        for k in range(17):
            with self.subTest(frame=k):
                self.assertAlmostEqual(self.pointer_angle(k), dots[k][0], delta=2.5)
        sizes = [s for _, s in dots]
        small = max(s for k, s in enumerate(sizes) if k not in (3, 8, 13))
        for k in (3, 8, 13):
            self.assertGreater(sizes[k], small, f"dot {k} is one of the larger ones")


class MeterScale(unittest.TestCase):
    """The dial printed on the faces, seen along the needle the editor draws."""

    @classmethod
    def setUpClass(cls):
        cls.bg = pixels("dusk-brindle-bg.jpg")
        alpha = pixels("vu-needle.png")[..., 3]
        rows = np.where(alpha.max(axis=1) > 0)[0]
        cls.tip_radius = NEEDLE_FOOT[1] - rows.min()
        cls.foot_radius = NEEDLE_FOOT[1] - rows.max() - 1

    def test_needle_at_rest_ends_at_the_minus_20_numerals(self):
        lum = luminance(self.bg)
        for px, py in PIVOTS:
            with self.subTest(pivot=px):
                x, y = polar(px, py, self.tip_radius, -0.62)
                patch = lum[int(y) - 6 : int(y) + 7, int(x) - 6 : int(x) + 7]
                self.assertGreater((patch < 70).sum(), 6, "dark numerals at the tip")
                self.assertGreater(patch.max(), 120, "on the pale face")
                # Nothing is printed further left along the scale.
                for r in np.arange(self.tip_radius - 45, self.tip_radius + 8, 2.0):
                    for a in (-0.70, -0.76):
                        self.assertGreater(sample(lum[..., None], *polar(px, py, r, a))[0], 90)

    def test_full_deflection_lies_between_plus_1_and_plus_2(self):
        img = self.bg
        red = (img[..., 0] > 110) & (img[..., 0] - img[..., 1] > 55) & (img[..., 0] - img[..., 2] > 55)
        ys, xs = np.nonzero(red)
        for px, py in PIVOTS:
            with self.subTest(pivot=px):
                r = np.hypot(xs + 0.5 - px, ys + 0.5 - py)
                near = (np.abs(r - self.tip_radius) < 10) & (np.abs(xs - px) < 260)
                ang = np.arctan2(xs[near] + 0.5 - px, -(ys[near] + 0.5 - py))
                numerals = angle_clusters(ang, np.ones_like(ang), 0.04)
                self.assertEqual(len(numerals), 3, "+1, +2 and +3 in red")
                self.assertLess(numerals[0][0], 0.50)
                self.assertGreater(numerals[1][0], 0.50)

    def test_needle_foot_meets_the_lower_edge_of_the_window(self):
        lum = luminance(self.bg)
        for px, py in PIVOTS:
            for angle in (-0.62, 0.0, 0.50):
                with self.subTest(pivot=px, angle=angle):
                    face = sample(lum[..., None], *polar(px, py, self.foot_radius + 5, angle))[0]
                    housing = sample(lum[..., None], *polar(px, py, self.foot_radius - 5, angle))[0]
                    self.assertGreater(face, 100)
                    self.assertLess(housing, 70)


def grey(rgb):
    return rgb.mean(axis=2)


def polar_grid(shape, cx, cy):
    """Radius and angle (from straight up, clockwise) of every pixel centre."""
    yy, xx = np.mgrid[0 : shape[0], 0 : shape[1]]
    dx, dy = xx + 0.5 - cx, yy + 0.5 - cy
    return np.hypot(dx, dy), np.degrees(np.arctan2(dx, -dy))


def face_windows(shape, origin=(0, 0)):
    """Where the two face windows are, in an image whose top-left pixel is
    the panel's pixel `origin`."""
    yy, xx = np.mgrid[0 : shape[0], 0 : shape[1]]
    x, y = xx + 0.5 + origin[0], yy + 0.5 + origin[1]
    x0, y0, x1, y1 = FACE_WINDOW
    inside = np.zeros(shape, bool)
    for (px, py), dx in zip(PIVOTS, (0, METER_OFFSET)):
        box = (x >= x0 + dx) & (x <= x1 + dx) & (y >= y0) & (y <= y1)
        inside |= box & (np.hypot(x - (860 + dx), y - py) >= WINDOW_LIP_RADIUS)
    return inside


def dilated(mask, pixels):
    out = mask.copy()
    for _ in range(pixels):
        grown = out.copy()
        grown[1:] |= out[:-1]
        grown[:-1] |= out[1:]
        grown[:, 1:] |= out[:, :-1]
        grown[:, :-1] |= out[:, 1:]
        out = grown
    return out


class PanelLight(unittest.TestCase):
    """The light falls from the upper left: parts cast shadows down and to
    the right, and the knob sits in a black well."""

    @classmethod
    def setUpClass(cls):
        cls.bg = grey(pixels("dusk-brindle-bg.jpg"))

    def test_knob_well_is_black_with_a_soft_edge(self):
        r, _ = polar_grid(self.bg.shape, *DOT_CIRCLE[:2])
        well = self.bg[r < 48].mean()
        panel = np.median(self.bg[(r > 64) & (r < 74)])
        edge = self.bg[(r >= 54) & (r < 56)].mean()
        self.assertLess(well, 15, "the well is black")
        self.assertGreater(panel - well, 20, "and stands out from the panel")
        self.assertTrue(well + 5 < edge < panel - 5, f"its edge fades ({well:.1f}, {edge:.1f}, {panel:.1f})")

    # Shadow region just below or right of a part against one further away,
    # in the same light: (part, near, far); a region is a box (x0, y0, x1, y1)
    # or an arc (cx, cy, r0, r1, angle0, angle1) about a round part.
    SHADOWS = (
        ("overload plate, below", (200, 316, 500, 321), (200, 332, 500, 338)),
        ("input meter housing, right", (1103, 150, 1107, 450), (1116, 150, 1122, 450)),
        ("power switch washer, lower right", (181.0, 422.0, 29.0, 32.0, 110, 160), (181.0, 422.0, 38.0, 42.0, 110, 160)),
        ("IN badge, lower right", (861.0, 445.0, 22.0, 25.0, 110, 160), (861.0, 445.0, 30.0, 34.0, 110, 160)),
    )

    def region(self, spec):
        if len(spec) == 4:
            x0, y0, x1, y1 = spec
            return self.bg[y0:y1, x0:x1]
        cx, cy, r0, r1, a0, a1 = spec
        r, a = polar_grid(self.bg.shape, cx, cy)
        return self.bg[(r >= r0) & (r < r1) & (a >= a0) & (a < a1)]

    def test_parts_cast_shadows_down_and_right(self):
        for name, near, far in self.SHADOWS:
            with self.subTest(name):
                shade, light = self.region(near).mean(), self.region(far).mean()
                self.assertLess(shade, light - 6, f"{shade:.1f} next to it against {light:.1f} further away")


class Lettering(unittest.TestCase):
    """The ink of every caption and title fills its span, both corners
    included, to within a pixel."""

    # (what, span from (x1, y1) to (x2, y2), ink): brass on the dark panel or
    # black print on the cream face.
    SPANS = (
        ("title area", (152, 112, 519, 176), "brass"),
        ("OVERLOAD", (256, 234, 514, 257), "brass"),
        ("overload caption", (256, 267, 515, 292), "brass"),
        ("POWER", (225, 413, 291, 431), "brass"),
        ("MIX", (496, 484, 529, 501), "brass"),
        ("plus sign", (549, 461, 558, 471), "brass"),
        ("input VU", (835, 313, 888, 342), "print"),
        ("output VU", (1355, 313, 1408, 342), "print"),
        ("INPUT LEVEL", (829, 353, 899, 363), "print"),
        ("OUTPUT LEVEL", (1343, 353, 1424, 363), "print"),
    )

    @classmethod
    def setUpClass(cls):
        cls.bg = pixels("dusk-brindle-bg.jpg")

    def ink(self, box, kind, margin):
        x0, y0, x1, y1 = box
        rgb = self.bg[y0 - margin : y1 + 1 + margin, x0 - margin : x1 + 1 + margin]
        if kind == "brass":
            return (luminance(rgb) > 85) & (rgb[..., 0] - rgb[..., 2] > 30)
        return luminance(rgb) < 90

    def extent(self, ink):
        cols, rows = np.nonzero(ink.any(axis=0))[0], np.nonzero(ink.any(axis=1))[0]
        return cols.min(), rows.min(), cols.max(), rows.max()

    def test_ink_fills_each_span(self):
        margin = 3
        for name, box, kind in self.SPANS:
            with self.subTest(name):
                x0, y0, x1, y1 = box
                left, top, right, bottom = self.extent(self.ink(box, kind, margin))
                found = (x0 - margin + left, y0 - margin + top, x0 - margin + right, y0 - margin + bottom)
                for edge, want, got in zip(("left", "top", "right", "bottom"), box, found):
                    self.assertLessEqual(abs(got - want), 1, f"{edge} edge: ink at {got}, span at {want}")

    def test_minus_sign_fills_its_width_apart_from_the_first_dot(self):
        box = (467, 455, 480, 467)
        ink = self.ink(box, "brass", 0)
        rows = np.nonzero(ink.any(axis=1))[0]
        gaps = np.nonzero(np.diff(rows) > 2)[0]
        self.assertEqual(len(gaps), 1, f"the dot and the bar, apart: rows {rows + box[1]}")
        bar = ink[rows[gaps[0] + 1] :]
        left, _, right, bottom = self.extent(np.pad(bar, ((rows[gaps[0] + 1], 0), (0, 0))))
        self.assertLessEqual(abs(left - 0), 1)
        self.assertLessEqual(abs(right - (box[2] - box[0])), 1)
        self.assertLessEqual(abs(bottom - (box[3] - box[1])), 1)


class LitCrops(unittest.TestCase):
    """A lit crop changes the background only where its light is."""

    # (crop, what it may change, as a mask over the crop)
    LIT = (
        ("vu-on.jpg", lambda shape: face_windows(shape, CROPS["vu-on.jpg"])),
        ("pilot-light-on.jpg", lambda shape: polar_grid(shape, 38.0, 38.0)[0] < 36),
        ("switch-on.jpg", lambda shape: np.pad(np.ones((shape[0] - 4, shape[1] - 6), bool), ((2, 2), (3, 3)))),
    )

    def test_nothing_changes_outside_what_is_lit(self):
        bg = pixels("dusk-brindle-bg.jpg")
        for name, lit in self.LIT:
            with self.subTest(name):
                crop = pixels(name)
                h, w = crop.shape[:2]
                x, y = CROPS[name]
                change = np.abs(crop - bg[y : y + h, x : x + w]).max(axis=2)
                # Two pixels of leeway at the edge of the light. The crop and
                # the background are compressed apart, on different 8 x 8
                # grids, so sharp edges anywhere differ a little: a few
                # pixels by up to 20 levels, but not a rim or an area.
                outside = change[~dilated(lit((h, w)), 2)]
                self.assertLessEqual(outside.max(), 24, "largest change outside")
                self.assertLess((outside > 10).mean(), 0.005, "share of pixels changed outside")


class MaskHelper(unittest.TestCase):
    """The generator's masks hold what their paths cover, or it says why not."""

    def test_a_path_is_filled_and_an_empty_one_is_refused(self):
        import canvas

        def circle(c):
            c.arc(20, 20, 10, 0, 2 * math.pi)

        mask = canvas.surface_alpha(canvas.blurred_mask(40, 40, 2, circle, 1.0))
        self.assertAlmostEqual(mask.sum() / 4, math.pi * 100, delta=10)
        for name, draw in (("nothing", lambda c: None),
                           ("off the canvas", lambda c: c.rectangle(100, 100, 10, 10))):
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    canvas.blurred_mask(40, 40, 2, draw, 1.0)


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)

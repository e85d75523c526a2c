"""The front panel scene: one rack unit on a shelf, seen face-on.

`render_panel` draws the whole 1774 x 660 panel. Its switches say which
parts are lit or on; everything else is drawn identically whatever they are,
so the lit crops taken from a lit render register with the unlit background.
"""

import math

import cairo
import numpy as np

import dial
from canvas import (FONT_NARROW, FONT_SANS, FONT_TITLE, TextBox, alpha_surface,
                    blurred_mask, box_blur_x, fine_noise, gaussian, new_context,
                    new_surface, polar, rgba_surface, rounded_rect, smooth_noise,
                    surface_alpha, surface_rgba)

WIDTH, HEIGHT = 1774, 660
SCALE = 2  # supersampling factor; the result is box-filtered down to 1x

UNIT_TOP, UNIT_BOTTOM = 68, 543
EAR_WIDTH = 78

LAMP_CENTRE = (198.0, 262.0)
SWITCH_RECT = (143, 384, 76, 76)
SWITCH_CENTRE = (181.0, 422.0)
KNOB_CENTRE = (511.5, 408.5)
DOT_RADIUS = 59.0

METER_OFFSET = 520
PIVOT = (860.0, 488.0)
WINDOW = (650.0, 117.0, 1080.0, 410.0)
WINDOW_LIP_RADIUS = 115.0  # lower edge of the window at y 373 above the pivot
SCALE_ARC_RADIUS = 258.0
NUMERAL_RADIUS = 283.0
PERCENT_RADIUS = 238.0

# The room light comes from the upper left: every part that stands off the
# panel casts its shadow along this direction, by its height in pixels.
SHADOW_DIRECTION = (0.55, 0.835)

BRASS_LIGHT = (0.93, 0.80, 0.52)
BRASS_MID = (0.78, 0.62, 0.34)
BRASS_DARK = (0.55, 0.41, 0.20)
INK = (0.09, 0.08, 0.07)
RED_INK = (0.72, 0.10, 0.07)


def srgb(r, g, b):
    return (r / 255.0, g / 255.0, b / 255.0)


def span(x1, y1, x2, y2):
    """The box of pixels from (x1, y1) to (x2, y2), both included, in the
    continuous coordinates that cairo draws in."""
    return (x1, y1, x2 + 1, y2 + 1)


def cast(height):
    return height * SHADOW_DIRECTION[0], height * SHADOW_DIRECTION[1]


def feather(box, width, dx, dy):
    """Alpha (at SCALE) that is 1 inside `box` and falls smoothly to 0 at its
    edges over `width` pixels, sampled where a mask painted at (dx, dy)
    lands, so a shadow clipped to the box fades out instead of stopping."""
    x0, y0, x1, y1 = box
    xs = (np.arange(WIDTH * SCALE, dtype=np.float32) + 0.5) / SCALE + dx
    ys = (np.arange(HEIGHT * SCALE, dtype=np.float32) + 0.5) / SCALE + dy

    def ramp(v, lo, hi):
        t = np.clip(np.minimum(v - lo, hi - v) / width, 0, 1)
        return t * t * (3 - 2 * t)

    return ramp(ys, y0, y1)[:, None] * ramp(xs, x0, x1)[None, :]


class Panel:
    def __init__(self, faces_lit, lamp_lit, switch_on):
        self.faces_lit = faces_lit
        self.lamp_lit = lamp_lit
        self.switch_on = switch_on
        self.surface = new_surface(WIDTH, HEIGHT, SCALE)
        self.ctx = new_context(self.surface)
        self.pw, self.ph = WIDTH * SCALE, HEIGHT * SCALE

    # ----- generic pieces -------------------------------------------------

    def rng(self, seed):
        return np.random.default_rng(seed)

    def texture(self, rgba):
        return rgba_surface(rgba, SCALE)

    def fill_with(self, tex):
        self.ctx.set_source_surface(tex, 0, 0)
        self.ctx.fill()

    def shadow(self, draw, height, sigma, opacity, within=None):
        """The shadow of a part standing `height` pixels off the panel. With
        `within`, a box the shadow must stay inside (a lit crop's square), it
        fades out over the last pixels before the box's edges."""
        dx, dy = cast(height)
        mask = blurred_mask(WIDTH, HEIGHT, SCALE, draw, sigma)
        if within is not None:
            a = surface_alpha(mask) * feather(within, 4.0, dx, dy)
            mask = alpha_surface(a, SCALE)
        ctx = self.ctx
        ctx.save()
        ctx.set_source_rgba(0, 0, 0, opacity)
        ctx.mask_surface(mask, dx, dy)
        ctx.restore()

    def inner_shadow(self, draw, depth, sigma, opacity):
        """Darkens the inside of a recess `depth` pixels deep along its
        upper-left rim, where the rim stands between it and the light."""
        dx, dy = cast(depth)

        def outside(c):
            c.rectangle(-50, -50, WIDTH + 100, HEIGHT + 100)
            c.new_sub_path()
            draw(c)
            c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)

        mask = blurred_mask(WIDTH, HEIGHT, SCALE, outside, sigma)
        ctx = self.ctx
        ctx.save()
        draw(ctx)
        ctx.clip()
        ctx.set_source_rgba(0, 0, 0, opacity)
        ctx.mask_surface(mask, dx, dy)
        ctx.restore()

    def metal(self, seed, base, blotch=0.10, brush=0.05, grain=0.035, rust=0.0):
        """Worn, dark, lightly brushed metal over the whole canvas."""
        rng = self.rng(seed)
        h, w = self.ph, self.pw
        shade = 1.0 + blotch * smooth_noise(rng, h, w, 90 * SCALE)
        shade += 0.5 * blotch * smooth_noise(rng, h, w, 22 * SCALE)
        shade += brush * box_blur_x(rng.standard_normal((h, w)).astype(np.float32), 60 * SCALE) * 6.0
        shade += grain * fine_noise(rng, h, w, 0.6)
        rgb = np.empty((h, w, 4), np.float32)
        for i in range(3):
            rgb[..., i] = base[i] * shade
        if rust > 0:
            spots = np.clip(smooth_noise(rng, h, w, 40 * SCALE) - 1.6, 0, None) * rust
            rgb[..., 0] += spots * 0.10
            rgb[..., 1] += spots * 0.06
            rgb[..., 2] += spots * 0.02
        rgb[..., 3] = 1.0
        return self.texture(rgb)

    def scratches(self, seed, box, count, bright=0.55, max_len=60):
        rng = self.rng(seed)
        ctx = self.ctx
        x0, y0, x1, y1 = box
        ctx.save()
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        for _ in range(count):
            x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
            length = rng.uniform(3, max_len) * rng.uniform(0.2, 1.0)
            ang = rng.normal(0, 0.35) + (math.pi if rng.random() < 0.5 else 0)
            if rng.random() < 0.15:
                ang = rng.uniform(0, math.pi)
            bend = rng.normal(0, 0.1)
            ctx.move_to(x, y)
            ctx.curve_to(x + math.cos(ang) * length * 0.33, y + math.sin(ang) * length * 0.33,
                         x + math.cos(ang + bend) * length * 0.66, y + math.sin(ang + bend) * length * 0.66,
                         x + math.cos(ang + bend) * length, y + math.sin(ang + bend) * length)
            ctx.set_line_width(rng.uniform(0.35, 0.9))
            v = bright * rng.uniform(0.7, 1.0)
            ctx.set_source_rgba(v, v, v * 0.97, rng.uniform(0.05, 0.22))
            ctx.stroke()
        ctx.restore()

    def brass_lettering(self, draw_path, box, engraved_on_dark=True, wear_seed=None):
        """Brass lettering with a faint drop shadow; worn where `wear_seed` says."""
        ctx = self.ctx
        x0, y0, x1, y1 = box
        ctx.save()
        ctx.translate(0.6, 0.9)
        draw_path(ctx)
        ctx.set_source_rgba(0, 0, 0, 0.75 if engraved_on_dark else 0.45)
        ctx.fill()
        ctx.restore()
        ctx.save()
        ctx.push_group()
        draw_path(ctx)
        grad = cairo.LinearGradient(x0, y0, x0 + (x1 - x0) * 0.3, y1)
        grad.add_color_stop_rgb(0.0, *BRASS_LIGHT)
        grad.add_color_stop_rgb(0.55, *BRASS_MID)
        grad.add_color_stop_rgb(1.0, *BRASS_DARK)
        ctx.set_source(grad)
        ctx.fill()
        ctx.pop_group_to_source()
        if wear_seed is not None:
            rng = self.rng(wear_seed)
            n = smooth_noise(rng, self.ph, self.pw, 3 * SCALE)
            wear = np.clip(1.0 - np.clip(n - 1.7, 0, None) * 1.2, 0.35, 1.0)
            ctx.mask_surface(alpha_surface(wear, SCALE), 0, 0)
        else:
            ctx.paint()
        ctx.restore()

    def screw(self, cx, cy, r, slot_angle, seed):
        ctx = self.ctx
        self.shadow(lambda c: c.arc(cx, cy, r, 0, 2 * math.pi), 2.2, 1.6, 0.7)
        ctx.save()
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        g = cairo.RadialGradient(cx - r * 0.4, cy - r * 0.45, r * 0.1, cx, cy, r * 1.05)
        g.add_color_stop_rgb(0.0, 0.62, 0.61, 0.58)
        g.add_color_stop_rgb(0.55, 0.36, 0.35, 0.33)
        g.add_color_stop_rgb(1.0, 0.16, 0.16, 0.15)
        ctx.set_source(g)
        ctx.fill_preserve()
        ctx.set_source_rgba(0, 0, 0, 0.6)
        ctx.set_line_width(0.7)
        ctx.stroke()
        # Cross recess: dark groove with a lit lower lip.
        for a in (slot_angle, slot_angle + math.pi / 2):
            dx, dy = math.cos(a) * r * 0.72, math.sin(a) * r * 0.72
            ctx.move_to(cx - dx, cy - dy)
            ctx.line_to(cx + dx, cy + dy)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_line_width(r * 0.26)
        ctx.set_source_rgba(0.03, 0.03, 0.03, 0.95)
        ctx.stroke()
        ctx.arc(cx - r * 0.3, cy - r * 0.35, r * 0.35, 0, 2 * math.pi)
        hg = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.35, 0, cx - r * 0.3, cy - r * 0.35, r * 0.35)
        hg.add_color_stop_rgba(0, 1, 1, 1, 0.35)
        hg.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(hg)
        ctx.fill()
        ctx.restore()

    # ----- backdrop and shelf ---------------------------------------------

    def backdrop(self):
        """Out-of-focus gear on a rack above the unit."""
        ctx = self.ctx
        ctx.save()
        ctx.rectangle(0, 0, WIDTH, UNIT_TOP)
        ctx.set_source_rgb(*srgb(14, 13, 13))
        ctx.fill()
        layer = new_surface(WIDTH, UNIT_TOP + 40, SCALE)
        c = new_context(layer)
        c.set_source_rgb(*srgb(14, 13, 13))
        c.paint()
        rng = self.rng(11)
        # Fronts of two other units, their seams and a few controls.
        for x0, x1, shade in ((-20, 620, 30), (640, 1190, 24), (1210, 1800, 33)):
            c.rectangle(x0, 4, x1 - x0, 52)
            c.set_source_rgb(*srgb(shade, shade - 1, shade - 2))
            c.fill()
            c.rectangle(x0, 55, x1 - x0, 3)
            c.set_source_rgb(*srgb(shade + 14, shade + 12, shade + 10))
            c.fill()
            for _ in range(6):
                kx = rng.uniform(x0 + 40, x1 - 40)
                c.arc(kx, 30, rng.uniform(8, 14), 0, 2 * math.pi)
                c.set_source_rgb(*srgb(shade + 22, shade + 20, shade + 18))
                c.fill()
        for lx, col in ((212, (255, 150, 40)), (868, (90, 200, 90)), (1505, (255, 120, 30)), (1530, (255, 120, 30))):
            c.arc(lx, 20, 3.5, 0, 2 * math.pi)
            c.set_source_rgb(*srgb(*col))
            c.fill()
        rgba = surface_rgba(layer)
        for i in range(3):
            rgba[..., i] = gaussian(rgba[..., i], 7 * SCALE)
        rgba = rgba[: UNIT_TOP * SCALE]
        ctx.rectangle(0, 0, WIDTH, UNIT_TOP)
        ctx.set_source_surface(self.texture(rgba), 0, 0)
        ctx.fill()
        ctx.restore()

    def shelf(self):
        """A dark wooden shelf under the unit, softly out of focus."""
        rng = self.rng(23)
        top = UNIT_BOTTOM
        h, w = (HEIGHT - top) * SCALE, self.pw
        yy, xx = np.mgrid[0:h, 0:w].astype(np.float32) / SCALE
        warp = 14.0 * smooth_noise(rng, h, w, 220 * SCALE) + 3.0 * smooth_noise(rng, h, w, 40 * SCALE)
        # Growth rings cut lengthwise: broad bands with darker late-wood lines.
        bands = np.sin((yy + warp) * 0.45) * 0.5 + 0.5
        lines = np.sin((yy * 1.3 + warp * 1.2) * 0.9) * 0.5 + 0.5
        grain = 0.55 + 0.45 * bands - 0.45 * lines ** 10
        fibres = box_blur_x(rng.standard_normal((h, w)).astype(np.float32), 40 * SCALE) * 6.0
        shade = 0.78 + 0.22 * grain + 0.05 * fibres + 0.05 * smooth_noise(rng, h, w, 200 * SCALE)
        base = np.array(srgb(92, 56, 32), np.float32)
        rgba = np.ones((h, w, 4), np.float32)
        rgba[..., :3] = base * shade[..., None]
        # Light falls off toward the viewer; the front edge of the shelf is a
        # rounded lip that catches a little light before dropping into shade.
        fall = np.clip(1.0 - (yy / (HEIGHT - top)) * 0.55, 0, 1)
        lip = 1.0 + 0.35 * np.exp(-((yy - 78) / 3.0) ** 2) - 0.45 * (yy > 80) * np.clip((yy - 80) / 10.0, 0, 1)
        rgba[..., :3] *= (fall * lip)[..., None]
        for i in range(3):
            rgba[..., i] = gaussian(rgba[..., i], 1.2 * SCALE)
        ctx = self.ctx
        ctx.save()
        ctx.rectangle(0, top, WIDTH, HEIGHT - top)
        ctx.set_source_surface(self.texture(rgba), 0, top)
        ctx.fill()
        # Contact shadow of the unit on the shelf.
        g = cairo.LinearGradient(0, top, 0, top + 26)
        g.add_color_stop_rgba(0, 0, 0, 0, 0.85)
        g.add_color_stop_rgba(0.35, 0, 0, 0, 0.45)
        g.add_color_stop_rgba(1, 0, 0, 0, 0)
        ctx.rectangle(0, top, WIDTH, 26)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()

    # ----- the unit's face --------------------------------------------------

    def unit_face(self):
        ctx = self.ctx
        tex = self.metal(101, srgb(40, 39, 38), blotch=0.12, brush=0.045, rust=0.6)
        ctx.save()
        ctx.rectangle(0, UNIT_TOP, WIDTH, UNIT_BOTTOM - UNIT_TOP)
        self.fill_with(tex)
        ctx.restore()
        # Scratches belong to the metal: none runs off it onto the shelf or
        # the backdrop.
        ctx.save()
        ctx.rectangle(0, UNIT_TOP, WIDTH, UNIT_BOTTOM - UNIT_TOP)
        ctx.clip()
        self.scratches(102, (4, UNIT_TOP + 4, WIDTH - 4, UNIT_BOTTOM - 4), 900, bright=0.6)
        ctx.restore()
        # Rubbed-through edges: worn paint shows lighter metal at the border.
        for x0, x1 in ((0, EAR_WIDTH), (EAR_WIDTH, WIDTH - EAR_WIDTH), (WIDTH - EAR_WIDTH, WIDTH)):
            ctx.save()
            ctx.rectangle(x0 + 0.5, UNIT_TOP + 0.5, x1 - x0 - 1, UNIT_BOTTOM - UNIT_TOP - 1)
            ctx.set_line_width(1.0)
            ctx.set_source_rgba(0.75, 0.72, 0.66, 0.16)
            ctx.stroke()
            ctx.restore()
        # Seams between the ears and the face plate.
        for x in (EAR_WIDTH, WIDTH - EAR_WIDTH):
            ctx.rectangle(x - 1.0, UNIT_TOP, 1.6, UNIT_BOTTOM - UNIT_TOP)
            ctx.set_source_rgba(0, 0, 0, 0.75)
            ctx.fill()
            ctx.rectangle(x + 0.6, UNIT_TOP, 0.8, UNIT_BOTTOM - UNIT_TOP)
            ctx.set_source_rgba(1, 0.95, 0.85, 0.10)
            ctx.fill()
        # Top edge catches the light, bottom edge falls into shadow.
        g = cairo.LinearGradient(0, UNIT_TOP, 0, UNIT_TOP + 6)
        g.add_color_stop_rgba(0, 1, 0.95, 0.85, 0.28)
        g.add_color_stop_rgba(1, 1, 0.95, 0.85, 0.0)
        ctx.rectangle(0, UNIT_TOP, WIDTH, 6)
        ctx.set_source(g)
        ctx.fill()
        g = cairo.LinearGradient(0, UNIT_BOTTOM - 8, 0, UNIT_BOTTOM)
        g.add_color_stop_rgba(0, 0, 0, 0, 0.0)
        g.add_color_stop_rgba(1, 0, 0, 0, 0.55)
        ctx.rectangle(0, UNIT_BOTTOM - 8, WIDTH, 8)
        ctx.set_source(g)
        ctx.fill()

    def rack_slots(self):
        ctx = self.ctx
        for cx in (EAR_WIDTH / 2.0, WIDTH - EAR_WIDTH / 2.0):
            for cy in (112.0, 499.0):
                def slot(c, cx=cx, cy=cy):
                    rounded_rect(c, cx - 19, cy - 7.5, 38, 15, 7.5)
                ctx.save()
                slot(ctx)
                ctx.set_source_rgb(*srgb(8, 8, 8))
                ctx.fill()
                ctx.restore()
                # The rack rail behind shows through the slot, dimly lit.
                ctx.save()
                slot(ctx)
                ctx.clip()
                g = cairo.LinearGradient(cx - 19, 0, cx + 19, 0)
                g.add_color_stop_rgba(0, 0.25, 0.24, 0.22, 0.0)
                g.add_color_stop_rgba(0.5, 0.25, 0.24, 0.22, 0.35)
                g.add_color_stop_rgba(1, 0.25, 0.24, 0.22, 0.0)
                ctx.rectangle(cx - 19, cy + 1, 38, 6)
                ctx.set_source(g)
                ctx.fill()
                ctx.restore()
                self.inner_shadow(slot, 2.8, 2.0, 0.9)
                ctx.save()
                ctx.translate(0, 0.8)
                slot(ctx)
                ctx.restore()
                ctx.save()
                ctx.set_line_width(1.0)
                ctx.new_path()
                ctx.arc(cx + 11.5, cy, 7.5, -0.3, math.pi * 0.5)
                ctx.line_to(cx - 11.5, cy + 7.5)
                ctx.arc(cx - 11.5, cy, 7.5, math.pi * 0.5, math.pi * 0.8)
                ctx.set_source_rgba(1, 0.95, 0.85, 0.22)
                ctx.stroke()
                ctx.restore()

    def corner_screws(self):
        for i, (x, y) in enumerate(((99, 90), (1675, 90), (99, 521), (1675, 521))):
            self.screw(x, y, 8.0, 0.3 + i * 0.7, 300 + i)

    def title(self):
        box = span(152, 112, 519, 149)
        self.brass_lettering(
            lambda c: TextBox(FONT_TITLE, cairo.FONT_WEIGHT_BOLD).path(c, "DUSK BRINDLE", box, "spread"),
            box, wear_seed=41)
        rule_y = 168.5
        sub = span(236, 163, 435, 176)
        self.brass_lettering(
            lambda c: TextBox(FONT_SANS).path(c, "QUILLON AUDIO", sub, "spread"),
            sub, wear_seed=42)

        def rules(c):
            c.rectangle(152, rule_y - 0.75, 72, 1.5)
            c.rectangle(448, rule_y - 0.75, 72, 1.5)

        self.brass_lettering(rules, span(152, 167, 519, 170))

    # ----- overload plate and lamp --------------------------------------

    def overload_plate(self):
        ctx = self.ctx

        def plate(c):
            rounded_rect(c, 153, 210, 386, 104, 6)

        self.shadow(plate, 4.8, 4.0, 0.75)
        rng = self.rng(61)
        h, w = self.ph, self.pw
        shade = 1.0 + 0.30 * box_blur_x(rng.standard_normal((h, w)).astype(np.float32), 80 * SCALE) * 5.0
        shade += 0.08 * smooth_noise(rng, h, w, 50 * SCALE) + 0.03 * fine_noise(rng, h, w, 0.5)
        patina = np.clip(smooth_noise(rng, h, w, 25 * SCALE) - 1.0, 0, None) * 0.18
        rgba = np.ones((h, w, 4), np.float32)
        base = srgb(170, 132, 70)
        for i, b in enumerate(base):
            rgba[..., i] = b * shade * (1.0 - patina)
        ctx.save()
        plate(ctx)
        self.fill_with(self.texture(rgba))
        ctx.restore()
        # Light from the upper left: a sheen that fades across the plate.
        ctx.save()
        plate(ctx)
        g = cairo.LinearGradient(153, 210, 400, 330)
        g.add_color_stop_rgba(0, 1, 0.95, 0.8, 0.18)
        g.add_color_stop_rgba(0.6, 1, 0.95, 0.8, 0.0)
        g.add_color_stop_rgba(1, 0, 0, 0, 0.22)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()
        self.scratches(62, (156, 213, 536, 311), 60, bright=0.95, max_len=25)
        ctx.save()
        rounded_rect(ctx, 153.5, 210.5, 385, 103, 5.5)
        ctx.set_line_width(1.0)
        g = cairo.LinearGradient(0, 210, 0, 314)
        g.add_color_stop_rgba(0, 1, 0.95, 0.8, 0.6)
        g.add_color_stop_rgba(1, 0.2, 0.12, 0.05, 0.8)
        ctx.set_source(g)
        ctx.stroke()
        ctx.restore()

        def inset(c):
            rounded_rect(c, 244, 223, 281, 80, 3.5)

        ctx.save()
        inset(ctx)
        self.fill_with(self.metal(63, srgb(22, 20, 18), blotch=0.08, brush=0.03))
        ctx.restore()
        self.inner_shadow(inset, 2.6, 2.5, 0.85)
        ctx.save()
        ctx.move_to(244, 302.5)
        ctx.line_to(525, 302.5)
        ctx.set_line_width(1.0)
        ctx.set_source_rgba(1, 0.92, 0.7, 0.45)
        ctx.stroke()
        ctx.restore()

        box = span(256, 234, 514, 257)
        self.brass_lettering(lambda c: TextBox(FONT_SANS, cairo.FONT_WEIGHT_BOLD).path(c, "OVERLOAD", box, "spread"),
                             box, wear_seed=64)
        lines = (("WHILE LIT, THE UNIT IS ACTIVELY CORRECTING", span(256, 267, 515, 276)),
                 ("HIGH-FREQUENCY BUILD-UP ABOVE 4 KHZ", span(256, 283, 515, 292)))
        for text, b in lines:
            self.brass_lettering(lambda c, t=text, b=b: TextBox(FONT_NARROW, cairo.FONT_WEIGHT_BOLD).path(c, t, b, "spread"),
                                 b)

    def lamp(self):
        ctx = self.ctx
        cx, cy = LAMP_CENTRE
        outer, lens = 31.0, 21.0
        self.shadow(lambda c: c.arc(cx, cy, outer, 0, 2 * math.pi), 3.6, 3.0, 0.8)
        # Bezel: a turned chrome ring with a knurled flank.
        ctx.save()
        ctx.arc(cx, cy, outer, 0, 2 * math.pi)
        g = cairo.LinearGradient(cx - outer, cy - outer, cx + outer, cy + outer)
        g.add_color_stop_rgb(0.0, 0.86, 0.85, 0.82)
        g.add_color_stop_rgb(0.45, 0.45, 0.44, 0.42)
        g.add_color_stop_rgb(1.0, 0.12, 0.12, 0.12)
        ctx.set_source(g)
        ctx.fill()
        for k in range(72):
            a = k * 2 * math.pi / 72
            x0, y0 = polar(cx, cy, outer - 0.5, a)
            x1, y1 = polar(cx, cy, outer - 4.5, a)
            ctx.move_to(x0, y0)
            ctx.line_to(x1, y1)
        ctx.set_line_width(0.8)
        ctx.set_source_rgba(0, 0, 0, 0.35)
        ctx.stroke()
        ctx.arc(cx, cy, outer - 4.5, 0, 2 * math.pi)
        g = cairo.LinearGradient(cx + outer, cy + outer, cx - outer, cy - outer)
        g.add_color_stop_rgb(0.0, 0.80, 0.79, 0.76)
        g.add_color_stop_rgb(0.5, 0.40, 0.40, 0.38)
        g.add_color_stop_rgb(1.0, 0.18, 0.18, 0.18)
        ctx.set_source(g)
        ctx.fill()
        ctx.arc(cx, cy, lens + 1.8, 0, 2 * math.pi)
        ctx.set_source_rgb(0.05, 0.05, 0.05)
        ctx.fill()
        ctx.restore()
        # Lens: faceted amber glass, dark when off, glowing when lit.
        ctx.save()
        ctx.arc(cx, cy, lens, 0, 2 * math.pi)
        ctx.clip()
        if self.lamp_lit:
            g = cairo.RadialGradient(cx - 2, cy - 3, 0, cx, cy, lens)
            g.add_color_stop_rgb(0.0, 1.00, 0.97, 0.80)
            g.add_color_stop_rgb(0.25, 1.00, 0.80, 0.38)
            g.add_color_stop_rgb(0.7, 0.96, 0.52, 0.10)
            g.add_color_stop_rgb(1.0, 0.62, 0.25, 0.03)
        else:
            g = cairo.RadialGradient(cx - 4, cy - 5, 0, cx, cy, lens)
            g.add_color_stop_rgb(0.0, 0.36, 0.19, 0.06)
            g.add_color_stop_rgb(0.6, 0.20, 0.09, 0.03)
            g.add_color_stop_rgb(1.0, 0.08, 0.04, 0.02)
        ctx.set_source(g)
        ctx.paint()
        # Facets of the jewel lens.
        for k in range(12):
            a0 = k * math.pi / 6
            ctx.move_to(cx, cy)
            x0, y0 = polar(cx, cy, lens, a0)
            x1, y1 = polar(cx, cy, lens, a0 + math.pi / 6)
            ctx.line_to(x0, y0)
            ctx.line_to(x1, y1)
            ctx.close_path()
            light = 0.5 + 0.5 * math.cos(a0 + math.pi / 12 + math.pi / 4)
            if self.lamp_lit:
                ctx.set_source_rgba(1, 0.9, 0.6, 0.05 + 0.14 * light)
            else:
                ctx.set_source_rgba(1, 0.8, 0.5, 0.02 + 0.08 * light)
            ctx.fill()
        ctx.arc(cx, cy, lens * 0.42, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 0.9, 0.7, 0.22 if self.lamp_lit else 0.06)
        ctx.set_line_width(0.8)
        ctx.stroke()
        ctx.restore()
        # Reflection of the room light on the glass.
        ctx.save()
        ctx.arc(cx - 7, cy - 8, 5.5, 0, 2 * math.pi)
        g = cairo.RadialGradient(cx - 7, cy - 8, 0, cx - 7, cy - 8, 5.5)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.75)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()
        if self.lamp_lit:
            # Glow spilling over the bezel; it fades out well inside the
            # lamp's 76 x 76 square so the lit crop has untouched edges.
            ctx.save()
            ctx.set_operator(cairo.OPERATOR_ADD)
            g = cairo.RadialGradient(cx, cy, lens - 2, cx, cy, 35)
            g.add_color_stop_rgba(0, 0.55, 0.30, 0.05, 0.55)
            g.add_color_stop_rgba(0.4, 0.45, 0.22, 0.03, 0.20)
            g.add_color_stop_rgba(1, 0.40, 0.18, 0.02, 0.0)
            ctx.arc(cx, cy, 35, 0, 2 * math.pi)
            ctx.set_source(g)
            ctx.fill()
            ctx.restore()

    # ----- power switch -------------------------------------------------

    def power_switch(self):
        ctx = self.ctx
        cx, cy = SWITCH_CENTRE
        washer, nut = 28.0, 16.5
        self.shadow(lambda c: c.arc(cx, cy, washer, 0, 2 * math.pi), 2.9, 2.5, 0.8)
        ctx.save()
        ctx.arc(cx, cy, washer, 0, 2 * math.pi)
        g = cairo.LinearGradient(cx - washer, cy - washer, cx + washer, cy + washer)
        g.add_color_stop_rgb(0, 0.72, 0.71, 0.68)
        g.add_color_stop_rgb(0.5, 0.42, 0.41, 0.40)
        g.add_color_stop_rgb(1, 0.20, 0.20, 0.20)
        ctx.set_source(g)
        ctx.fill()
        # Turned rings on the washer.
        rng = self.rng(81)
        r = 18.0
        while r < washer - 0.5:
            ctx.arc(cx, cy, r, 0, 2 * math.pi)
            v = rng.uniform(0.0, 1.0)
            ctx.set_source_rgba(v, v, v, 0.08)
            ctx.set_line_width(0.5)
            ctx.stroke()
            r += 0.7
        ctx.arc(cx, cy, washer - 0.5, 0, 2 * math.pi)
        ctx.set_line_width(1.0)
        ctx.set_source_rgba(0, 0, 0, 0.5)
        ctx.stroke()
        ctx.restore()
        # Hex nut, faces shaded by the light from the upper left.
        corners = [polar(cx, cy, nut, math.radians(30 + 60 * k)) for k in range(6)]
        inner = [polar(cx, cy, nut - 3.5, math.radians(30 + 60 * k)) for k in range(6)]
        self.shadow(lambda c: [c.move_to(*corners[0])] + [c.line_to(*p) for p in corners[1:]] + [c.close_path()],
                    2.3, 1.5, 0.8)
        ctx.save()
        for k in range(6):
            a, b = corners[k], corners[(k + 1) % 6]
            ia, ib = inner[k], inner[(k + 1) % 6]
            ctx.move_to(*a)
            ctx.line_to(*b)
            ctx.line_to(*ib)
            ctx.line_to(*ia)
            ctx.close_path()
            mid = math.radians(60 + 60 * k)
            light = 0.5 + 0.5 * math.cos(mid + math.radians(45))
            v = 0.22 + 0.62 * light
            ctx.set_source_rgb(v, v, v * 0.98)
            ctx.fill()
        ctx.move_to(*inner[0])
        for p in inner[1:]:
            ctx.line_to(*p)
        ctx.close_path()
        g = cairo.LinearGradient(cx - nut, cy - nut, cx + nut, cy + nut)
        g.add_color_stop_rgb(0, 0.80, 0.80, 0.78)
        g.add_color_stop_rgb(0.5, 0.50, 0.50, 0.49)
        g.add_color_stop_rgb(1, 0.30, 0.30, 0.30)
        ctx.set_source(g)
        ctx.fill()
        ctx.arc(cx, cy, 7.0, 0, 2 * math.pi)
        ctx.set_source_rgb(0.10, 0.10, 0.10)
        ctx.fill()
        ctx.restore()
        # The lever: only this differs between off and on, and it stays
        # inside the switch's square so the on crop has untouched edges.
        x, y, w, h = SWITCH_RECT
        lever_box = (x + 3, y + 2, x + w - 3, y + h - 2)
        ctx.save()
        ctx.rectangle(lever_box[0], lever_box[1], w - 6, h - 4)
        ctx.clip()
        self.lever(cx, cy, -1 if self.switch_on else 1, lever_box)
        ctx.restore()

    def lever(self, cx, cy, direction, box):
        """Chrome bat lever tilted toward the viewer, up (-1) or down (+1)."""
        ctx = self.ctx
        length = 27.0
        tip_y = cy + direction * length
        base_w, tip_w = 7.0, 10.5

        def body(c, dx=0.0, dy=0.0):
            c.move_to(cx - base_w / 2 + dx, cy + dy)
            c.line_to(cx - tip_w / 2 + dx, tip_y + dy)
            c.arc(cx + dx, tip_y + dy, tip_w / 2, math.pi, 2 * math.pi) if direction < 0 else \
                c.arc_negative(cx + dx, tip_y + dy, tip_w / 2, math.pi, 0)
            c.line_to(cx + base_w / 2 + dx, cy + dy)
            c.arc(cx + dx, cy + dy, base_w / 2, 0, math.pi) if direction < 0 else \
                c.arc_negative(cx + dx, cy + dy, base_w / 2, 0, math.pi)
            c.close_path()

        self.shadow(lambda c: body(c), 7.0, 2.4, 0.75, within=box)
        ctx.save()
        body(ctx)
        g = cairo.LinearGradient(cx - tip_w / 2, 0, cx + tip_w / 2, 0)
        g.add_color_stop_rgb(0.00, 0.25, 0.25, 0.26)
        g.add_color_stop_rgb(0.22, 0.95, 0.95, 0.96)
        g.add_color_stop_rgb(0.40, 0.62, 0.62, 0.64)
        g.add_color_stop_rgb(0.70, 0.30, 0.30, 0.31)
        g.add_color_stop_rgb(0.88, 0.70, 0.70, 0.72)
        g.add_color_stop_rgb(1.00, 0.20, 0.20, 0.21)
        ctx.set_source(g)
        ctx.fill()
        # Rounded end of the bat, nearest the viewer.
        ctx.arc(cx, tip_y, tip_w / 2 + 0.4, 0, 2 * math.pi)
        g = cairo.RadialGradient(cx - 2, tip_y - 2, 0.5, cx, tip_y, tip_w / 2 + 0.4)
        g.add_color_stop_rgb(0, 1.0, 1.0, 1.0)
        g.add_color_stop_rgb(0.45, 0.70, 0.70, 0.72)
        g.add_color_stop_rgb(1, 0.22, 0.22, 0.23)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()

    # ----- Mix knob place -------------------------------------------------

    def knob_place(self):
        ctx = self.ctx
        cx, cy = KNOB_CENTRE
        # A black well with a soft edge; the knob's skirt sits on it.
        mask = blurred_mask(WIDTH, HEIGHT, SCALE, lambda c: c.arc(cx, cy, 55.0, 0, 2 * math.pi), 1.6)
        ctx.save()
        ctx.set_source_rgba(0.02, 0.02, 0.02, 0.96)
        ctx.mask_surface(mask, 0, 0)
        ctx.restore()
        self.shadow(lambda c: c.arc(cx, cy, 53.5, 0, 2 * math.pi), 3.6, 3.0, 0.8)

        # Each dot gets its own little brass gradient, so they read alike
        # all round the scale.
        for k in range(17):
            x, y = polar(cx, cy, DOT_RADIUS, math.radians(-144 + 18 * k))
            size = 2.5 if k in (3, 8, 13) else 1.7

            def dot(c, x=x, y=y, size=size):
                c.new_sub_path()
                c.arc(x, y, size, 0, 2 * math.pi)

            self.brass_lettering(dot, (x - size, y - size, x + size, y + size))

        # The first dot stands inside the minus sign's box: the bar lies along
        # the box's bottom so the two read as a dot and a sign, not one glyph.
        def minus(c):
            c.rectangle(467.0, 465.4, 14.0, 2.6)

        def plus(c):
            c.rectangle(549.0, 465.4, 10.0, 2.2)
            c.rectangle(552.9, 461.0, 2.2, 11.0)

        self.brass_lettering(minus, span(467, 455, 480, 467))
        self.brass_lettering(plus, span(549, 461, 558, 471))
        box = span(496, 484, 529, 501)
        self.brass_lettering(lambda c: TextBox(FONT_NARROW, cairo.FONT_WEIGHT_BOLD).path(c, "MIX", box, "fill", 0.08),
                             box)
        label = span(225, 413, 291, 431)
        self.brass_lettering(lambda c: TextBox(FONT_NARROW, cairo.FONT_WEIGHT_BOLD).path(c, "POWER", label, "fill", 0.08),
                             label)

    # ----- meters -------------------------------------------------------

    def window_path(self, c, dx):
        x0, y0, x1, y1 = WINDOW
        px, py = PIVOT
        r = WINDOW_LIP_RADIUS
        half = math.sqrt(r * r - (y1 - py) ** 2)
        corner = 7.0
        c.new_sub_path()
        c.move_to(x0 + dx + corner, y0)
        c.line_to(x1 + dx - corner, y0)
        c.arc(x1 + dx - corner, y0 + corner, corner, -math.pi / 2, 0)
        c.line_to(x1 + dx, y1 - corner)
        c.arc(x1 + dx - corner, y1 - corner, corner, 0, math.pi / 2)
        c.line_to(px + dx + half, y1)
        a = math.atan2(y1 - py, half)
        c.arc_negative(px + dx, py, r, a, math.pi - a)
        c.line_to(x0 + dx + corner, y1)
        c.arc(x0 + dx + corner, y1 - corner, corner, math.pi / 2, math.pi)
        c.line_to(x0 + dx, y0 + corner)
        c.arc(x0 + dx + corner, y0 + corner, corner, math.pi, 1.5 * math.pi)
        c.close_path()

    def housing_path(self, c, dx):
        x0, y0, x1, y1 = 628.0 + dx, 100.0, 1101.0, 507.0
        x1 += dx
        r, cut = 5.0, 38.0
        c.new_sub_path()
        c.move_to(x0 + r, y0)
        c.line_to(x1 - r, y0)
        c.arc(x1 - r, y0 + r, r, -math.pi / 2, 0)
        c.line_to(x1, y1 - r)
        c.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
        c.line_to(x0 + cut, y1)
        c.line_to(x0, y1 - cut)
        c.line_to(x0, y0 + r)
        c.arc(x0 + r, y0 + r, r, math.pi, 1.5 * math.pi)
        c.close_path()

    def meter(self, dx, caption, badge, seed):
        ctx = self.ctx
        self.shadow(lambda c: self.housing_path(c, dx), 7.2, 6.0, 0.8)
        ctx.save()
        self.housing_path(ctx, dx)
        self.fill_with(self.housing_texture)
        ctx.restore()
        ctx.save()
        self.housing_path(ctx, dx)
        ctx.clip()
        self.scratches(seed, (630 + dx, 102, 1099 + dx, 505), 140, bright=0.65, max_len=40)
        ctx.restore()
        # Bevelled rim of the housing.
        ctx.save()
        ctx.translate(0.75, 0.75)
        self.housing_path(ctx, dx)
        ctx.restore()
        ctx.set_line_width(1.5)
        g = cairo.LinearGradient(628 + dx, 100, 1101 + dx, 507)
        g.add_color_stop_rgba(0, 1, 0.95, 0.85, 0.35)
        g.add_color_stop_rgba(0.5, 1, 0.95, 0.85, 0.08)
        g.add_color_stop_rgba(1, 0, 0, 0, 0.5)
        ctx.set_source(g)
        ctx.stroke()

        # Chamfered, polished rim around the window opening; the face, drawn
        # next, covers its inner half.
        ctx.save()
        self.window_path(ctx, dx)
        ctx.set_line_width(10.0)
        ctx.set_source_rgba(0, 0, 0, 0.45)
        ctx.stroke_preserve()
        ctx.set_line_width(9.0)
        g = cairo.LinearGradient(650 + dx, 117, 1080 + dx, 410)
        g.add_color_stop_rgb(0.0, 0.50, 0.48, 0.45)
        g.add_color_stop_rgb(0.35, 0.24, 0.23, 0.22)
        g.add_color_stop_rgb(1.0, 0.10, 0.10, 0.10)
        ctx.set_source(g)
        ctx.stroke()
        ctx.restore()

        self.face(dx)

        # Rim of the window: shadow cast into the recess, light on the lip.
        self.inner_shadow(lambda c: self.window_path(c, dx), 4.8, 4.0, 0.75)
        ctx.save()
        self.window_path(ctx, dx)
        ctx.set_line_width(1.6)
        g = cairo.LinearGradient(0, 117, 0, 410)
        g.add_color_stop_rgba(0, 0, 0, 0, 0.85)
        g.add_color_stop_rgba(0.7, 0.1, 0.1, 0.1, 0.6)
        g.add_color_stop_rgba(1, 1, 0.95, 0.85, 0.45)
        ctx.set_source(g)
        ctx.stroke()
        ctx.restore()
        # Glass: a faint sheet of reflected room light across the window.
        ctx.save()
        self.window_path(ctx, dx)
        ctx.clip()
        ctx.move_to(650 + dx, 117)
        ctx.line_to(820 + dx, 117)
        ctx.line_to(700 + dx, 410)
        ctx.line_to(650 + dx, 410)
        ctx.close_path()
        g = cairo.LinearGradient(650 + dx, 117, 760 + dx, 260)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.10)
        g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()

        for (sx, sy), a in (((640.0, 112.0), 0.4), ((1089.0, 112.0), 1.1), ((1089.0, 495.0), 0.8)):
            self.screw(sx + dx, sy, 7.0, a, seed + 5)

        self.badge(861.0 + dx, 445.0, badge)
        self.screw(861.0 + dx, 487.0, 8.5, 0.6, seed + 9)

    def face(self, dx):
        ctx = self.ctx
        px, py = PIVOT[0] + dx, PIVOT[1]
        x0, y0, x1, y1 = WINDOW
        ctx.save()
        self.window_path(ctx, dx)
        ctx.clip()
        ctx.set_source_surface(self.paper_texture, 0, 0)
        ctx.paint()
        if self.faces_lit:
            # Lamps behind the face, low and to each side of the pivot.
            ctx.set_operator(cairo.OPERATOR_MULTIPLY)
            g = cairo.RadialGradient(px, 330, 30, px, 300, 330)
            g.add_color_stop_rgb(0.0, 1.00, 0.86, 0.55)
            g.add_color_stop_rgb(0.6, 0.98, 0.74, 0.40)
            g.add_color_stop_rgb(1.0, 0.80, 0.50, 0.22)
            ctx.set_source(g)
            ctx.paint()
            ctx.set_operator(cairo.OPERATOR_SCREEN)
            g = cairo.RadialGradient(px, 350, 10, px, 330, 260)
            g.add_color_stop_rgba(0.0, 1.00, 0.80, 0.45, 0.55)
            g.add_color_stop_rgba(1.0, 1.00, 0.70, 0.35, 0.0)
            ctx.set_source(g)
            ctx.paint()
        else:
            ctx.set_operator(cairo.OPERATOR_MULTIPLY)
            g = cairo.RadialGradient(px, 260, 60, px, 260, 360)
            g.add_color_stop_rgb(0.0, 0.80, 0.76, 0.66)
            g.add_color_stop_rgb(1.0, 0.55, 0.51, 0.44)
            ctx.set_source(g)
            ctx.paint()
        ctx.set_operator(cairo.OPERATOR_OVER)
        self.scale_ink(px, py)
        ctx.restore()

    def scale_ink(self, px, py):
        ctx = self.ctx
        ink_alpha = 0.92
        zero = dial.angle_for_vu(0)
        end = dial.angle_for_vu(3)
        start = dial.angle_for_vu(-20)

        def arc(r, a0, a1):
            ctx.new_sub_path()
            ctx.arc(px, py, r, a0 - math.pi / 2, a1 - math.pi / 2)

        ctx.set_line_cap(cairo.LINE_CAP_BUTT)
        arc(SCALE_ARC_RADIUS, start, zero)
        ctx.set_source_rgba(*INK, ink_alpha)
        ctx.set_line_width(1.6)
        ctx.stroke()
        # The red band widens inward from 0 to +3.
        n = 60
        ctx.new_path()
        for i in range(n + 1):
            a = zero + (end - zero) * i / n
            ctx.line_to(*polar(px, py, SCALE_ARC_RADIUS + 0.8, a))
        for i in range(n, -1, -1):
            a = zero + (end - zero) * i / n
            width = 1.6 + 9.0 * (i / n)
            ctx.line_to(*polar(px, py, SCALE_ARC_RADIUS + 0.8 - width, a))
        ctx.close_path()
        ctx.set_source_rgba(*RED_INK, ink_alpha)
        ctx.fill()
        # Ticks: major marks carry a numeral, minor marks are shorter.
        for v in dial.VU_MARKS:
            a = dial.angle_for_vu(v)
            ctx.move_to(*polar(px, py, SCALE_ARC_RADIUS - 0.5, a))
            ctx.line_to(*polar(px, py, SCALE_ARC_RADIUS + 14.0, a))
            colour = RED_INK if v > 0 else INK
            ctx.set_source_rgba(*colour, ink_alpha)
            ctx.set_line_width(2.2 if v in (-20, 0) else 1.7)
            ctx.stroke()
        for v in dial.MINOR_MARKS:
            a = dial.angle_for_vu(v)
            ctx.move_to(*polar(px, py, SCALE_ARC_RADIUS - 0.5, a))
            ctx.line_to(*polar(px, py, SCALE_ARC_RADIUS + 7.5, a))
            colour = RED_INK if v > 0 else INK
            ctx.set_source_rgba(*colour, ink_alpha)
            ctx.set_line_width(1.1)
            ctx.stroke()
        for p in dial.PERCENT_MARKS:
            a = dial.angle_for_percent(p)
            ctx.move_to(*polar(px, py, SCALE_ARC_RADIUS - 0.5, a))
            ctx.line_to(*polar(px, py, SCALE_ARC_RADIUS - 8.0, a))
            ctx.set_source_rgba(*INK, ink_alpha)
            ctx.set_line_width(1.1)
            ctx.stroke()
        # Numerals: upright, centred on their mark's radius line.
        numeral = TextBox(FONT_SANS, cairo.FONT_WEIGHT_BOLD)
        for v in dial.VU_MARKS:
            text = f"+{v}" if v > 0 else str(v)
            a = dial.angle_for_vu(v)
            x, y = polar(px, py, NUMERAL_RADIUS, a)
            hh = 6.5
            half_w = 3.8 * len(text) + 2
            if v < 0:
                x -= 1.5  # centre the digits, not the minus sign
            numeral.path(ctx, text, (x - half_w, y - hh, x + half_w, y + hh), "fit", 0.02)
            colour = RED_INK if v > 0 else INK
            ctx.set_source_rgba(*colour, ink_alpha)
            ctx.fill()
        small = TextBox(FONT_SANS)
        for p in dial.PERCENT_MARKS:
            a = dial.angle_for_percent(p)
            x, y = polar(px, py, PERCENT_RADIUS, a)
            small.path(ctx, str(p), (x - 11, y - 4.5, x + 11, y + 4.5), "fit", 0.03)
            ctx.set_source_rgba(*INK, ink_alpha * 0.9)
            ctx.fill()
        vu = span(835 + px - PIVOT[0], 313, 888 + px - PIVOT[0], 342)
        TextBox(FONT_SANS, cairo.FONT_WEIGHT_BOLD).path(ctx, "VU", vu, "spread")
        ctx.set_source_rgba(*INK, ink_alpha)
        ctx.fill()

    def meter_caption(self, box):
        ctx = self.ctx
        ctx.save()
        self.window_path(ctx, 0 if box[0] < 1000 else METER_OFFSET)
        ctx.clip()
        TextBox(FONT_NARROW, cairo.FONT_WEIGHT_BOLD).path(ctx, box[4], span(*box[:4]), "spread")
        ctx.set_source_rgba(*INK, 0.88)
        ctx.fill()
        ctx.restore()

    def badge(self, cx, cy, text):
        ctx = self.ctx
        r = 21.0
        self.shadow(lambda c: c.arc(cx, cy, r, 0, 2 * math.pi), 2.9, 2.0, 0.8)
        ctx.save()
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        g = cairo.LinearGradient(cx - r, cy - r, cx + r, cy + r)
        g.add_color_stop_rgb(0, *BRASS_LIGHT)
        g.add_color_stop_rgb(0.5, *BRASS_MID)
        g.add_color_stop_rgb(1, *BRASS_DARK)
        ctx.set_source(g)
        ctx.fill()
        ctx.arc(cx, cy, r - 3.0, 0, 2 * math.pi)
        ctx.set_source_rgb(0.07, 0.065, 0.06)
        ctx.fill()
        ctx.restore()
        self.inner_shadow(lambda c: c.arc(cx, cy, r - 3.0, 0, 2 * math.pi), 1.8, 1.5, 0.8)
        half = 13.0 if len(text) > 2 else 8.0
        box = (cx - half, cy - 6.5, cx + half, cy + 6.5)
        self.brass_lettering(lambda c: TextBox(FONT_SANS, cairo.FONT_WEIGHT_BOLD).path(c, text, box, "fit", 0.06), box)

    # ----- whole scene --------------------------------------------------

    def light_falloff(self):
        """The room light comes from the upper left; the far end is dimmer."""
        ctx = self.ctx
        ctx.save()
        ctx.rectangle(0, UNIT_TOP, WIDTH, UNIT_BOTTOM - UNIT_TOP)
        g = cairo.LinearGradient(0, UNIT_TOP, WIDTH * 0.9, UNIT_BOTTOM + 300)
        g.add_color_stop_rgba(0, 1, 0.96, 0.88, 0.05)
        g.add_color_stop_rgba(0.45, 0, 0, 0, 0.0)
        g.add_color_stop_rgba(1, 0, 0, 0, 0.22)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()

    def render(self):
        rng = self.rng(5)
        self.housing_texture = self.metal(91, srgb(30, 29, 28), blotch=0.10, brush=0.05, rust=0.3)
        paper = np.ones((self.ph, self.pw, 4), np.float32)
        fibre = 1.0 + 0.018 * fine_noise(rng, self.ph, self.pw, 0.7) + 0.02 * smooth_noise(rng, self.ph, self.pw, 40 * SCALE)
        for i, b in enumerate(srgb(246, 236, 204)):
            paper[..., i] = b * fibre
        self.paper_texture = self.texture(paper)

        self.backdrop()
        self.shelf()
        self.unit_face()
        self.rack_slots()
        self.corner_screws()
        self.title()
        self.overload_plate()
        self.lamp()
        self.power_switch()
        self.knob_place()
        self.meter(0, "INPUT LEVEL", "IN", 501)
        self.meter(METER_OFFSET, "OUTPUT LEVEL", "OUT", 501)
        for box in ((829, 353, 899, 363, "INPUT LEVEL"), (1343, 353, 1424, 363, "OUTPUT LEVEL")):
            self.meter_caption(box)
        self.light_falloff()
        return self.downsampled()

    def downsampled(self):
        rgba = surface_rgba(self.surface)
        h, w = HEIGHT, WIDTH
        rgb = rgba[..., :3].reshape(h, SCALE, w, SCALE, 3).mean(axis=(1, 3))
        return np.clip(np.round(rgb * 255.0), 0, 255).astype(np.uint8)


def render_panel(faces_lit=False, lamp_lit=False, switch_on=False):
    return Panel(faces_lit, lamp_lit, switch_on).render()

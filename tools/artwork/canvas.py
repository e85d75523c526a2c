"""Drawing helpers shared by the panel, knob and needle renderers.

Everything is drawn with cairo on supersampled surfaces whose device scale
lets the drawing code speak in panel pixels; textures and blurs are numpy.
Nothing here reads the clock or an unseeded random source, so a run is
repeatable byte for byte on the same Debian packages.
"""

import math

import cairo
import numpy as np
from PIL import Image

FONT_SANS = "Nimbus Sans"
FONT_NARROW = "Nimbus Sans Narrow"
FONT_TITLE = "URW Gothic"


def new_surface(width, height, scale, fmt=cairo.FORMAT_ARGB32):
    surface = cairo.ImageSurface(fmt, int(round(width * scale)), int(round(height * scale)))
    surface.set_device_scale(scale, scale)
    return surface


def new_context(surface):
    ctx = cairo.Context(surface)
    options = cairo.FontOptions()
    # Unhinted outlines keep glyph placement independent of the font size
    # rounding, so text lands where the layout says at every scale.
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    ctx.set_font_options(options)
    return ctx


def surface_rgba(surface):
    """Unpremultiplied float RGBA (H, W, 4) in 0..1 from an ARGB32 surface."""
    surface.flush()
    h, w, stride = surface.get_height(), surface.get_width(), surface.get_stride()
    raw = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)[:, : w * 4]
    bgra = raw.reshape(h, w, 4).astype(np.float32) / 255.0
    alpha = bgra[..., 3:4]
    rgb = np.where(alpha > 0, bgra[..., 2::-1] / np.maximum(alpha, 1e-6), 0.0)
    return np.concatenate([np.clip(rgb, 0, 1), alpha], axis=2)


def surface_alpha(surface):
    """Float alpha (H, W) in 0..1 from an A8 surface."""
    surface.flush()
    h, w, stride = surface.get_height(), surface.get_width(), surface.get_stride()
    raw = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)[:, :w]
    return raw.astype(np.float32) / 255.0


def rgba_surface(rgba, scale):
    """ARGB32 surface from float RGBA (H, W, 4), unpremultiplied, 0..1."""
    h, w = rgba.shape[:2]
    a = np.clip(rgba[..., 3:4], 0, 1)
    rgb = np.clip(rgba[..., :3], 0, 1) * a
    bgra = np.concatenate([rgb[..., ::-1], a], axis=2)
    data = np.ascontiguousarray(np.round(bgra * 255.0).astype(np.uint8))
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    stride = surface.get_stride()
    target = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)
    target[:, : w * 4] = data.reshape(h, w * 4)
    surface.mark_dirty()
    surface.set_device_scale(scale, scale)
    return surface


def alpha_surface(alpha, scale):
    h, w = alpha.shape
    surface = cairo.ImageSurface(cairo.FORMAT_A8, w, h)
    stride = surface.get_stride()
    target = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)
    target[:, :w] = np.round(np.clip(alpha, 0, 1) * 255.0).astype(np.uint8)
    surface.mark_dirty()
    surface.set_device_scale(scale, scale)
    return surface


def _box(arr, radius, axis):
    if radius < 1:
        return arr
    pad = [(0, 0), (0, 0)]
    pad[axis] = (radius + 1, radius)
    c = np.cumsum(np.pad(arr, pad, mode="edge"), axis=axis, dtype=np.float64)
    n = 2 * radius + 1
    if axis == 0:
        out = c[n:] - c[:-n]
    else:
        out = c[:, n:] - c[:, :-n]
    return (out / n).astype(np.float32)


def gaussian(arr, sigma):
    """Gaussian blur (three box passes) of a float array, sigma in pixels."""
    if sigma <= 0:
        return arr
    radius = int(round((math.sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0))
    if radius < 1:
        # Too narrow for boxes: a small explicit kernel.
        k = np.exp(-0.5 * (np.arange(-2, 3) / sigma) ** 2)
        k /= k.sum()
        out = np.asarray(arr, np.float32)
        for axis in (0, 1):
            p = [(0, 0), (0, 0)]
            p[axis] = (2, 2)
            padded = np.pad(out, p, mode="edge")
            acc = np.zeros_like(out)
            for i, w in enumerate(k):
                acc += w * (padded[i:i + out.shape[0]] if axis == 0 else padded[:, i:i + out.shape[1]])
            out = acc
        return out
    out = np.asarray(arr, np.float32)
    for _ in range(3):
        out = _box(_box(out, radius, 0), radius, 1)
    return out


def box_blur_x(arr, radius):
    """Moving average along x, edge-clamped; used for brushing streaks."""
    pad = np.pad(arr, ((0, 0), (radius + 1, radius)), mode="edge")
    c = np.cumsum(pad, axis=1, dtype=np.float64)
    out = (c[:, 2 * radius + 1 :] - c[:, : -2 * radius - 1]) / (2 * radius + 1)
    return out.astype(np.float32)


def smooth_noise(rng, h, w, cell):
    """Unit-variance value noise with features about `cell` pixels across."""
    gh, gw = h // cell + 4, w // cell + 4
    grid = rng.standard_normal((gh, gw)).astype(np.float32)
    img = Image.fromarray(grid, mode="F").resize((gw * cell, gh * cell), Image.BICUBIC)
    out = np.asarray(img, dtype=np.float32)[cell : cell + h, cell : cell + w]
    return out / max(float(out.std()), 1e-6)


def fine_noise(rng, h, w, sigma=0.0):
    n = rng.standard_normal((h, w)).astype(np.float32)
    if sigma > 0:
        n = gaussian(n, sigma)
    return n / max(float(n.std()), 1e-6)


def blurred_mask(width, height, scale, draw, sigma):
    """A8 surface: the path that `draw(ctx)` builds, filled and blurred by
    sigma panel pixels. `draw` may set the fill rule; it must not fill.

    A path that covers nothing on the canvas is a mistake in the caller (a
    shadow or recess that would silently vanish), so it raises ValueError.
    """
    mask = new_surface(width, height, scale, cairo.FORMAT_A8)
    ctx = new_context(mask)
    ctx.set_source_rgba(0, 0, 0, 1)
    draw(ctx)
    ctx.fill()
    a = surface_alpha(mask)
    if not a.any():
        raise ValueError("mask path covers nothing: is it empty, already filled or off the canvas?")
    return alpha_surface(gaussian(a, sigma * scale), scale)


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def polar(cx, cy, radius, angle):
    """Point at `angle` radians from straight up, clockwise, on screen."""
    return cx + radius * math.sin(angle), cy - radius * math.cos(angle)


class TextBox:
    """Places capitals so that their ink fills a given box.

    mode "spread": the ink height fills the box and the letter spacing
    stretches the ink to the box width. mode "fill": the ink height fills the
    box, letters `tracking` em apart, and the line is drawn wider or narrower
    to fill the box width. mode "fit": the ink height fills the box (shrunk if
    too wide) and the line is centred with `tracking` em.
    """

    def __init__(self, family, weight=cairo.FONT_WEIGHT_NORMAL):
        self.family = family
        self.weight = weight

    def _measure(self, ctx, text, size, tracking):
        ctx.select_font_face(self.family, cairo.FONT_SLANT_NORMAL, self.weight)
        ctx.set_font_size(size)
        xs, x = [], 0.0
        top, bottom = 1e9, -1e9
        for ch in text:
            e = ctx.text_extents(ch)
            xs.append(x)
            x += e.x_advance + tracking
            if not ch.isspace():
                top = min(top, e.y_bearing)
                bottom = max(bottom, e.y_bearing + e.height)
        first = ctx.text_extents(text[0])
        last = ctx.text_extents(text[-1])
        left = xs[0] + first.x_bearing
        right = xs[-1] + last.x_bearing + last.width
        return xs, left, right, top, bottom

    def path(self, ctx, text, box, mode="fit", tracking_em=0.0):
        x0, y0, x1, y1 = box
        bw, bh = x1 - x0, y1 - y0
        _, left, right, top, bottom = self._measure(ctx, text, 100.0, 0.0)
        size = 100.0 * bh / (bottom - top)
        if mode == "spread":
            _, left, right, top, bottom = self._measure(ctx, text, size, 0.0)
            tracking = (bw - (right - left)) / max(len(text) - 1, 1)
        elif mode == "fill":
            tracking = tracking_em * size
        else:
            tracking = tracking_em * size
            _, left, right, top, bottom = self._measure(ctx, text, size, tracking)
            if right - left > bw:
                size *= bw / (right - left)
                tracking = tracking_em * size
        xs, left, right, top, bottom = self._measure(ctx, text, size, tracking)
        stretch = bw / (right - left) if mode == "fill" else 1.0
        ox = x0 + (bw - (right - left) * stretch) / 2.0 - left * stretch
        oy = y0 + (bh - (bottom - top)) / 2.0 - top
        for ch, x in zip(text, xs):
            if ch.isspace():
                continue
            ctx.save()
            ctx.translate(ox + x * stretch, oy)
            ctx.scale(stretch, 1.0)
            ctx.move_to(0, 0)
            ctx.text_path(ch)
            ctx.restore()

"""The VU needle: upright, its turning point at the middle of the bottom edge.

Only the upper 167 rows are drawn; the rest of the image is the part of the
needle hidden behind the face window's lower edge, so it stays clear.
"""

import numpy as np

from canvas import gaussian

WIDTH, HEIGHT = 40, 282
VISIBLE_ROWS = 167
SS = 8
TIP_WIDTH, FOOT_WIDTH = 1.5, 3.5
# The needle floats a few millimetres over the face; the light from the upper
# left throws its shadow to the right. A tight core under the needle's edge
# and a wide penumbra that thins out to a trace at the image's right edge, so
# the shadow has no end that shows at any size the editor draws it.
SHADOW_OFFSET = 4.0
SHADOW_CORE_SIGMA, SHADOW_PENUMBRA_SIGMA = 1.5, 7.0
SHADOW_ALPHA = 46.0 / 255.0


def needle_coverage(offset_x):
    """Coverage (H, W) at SS x resolution of the tapered needle."""
    h, w = HEIGHT * SS, WIDTH * SS
    y = (np.arange(h) + 0.5) / SS
    x = (np.arange(w) + 0.5) / SS
    half = (TIP_WIDTH + (FOOT_WIDTH - TIP_WIDTH) * np.clip(y / VISIBLE_ROWS, 0, 1)) / 2.0
    dx = np.abs(x[None, :] - (WIDTH / 2.0 + offset_x))
    inside = (dx <= half[:, None]) & (y[:, None] < VISIBLE_ROWS)
    return inside.astype(np.float32)


def downsample(a):
    return a.reshape(HEIGHT, SS, WIDTH, SS).mean(axis=(1, 3))


def render_needle():
    """RGBA uint8 array of 282 x 40."""
    body = downsample(needle_coverage(0.0))
    # A whisker of softening so the edges do not look cut out.
    body = np.clip(gaussian(body, 0.35) * 1.05, 0, 1)
    cast = downsample(needle_coverage(SHADOW_OFFSET))
    core = gaussian(cast, SHADOW_CORE_SIGMA)
    penumbra = gaussian(cast, SHADOW_PENUMBRA_SIGMA)
    shadow = 0.65 * core / max(float(core.max()), 1e-6) + 0.35 * penumbra / max(float(penumbra.max()), 1e-6)
    # It falls only to the right: it rises from under the needle's right
    # edge instead of starting at a line.
    x = np.arange(WIDTH) + 0.5
    rise = np.clip((x - WIDTH / 2.0) / 2.5, 0, 1)
    shadow = shadow * (rise * rise * (3 - 2 * rise))[None, :]
    # As dark along the whole needle: the thin tip throws as deep a shadow
    # as the foot, only a narrower one.
    rows = shadow.max(axis=1, keepdims=True)
    shadow = np.where(rows > 0, shadow / np.maximum(rows, 1e-6), 0) * SHADOW_ALPHA
    a = body + shadow * (1 - body)
    rgb = np.zeros((HEIGHT, WIDTH, 3), np.float32)
    # Near-black paint with a faint warm sheen along the left (lit) edge.
    needle_rgb = np.array([0.07, 0.06, 0.05], np.float32)
    with np.errstate(invalid="ignore", divide="ignore"):
        w_body = np.where(a > 0, body / a, 0)
    rgb[:] = needle_rgb * w_body[..., None]
    a[VISIBLE_ROWS:, :] = 0
    out = np.zeros((HEIGHT, WIDTH, 4), np.uint8)
    out[..., :3] = np.round(np.clip(rgb, 0, 1) * 255)
    out[..., 3] = np.round(np.clip(a, 0, 1) * 255)
    out[out[..., 3] == 0, :3] = 0
    return out

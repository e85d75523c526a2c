"""The Mix knob strip: 17 views of one knob, 18 degrees apart.

The knob is shaded per pixel in polar coordinates at 4x and box-filtered
down. The light stays put while the knob turns: the ribs and the pointer
rotate, the highlights on the rim and the spun cap do not.
"""

import math

import numpy as np

from canvas import fine_noise

FRAME = 111
FRAMES = 17
SS = 4
RADIUS = 53.5  # disc of diameter 107
CAP_RADIUS = 27.5  # brushed cap of diameter 55
RIBS = 40
LIGHT = math.radians(-45)  # from the upper left, in the angle convention below


def frame_angle(k):
    return math.radians(-144 + 18 * k)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


class KnobShader:
    def __init__(self):
        n = FRAME * SS
        c = (np.arange(n, dtype=np.float64) + 0.5) / SS - FRAME / 2.0
        x, y = np.meshgrid(c, c)
        self.r = np.hypot(x, y)
        # Angle from straight up, clockwise on screen.
        self.phi = np.arctan2(x, -y)
        rng = np.random.default_rng(7)
        # Spun-metal rings: a random brightness per fine radius step.
        ring_profile = fine_noise(rng, 1, 4096, 1.2)[0]
        idx = np.clip((self.r / CAP_RADIUS * 4000).astype(int), 0, 4095)
        self.rings = ring_profile[idx]
        self.grain = fine_noise(rng, n, n, 1.0)

    def render(self, turn):
        r, phi = self.r, self.phi
        light_dir = np.cos(phi - LIGHT)  # +1 on the side facing the light
        rgb = np.zeros(r.shape + (3,), np.float64)

        # Skirt: black plastic, ribbed around its flank, a shallow cone on top.
        rel = phi - turn
        rib = np.sin(rel * RIBS)
        rib_slope = np.cos(rel * RIBS)
        rib_zone = smoothstep(44.5, 47.5, r)
        flank_light = 0.5 + 0.5 * np.cos(phi - LIGHT - math.pi / 2) * rib_slope * 0.9
        # The top of the skirt is a shallow cone: brighter toward the light,
        # with a soft sheen halfway out.
        cone = smoothstep(CAP_RADIUS, 45.0, r)
        sheen_band = np.exp(-((r - 39.0) / 5.0) ** 2)
        skirt = 0.05 + 0.035 * light_dir * cone + 0.07 * sheen_band * np.clip(light_dir, 0, None) ** 3
        skirt = skirt * (1 - rib_zone) + rib_zone * (0.035 + 0.11 * flank_light * (0.6 + 0.4 * light_dir) + 0.02 * rib)
        # Outer rounded edge: a rim light toward the light, shade away from it.
        edge = smoothstep(50.5, 53.0, r)
        skirt += edge * (0.10 * np.clip(light_dir, 0, None) - 0.03)
        skirt += 0.006 * self.grain
        for i, tint in enumerate((1.0, 0.98, 0.96)):
            rgb[..., i] = skirt * tint

        # Pointer: a cream line across the skirt, set in a little groove.
        along = r * np.cos(rel)
        across = r * np.sin(rel)
        in_len = smoothstep(31.0, 32.0, along) * (1 - smoothstep(49.0, 50.0, along))
        groove = (1 - smoothstep(2.2, 3.0, np.abs(across))) * in_len
        line = (1 - smoothstep(1.4, 2.0, np.abs(across))) * in_len
        for i in range(3):
            rgb[..., i] *= 1 - 0.6 * groove
        cream = np.array([0.93, 0.88, 0.74])
        shade = 0.9 + 0.1 * np.cos(phi - LIGHT)
        for i in range(3):
            rgb[..., i] = rgb[..., i] * (1 - line) + line * cream[i] * shade

        # Cap: spun aluminium; the highlight streaks point at the light.
        cap = 1 - smoothstep(CAP_RADIUS - 0.6, CAP_RADIUS, r)
        streak = np.cos(phi - LIGHT) ** 2
        sheen = 0.46 + 0.30 * streak ** 4 + 0.05 * np.cos(phi - LIGHT) + 0.035 * self.rings
        sheen *= 1 - 0.15 * (r / CAP_RADIUS) ** 2
        bevel = smoothstep(CAP_RADIUS - 2.2, CAP_RADIUS - 0.8, r)
        sheen = sheen * (1 - bevel) + bevel * (0.45 + 0.35 * light_dir)
        centre = 1 - smoothstep(2.0, 3.0, r)
        sheen = sheen * (1 - centre) + centre * 0.42
        for i, tint in enumerate((1.0, 1.0, 1.02)):
            rgb[..., i] = rgb[..., i] * (1 - cap) + cap * np.clip(sheen * tint, 0, 1)
        # Shadow of the cap falling on the skirt, away from the light.
        ring = smoothstep(CAP_RADIUS, CAP_RADIUS + 0.5, r) * (1 - smoothstep(CAP_RADIUS + 0.5, CAP_RADIUS + 4.0, r))
        rgb *= (1 - 0.5 * ring * np.clip(-light_dir, 0, None))[..., None]

        alpha = 1 - smoothstep(RADIUS - 1.0, RADIUS, r)
        return np.clip(rgb, 0, 1), alpha

    def frame(self, turn):
        rgb, alpha = self.render(turn)
        n = FRAME
        # Average premultiplied colour so the soft edge carries no dark fringe.
        pre = rgb * alpha[..., None]
        pre = pre.reshape(n, SS, n, SS, 3).mean(axis=(1, 3))
        a = alpha.reshape(n, SS, n, SS).mean(axis=(1, 3))
        out = np.zeros((n, n, 4), np.float64)
        out[..., :3] = np.where(a[..., None] > 0, pre / np.maximum(a[..., None], 1e-9), 0)
        out[..., 3] = a
        return out


def render_strip():
    """RGBA uint8 array of 111 x 1887."""
    shader = KnobShader()
    frames = [shader.frame(frame_angle(k)) for k in range(FRAMES)]
    strip = np.concatenate(frames, axis=1)
    out = np.round(np.clip(strip, 0, 1) * 255.0).astype(np.uint8)
    out[out[..., 3] == 0, :3] = 0
    return out

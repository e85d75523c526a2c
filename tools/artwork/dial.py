"""Where the VU marks sit on the meter face.

The editor turns the needle linearly in dBFS: angle = 1.12 * t - 0.62 rad with
t = clamp((dBFS + 40) / 37, 0, 1). A true 1 dB = 1 dB dial cannot show the
classic -20..+3 VU scale on that travel (the marks from 0 to +3 would crowd
into 9 degrees), so the dial is drawn with classic VU spacing (position
proportional to signal voltage) and tied to the needle law at two levels:

    -20 VU = -40 dBFS  (needle at rest, -0.62 rad)
      0 VU = -10 dBFS  (the reference level, +0.288 rad)

which puts full deflection (-3 dBFS, +0.50 rad) at +1.66 VU, between the +1
and +2 marks. For a dial value v in VU the level is

    dBFS(v) = -40 + 37 * (10^(v/20) - 0.1) / 1.11

and the mark stands at the needle angle of that level.
"""

import math

REST_ANGLE = -0.62
ANGLE_SPAN = 1.12
# Voltage ratio (to 0 VU) that reaches the end of the needle's travel; chosen
# so that 0 VU lands exactly on -10 dBFS.
FULL_TRAVEL_RATIO = 1.21

VU_MARKS = [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3]
MINOR_MARKS = [-15, -9, -8, -6, -4, -0.5, 0.5, 1.5, 2.5]
PERCENT_MARKS = [20, 40, 60, 80, 100]


def travel_for_ratio(ratio):
    return (ratio - 0.1) / (FULL_TRAVEL_RATIO - 0.1)


def angle_for_vu(vu):
    return REST_ANGLE + ANGLE_SPAN * travel_for_ratio(10.0 ** (vu / 20.0))


def angle_for_percent(percent):
    return REST_ANGLE + ANGLE_SPAN * travel_for_ratio(percent / 100.0)


def dbfs_for_vu(vu):
    return -40.0 + 37.0 * travel_for_ratio(10.0 ** (vu / 20.0))


def needle_angle_for_dbfs(dbfs):
    t = min(max((dbfs + 40.0) / 37.0, 0.0), 1.0)
    return ANGLE_SPAN * t + REST_ANGLE


if __name__ == "__main__":
    for v in VU_MARKS:
        print(f"{v:+3d} VU  {dbfs_for_vu(v):7.2f} dBFS  {angle_for_vu(v):+.4f} rad  {math.degrees(angle_for_vu(v)):+6.1f} deg")

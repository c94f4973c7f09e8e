"""Shrunk text-region targets.

Each line's ink box is first grown by box_margin (common/boxes.py), so that the engine's grown
box holds the whole first and last glyph and the descenders with a pixel or two to spare.

The engine thresholds the probability map at 0.3, dilates by 2x2, fits a min-area rectangle to each region
and grows it on every side by d = 1.6 * area / perimeter. The target region of a line with sides a x b is
therefore the line box moved in by s on each side, with s chosen so that the growth restores the box:
s = 0.8 (a-2s)(b-2s) / (a+b-4s), i.e. 7.2 s^2 - 2.6 (a+b) s + 0.8 a b = 0 (smaller root). For a long
line s is about 0.31 of its height (a DB shrink ratio r of about 0.5 in D = A (1 - r^2) / L).
"""
import cv2
import numpy as np

from common.boxes import box_margin
from det import synth

UNCLIP = 1.6
EXTRA_SHRINK = 0.8  # px per side, see make_targets
END_WEIGHT = 1.0    # loss weight of the bands at both ends of each line, see end_bands
END_EXTEND = 0.0    # px by which each target region reaches further at both ends, see make_targets
EDGE_OUT = (0.0, 0.0, 0.0, 0.0)  # px by which its top, end, bottom and start edge lie further out
EDGE_OUT_REL = (0.0, 0.0, 0.0, 0.0)  # the same, in parts of the line's ink height
MIN_KERNEL_LENGTH = 0.0  # px that a region keeps along its line at least (0: no floor), see make_targets
GAP_WEIGHT = 1.0    # loss weight of the region's columns between two words of a line, see gap_columns
SHORT_WEIGHT = 1.0  # loss weight in and around the region of a short line, see make_targets
SHORT_LENGTH = 3.0  # a line is short below this many times its height
SPLIT_WEIGHT = 1.0  # loss weight of the background between two close lines of one row, see split_gaps
SPLIT_REACH = 2.0   # two lines of one row are close when their gap is under this many times their height
RING_WEIGHT = 1.0   # loss weight of the background in a band around each line's region, see make_targets
RING_WIDTH = (3.0, 3.0, 3.0, 3.0)  # px that band reaches out from the region's top, end, bottom and start edge
RING_MIN_CONTRAST = 0.0  # lines whose ink measures under this contrast ratio get no band (0: all do)
FAINT_EXTRA_SHRINK = None  # EXTRA_SHRINK of those faint lines, without END_EXTEND (None: as the others)
RING_SPARE_SHORT = False  # short lines (under SHORT_LENGTH times their height) are spared the band as faint ones
RING_MIN_HEIGHT = 0.0    # lines whose ink is under this many px high are spared the band as faint ones (0: none)
SHORT_MARGIN = None      # px a short line's grown box leaves around its ink (None: box_margin, as the others)


def shrink_distance(a, b, unclip=UNCLIP):
    k = unclip / 2.0
    A, B, C = 4.0 * (1 + k), (a + b) * (1 + 2 * k), k * a * b  # 4(1+k) s^2 - (1+2k)(a+b) s + k a b = 0
    disc = max(B * B - 4 * A * C, 0.0)
    return (B - np.sqrt(disc)) / (2 * A)


def _side_lengths(q):
    top = np.linalg.norm(q[1] - q[0])
    bot = np.linalg.norm(q[2] - q[3])
    lef = np.linalg.norm(q[3] - q[0])
    rig = np.linalg.norm(q[2] - q[1])
    return 0.5 * (top + bot), 0.5 * (lef + rig)


def shrink_quad(q, s):
    """Move every edge of a convex quad (clockwise in image coordinates, from its top left corner)
    inward by s, or by four distances s: the top, right, bottom and left edge's."""
    q = q.astype(np.float64)
    per_edge = np.broadcast_to(np.asarray(s, np.float64), (4,))
    lines = []
    for i in range(4):
        s_i = per_edge[i]
        p, r = q[i], q[(i + 1) % 4]
        d = r - p
        n = np.array([-d[1], d[0]]) / (np.linalg.norm(d) + 1e-9)  # inward normal for clockwise (y down)
        lines.append((p + n * s_i, d))
    out = []
    for i in range(4):
        (p1, d1), (p2, d2) = lines[i - 1], lines[i]
        den = d1[0] * d2[1] - d1[1] * d2[0]
        if abs(den) < 1e-9:
            out.append(p2)
            continue
        t = ((p2[0] - p1[0]) * d2[1] - (p2[1] - p1[1]) * d2[0]) / den
        out.append(p1 + d1 * t)
    return np.array(out, np.float32)


def end_bands(sq, height):
    """The two bands across the left and right ends of shrunk region sq, each reaching half the
    line height in along the line and as far out beyond its end (at most a quarter of the region's
    length inward, so that a short item keeps a middle of weight 1)."""
    u = sq[1] - sq[0]
    length = float(np.linalg.norm(u))
    if length < 1e-6:
        return []
    u = u / length
    e_in, e_out = min(0.5 * height, 0.25 * length), 0.5 * height
    left = [sq[0] - e_out * u, sq[0] + e_in * u, sq[3] + e_in * u, sq[3] - e_out * u]
    right = [sq[1] - e_in * u, sq[1] + e_out * u, sq[2] + e_out * u, sq[2] - e_in * u]
    return [np.array(left, np.float32), np.array(right, np.float32)]


def _upright(q):
    """Whether quad q (clockwise from its top left corner) is an axis-aligned box, within a pixel."""
    return abs(float(q[1, 1] - q[0, 1])) <= 1.0 and abs(float(q[3, 0] - q[0, 0])) <= 1.0


def gap_columns(gray, q):
    """Columns (x0, x1) of the word gaps of an upright line q in gray: runs of columns without ink
    between its first and last inked column, at least a quarter of the line height wide (most letter
    gaps, even in monospace faces, are narrower). Ink is what differs from the box's median by over a
    quarter of the largest difference (and by 12 levels at least). An empty list for a slanted or
    empty box."""
    xs, ys = q[:, 0], q[:, 1]
    if not _upright(q):
        return []
    x0, x1 = max(0, int(np.floor(xs.min()))), min(gray.shape[1], int(np.ceil(xs.max())))
    y0, y1 = max(0, int(np.floor(ys.min()))), min(gray.shape[0], int(np.ceil(ys.max())))
    if x1 - x0 < 4 or y1 - y0 < 4:
        return []
    box = gray[y0:y1, x0:x1].astype(np.int16)
    d = np.abs(box - int(np.median(box)))
    top = int(d.max())
    if top < 24:
        return []
    inked = np.flatnonzero((d > max(12, top // 4)).any(axis=0))
    if inked.size < 2:
        return []
    steps = np.diff(inked)
    wide = np.flatnonzero(steps - 1 >= max(2.0, (y1 - y0) / 4.0))
    return [(x0 + int(inked[i]) + 1, x0 + int(inked[i + 1])) for i in wide]


def split_gaps(quads, keep):
    """Rectangles (x0, y0, x1, y1) of the background between two upright lines of one row that stand
    closer than SPLIT_REACH times their height (menu items, tabs, a badge beside its title, table
    cells): the gap from the first's right edge to the second's left edge less a quarter of the
    lower line's height at each side (where each line's region ends and its map falls off), over
    the rows both lines share. Only the lines where keep is true take part."""
    up = [q for i, q in enumerate(quads) if keep[i] and _upright(q)]
    if len(up) < 2:
        return []
    b = np.array([[q[:, 0].min(), q[:, 1].min(), q[:, 0].max(), q[:, 1].max()] for q in up], np.float64)
    heights = b[:, 3] - b[:, 1]
    out = []
    for k in range(len(b)):
        x0, y0, x1, y1 = b[k]
        # lines starting to the right of line k, in its row (each pair once: k left of the other)
        ty0, ty1 = np.maximum(b[:, 1], y0), np.minimum(b[:, 3], y1)
        hh = np.minimum(heights, heights[k])
        gap = b[:, 0] - x1
        near = (gap > 0) & (ty1 - ty0 >= 0.5 * hh) & (gap < SPLIT_REACH * np.maximum(heights, heights[k]))
        for j in np.flatnonzero(near):
            m = 0.25 * hh[j]
            if gap[j] > 2 * m:
                out.append((x1 + m, ty0[j], b[j, 0] - m, ty1[j]))
    return out


def ink_contrast(gray, q):
    """Contrast ratio (1..21) between a line's ink and its background, measured in gray (the page,
    0..255) over the line's axis-aligned box: its 5th and 95th percentile. Thin anti-aliased strokes
    never reach the ink's colour, so small text measures fainter than it is set."""
    h, w = gray.shape
    x0, y0 = (max(0, int(np.floor(v))) for v in q.min(axis=0))
    x1, y1 = min(w, int(np.ceil(q[:, 0].max()))), min(h, int(np.ceil(q[:, 1].max())))
    if x1 <= x0 or y1 <= y0:
        return 21.0
    lo, hi = np.percentile(gray[y0:y1, x0:x1], (5, 95))
    return synth.contrast_ratio((lo, lo, lo), (hi, hi, hi))


def make_targets(h, w, quads, tiny=None, min_side=3.0, img=None):
    """Returns (gt, mask, weight): gt 1 inside each shrunk line, mask 0 where the loss is ignored
    (tiny text), weight END_WEIGHT in the bands across both ends of each line, GAP_WEIGHT in its word
    gaps (when img, the page as RGB, is given), SHORT_WEIGHT in and around a short line's box and 1
    elsewhere; SPLIT_WEIGHT in the background between close lines of one row (split_gaps), so that a
    heavier gap weight teaches to bridge a word gap without also bridging the gap between two items;
    RING_WEIGHT in the background within RING_WIDTH px of each region's edges (when img is given,
    only around lines whose ink_contrast is at least RING_MIN_CONTRAST, that are at least
    RING_MIN_HEIGHT high and, with RING_SPARE_SHORT, that are not short; the lines spared are
    moved in by FAINT_EXTRA_SHRINK, when given, instead of EXTRA_SHRINK and END_EXTEND).

    The ends carry the first and last glyph: a thin one there (a colon, a period, a bracket, "l")
    holds few pixels, so without the extra weight the region may stop before it and the grown box
    cut it. A word gap holds no ink at all, and a line's region must bridge it: where the model
    leaves it open, a short first word ("-k,", "#", "def") becomes a region of its own, too small
    to pass the box score, and is lost."""
    gt = np.zeros((h, w), np.uint8)
    mask = np.ones((h, w), np.uint8)
    weight = np.ones((h, w), np.float32)
    ring = np.zeros((h, w), np.uint8) if RING_WEIGHT != 1.0 else None
    measure = img is not None and (GAP_WEIGHT != 1.0 or (ring is not None and RING_MIN_CONTRAST > 0))
    page_gray = cv2.cvtColor(img, cv2.COLOR_RGB2GRAY) if measure else None
    gray = page_gray if GAP_WEIGHT != 1.0 else None
    ring_gray = page_gray if RING_MIN_CONTRAST > 0 else None
    for i, q in enumerate(quads):
        a, b = _side_lengths(q)
        small = min(a, b) < min_side or (tiny is not None and tiny[i])
        if small:
            pts = np.round((q - 0.5) * 16).astype(np.int32)
            cv2.fillPoly(mask, [pts], 0, lineType=cv2.LINE_8, shift=4)
            continue
        # A faint line's map is weak all over: a band that punishes its edges teaches the model to
        # draw it under the engine's threshold altogether, so faint lines keep their soft edges, and
        # with them the region that was learnt without the band (FAINT_EXTRA_SHRINK).
        # A short item's few region pixels lie mostly near its edge: a sharper edge there lowers the
        # mean probability that the box score takes, and small items are lost (RING_SPARE_SHORT).
        # Small text is thin and pale for the same reason: its anti-aliased strokes never reach the
        # ink's colour, so its map is weak as a faint line's is (RING_MIN_HEIGHT).
        short = a < SHORT_LENGTH * b
        spared = ring is not None and ((RING_SPARE_SHORT and short) or b < RING_MIN_HEIGHT or (
            ring_gray is not None and ink_contrast(ring_gray, q) < RING_MIN_CONTRAST))
        plain = spared and FAINT_EXTRA_SHRINK is not None   # the targets learnt without the band
        extra = FAINT_EXTRA_SHRINK if plain else EXTRA_SHRINK
        # +0.5 px: an ideal region rasterised this way, dilated 2x2 and mapped back to integers gives the
        # line box within +-0.5 px; +0.3 px more: the trained model's 0.3-level contour lies a little outside
        # the target's edge (measured on synthetic validation pages). Keep at least ~1.5 px of region height.
        # SHORT_MARGIN: the scorer matches a box at IoU 0.5, and on a short item a box margin of
        # 1.6-1.8 px around the ink already takes its IoU down to about 0.6, so every pixel that the
        # map spreads beyond it loses the item; a smaller margin leaves such items room.
        m = SHORT_MARGIN if SHORT_MARGIN is not None and short else box_margin(b)
        s = min(shrink_distance(a + 2 * m, b + 2 * m) + extra - m, (min(a, b) - 1.5) / 2)
        # END_EXTEND: the ends lie further out than the sides, so that the region reaches over a
        # thin last or first glyph (a period, a colon) whose few pixels the model tends to stop at.
        # EDGE_OUT moves each edge on its own: the trained model leaves less room at a line's end
        # and below it than at its start and above it (a thin last glyph, a few descenders).
        # EDGE_OUT_REL does so in proportion to the height: the room that the model leaves above and
        # before a line grows with its size.
        end = 0.0 if plain else END_EXTEND
        out = np.asarray(EDGE_OUT, np.float64) + np.asarray(EDGE_OUT_REL, np.float64) * b + (0.0, end, 0.0, end)
        # MIN_KERNEL_LENGTH: a lone narrow glyph ("1", "l", ":") leaves a region a pixel or two
        # long, too thin for the map to draw, so such items went unfound; their ends are moved in
        # less (and the grown box is a little wider than the ink plus its margin).
        length = a - 2 * s + out[1] + out[3]
        if length < MIN_KERNEL_LENGTH:
            out[1] += (MIN_KERNEL_LENGTH - length) / 2
            out[3] += (MIN_KERNEL_LENGTH - length) / 2
        sq = shrink_quad(q, s - out)
        pts = np.round((sq - 0.5) * 16).astype(np.int32)
        cv2.fillPoly(gt, [pts], 1, lineType=cv2.LINE_8, shift=4)
        if ring is not None and not spared:
            # The box is the region grown by a fixed rule, so every pixel that the region's 0.3 level
            # spreads beyond its target edge widens the box by as much: on a short item a pixel or two
            # at each side halves its overlap with the ink. The band teaches a sharp edge.
            around = shrink_quad(q, s - out - np.asarray(RING_WIDTH, np.float64))
            cv2.fillPoly(ring, [np.round((around - 0.5) * 16).astype(np.int32)], 1, lineType=cv2.LINE_8, shift=4)
        if END_WEIGHT != 1.0:
            for band in end_bands(sq, b):
                bp = np.round((band - 0.5) * 16).astype(np.int32)
                cv2.fillPoly(weight, [bp], END_WEIGHT, lineType=cv2.LINE_8, shift=4)
        if SHORT_WEIGHT != 1.0 and short:
            # A short line's region holds few pixels, and most of them lie near its edge, where the
            # map falls off: its mean probability, which the box score takes, stays under the
            # engine's 0.5 unless the region is drawn solid up to its edge and nothing beside it.
            grown = shrink_quad(q, -0.3 * b)
            gx0, gy0 = (max(0, int(np.floor(v))) for v in grown.min(axis=0))
            gx1, gy1 = int(np.ceil(grown[:, 0].max())) + 1, int(np.ceil(grown[:, 1].max())) + 1
            around = np.zeros((max(1, min(h, gy1) - gy0), max(1, min(w, gx1) - gx0)), np.uint8)
            gp = np.round((grown - np.float32([gx0, gy0]) - 0.5) * 16).astype(np.int32)
            cv2.fillPoly(around, [gp], 1, lineType=cv2.LINE_8, shift=4)
            near = weight[gy0:gy0 + around.shape[0], gx0:gx0 + around.shape[1]]
            np.maximum(near, np.where(around[:near.shape[0], :near.shape[1]] > 0, SHORT_WEIGHT, 1.0)
                       .astype(np.float32), out=near)
        if gray is not None:
            ry0, ry1 = max(0, int(np.floor(sq[:, 1].min()))), min(h, int(np.ceil(sq[:, 1].max())) + 1)
            for gx0, gx1 in gap_columns(gray, q):
                band = weight[ry0:ry1, gx0:gx1]
                np.maximum(band, np.where(gt[ry0:ry1, gx0:gx1] > 0, GAP_WEIGHT, 1.0).astype(np.float32), out=band)
    if ring is not None:
        np.maximum(weight, np.where((ring > 0) & (gt == 0), RING_WEIGHT, 1.0).astype(np.float32), out=weight)
    if SPLIT_WEIGHT != 1.0:
        keep = np.ones(len(quads), bool) if tiny is None else ~np.asarray(tiny, bool)
        for x0, y0, x1, y1 in split_gaps(quads, keep):
            c0, c1 = max(0, int(np.ceil(x0))), min(w, int(np.floor(x1)))
            r0, r1 = max(0, int(np.ceil(y0))), min(h, int(np.floor(y1)))
            if c1 > c0 and r1 > r0:
                band = weight[r0:r1, c0:c1]
                np.maximum(band, np.where(gt[r0:r1, c0:c1] > 0, 1.0, SPLIT_WEIGHT).astype(np.float32), out=band)
    return gt, mask, weight

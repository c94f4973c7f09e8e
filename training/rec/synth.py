"""Synthetic text-line crops that look like lines cut out of screenshots.

render_crop(rng) -> (BGR uint8 image, text): one line rendered at its real pixel size (8-48 px)
by Pango/Cairo or by PIL over a light/dark/coloured/gradient/textured background, cut out with the
kind of margin the detector's grown boxes leave (about 0.4-0.6 x the text height on each
side, sometimes tight), then degraded (JPEG, blur, down-and-up scaling or, with keep_small,
down-scaling only, noise, uneven light, small rotation and perspective). The crop is at source
resolution; the recogniser and the classifier resize it exactly as the engine does (see
preprocess.py).
"""
import bisect
import io
import math
import random

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFont

from common import fonts as fontlib
from common import pango_text
from common.boxes import box_margin
from common.text import random_line

#: Share of lines drawn by Pango/Cairo (sub-pixel and grayscale anti-aliasing, hinting on and
#: off); the rest by PIL's FreeType rasteriser (hinted, grayscale).
PANGO_SHARE = 0.45

_font_cache = {}
#: Share of the down-scaled lines left small instead of scaled back up (see keep_small), and the
#: lowest crop they are left in: below it the text is a few pixels of blur that no label fits.
_keep_small = 0.0
KEEP_SMALL_MIN_HEIGHT = 9
_families = None
#: Cumulative draw weights of _families (None: every family equally likely).
_cum_weights = None


def _families_list():
    global _families
    if _families is None:
        fams = fontlib.by_family()
        _families = [(k, fams[k]) for k in sorted(fams)]
    return _families


def families():
    """[(family, [font paths])] that lines are drawn in, sorted by family name."""
    return list(_families_list())


def restrict_families(fams):
    """Draws every later line in fams ([(family, [paths])], equally likely) only."""
    global _families, _cum_weights
    _families, _cum_weights = list(fams), None


def weight_families(weights):
    """Draws family f with probability proportional to weights.get(f, 1.0) (a weight <= 0 never);
    the rest of a line's drawing is unchanged."""
    global _cum_weights
    total, cum = 0.0, []
    for name, _ in _families_list():
        total += max(0.0, float(weights.get(name, 1.0)))
        cum.append(total)
    if total <= 0:
        raise ValueError("no font family has a positive weight")
    _cum_weights = cum


def keep_small(share):
    """Leaves that share of the lines that _degrade scales down at their reduced size (then perhaps
    JPEG-compressed there), as a screen captured or copied at a reduced scale holds them: 4-7 px
    text whose compression blocks span whole glyphs. 0, the default, draws no extra random number,
    so runs without it draw exactly as before."""
    global _keep_small
    _keep_small = float(share)


def _draw_family(rng, fams):
    if _cum_weights is None:
        return fams[rng.randrange(len(fams))]
    return fams[min(len(fams) - 1, bisect.bisect_right(_cum_weights, rng.random() * _cum_weights[-1]))]


def _font(path, size):
    key = (path, size)
    f = _font_cache.get(key)
    if f is None:
        if len(_font_cache) > 600:
            _font_cache.clear()
        f = ImageFont.truetype(path, size)
        _font_cache[key] = f
    return f


def _pick_font(rng, text):
    fams = _families_list()
    mono_bias = rng.random() < 0.15
    for _ in range(6):
        name, paths = _draw_family(rng, fams)
        path = paths[rng.randrange(len(paths))]
        if mono_bias and not fontlib.is_mono(path) and rng.random() < 0.7:
            continue
        if fontlib.covers(path, text):
            return path, text
    cov = fontlib.coverage(path)
    return path, "".join(c for c in text if c == " " or ord(c) in cov).strip()


def _font_size(rng):
    r = rng.random()
    if r < 0.55:
        s = rng.gauss(14, 3)
    elif r < 0.85:
        s = math.exp(rng.uniform(math.log(8), math.log(48)))
    else:
        s = rng.uniform(18, 40)
    return int(min(48, max(8, round(s))))


def _lum(c):
    return 0.299 * c[2] + 0.587 * c[1] + 0.114 * c[0]


def _colors(rng):
    """(background colour, text colour) as BGR tuples with a random contrast level."""
    theme = rng.random()
    if theme < 0.5:      # light theme
        bg = [rng.randint(215, 255)] * 3
        if rng.random() < 0.4:
            bg = [min(255, max(0, b + rng.randint(-25, 10))) for b in bg]
    elif theme < 0.8:    # dark theme
        bg = [rng.randint(0, 60)] * 3
        if rng.random() < 0.5:
            bg = [min(255, max(0, b + rng.randint(-10, 30))) for b in bg]
    else:                # coloured background
        bg = [rng.randint(0, 255) for _ in range(3)]
    lb = _lum(bg)
    low = rng.random() < 0.15
    for _ in range(20):
        if rng.random() < 0.6:
            g = rng.randint(0, 255)
            fg = [g, g, g]
        else:
            fg = [rng.randint(0, 255) for _ in range(3)]
        d = abs(_lum(fg) - lb)
        if (low and 25 <= d <= 80) or (not low and d >= 90):
            break
    else:
        fg = [0, 0, 0] if lb > 127 else [255, 255, 255]
    return tuple(bg), tuple(fg)


def _contrasting(rng, bg, fg):
    lb, lf = _lum(bg), _lum(fg)
    need = min(90, abs(lf - lb))
    for _ in range(20):
        c = [rng.randint(0, 255) for _ in range(3)]
        if abs(_lum(c) - lb) >= need:
            return c
    return fg


def _background(rng, h, w, bg):
    img = np.empty((h, w, 3), np.float32)
    img[:] = bg
    r = rng.random()
    if r < 0.15:    # linear gradient
        c2 = np.array([min(255, max(0, b + rng.randint(-70, 70))) for b in bg], np.float32)
        if rng.random() < 0.5:
            t = np.linspace(0, 1, w, dtype=np.float32)[None, :, None]
        else:
            t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
        img = img * (1 - t) + c2 * t
    elif r < 0.25:  # smooth texture ("picture")
        sh, sw = max(2, h // rng.randint(4, 16)), max(2, w // rng.randint(4, 16))
        tex = np.array([[[rng.randint(-60, 60) for _ in range(3)] for _ in range(sw)]
                        for _ in range(sh)], np.float32) if sh * sw < 400 else \
            np.random.default_rng(rng.getrandbits(32)).uniform(-60, 60, (sh, sw, 3)).astype(np.float32)
        img = img + cv2.resize(tex, (w, h), interpolation=cv2.INTER_CUBIC)
    elif r < 0.32:  # fine noise texture
        n = np.random.default_rng(rng.getrandbits(32)).normal(0, rng.uniform(3, 15), (h, w, 1))
        img = img + n.astype(np.float32)
    elif r < 0.42:  # shapes: blobs, rectangles
        for _ in range(rng.randint(1, 4)):
            col = [rng.randint(0, 255) for _ in range(3)]
            x0, y0 = rng.randrange(w), rng.randrange(h)
            if rng.random() < 0.5:
                cv2.rectangle(img, (x0, y0), (x0 + rng.randint(5, w), y0 + rng.randint(5, h)), col, -1)
            else:
                cv2.circle(img, (x0, y0), rng.randint(3, max(4, h)), col, -1)
        k = rng.choice((1, 3, 5, 9))
        if k > 1:
            img = cv2.GaussianBlur(img, (k, k), 0)
        # keep the shapes faint next to the text colour
        img = img * 0.5 + np.array(bg, np.float32) * 0.5
    return img


def _render_mask(font, text, pad):
    l, t, r, b = font.getbbox(text)
    w, h = r - l + 2 * pad, b - t + 2 * pad
    m = Image.new("L", (max(1, w), max(1, h)), 0)
    ImageDraw.Draw(m).text((pad - l, pad - t), text, font=font, fill=255)
    return np.asarray(m, np.float32) / 255.0


def _neighbours(rng, canvas, font, other_line, ink, th, fg):
    """Neighbouring lines above and below (texts from other_line(), drawn in font) that may reach
    into a generous crop, each side with probability 0.2."""
    ix0, ix1, iy0, iy1 = ink
    H, W = canvas.shape[:2]
    for side in (-1, 1):
        if rng.random() < 0.2:
            other = other_line()
            try:
                om = _render_mask(font, other, 0)
            except Exception:
                continue
            gap = rng.uniform(0.25, 1.0) * th
            oy = int(iy0 - gap - om.shape[0]) if side < 0 else int(iy1 + gap)
            ox = int(ix0 + rng.uniform(-0.3, 0.3) * (ix1 - ix0))
            y0, y1 = max(0, oy), min(H, oy + om.shape[0])
            x0, x1 = max(0, ox), min(W, ox + om.shape[1])
            if y1 > y0 and x1 > x0:
                a = om[y0 - oy:y1 - oy, x0 - ox:x1 - ox, None]
                canvas[y0:y1, x0:x1] = canvas[y0:y1, x0:x1] * (1 - a) + np.array(fg, np.float32) * a


def _decorate(rng, canvas, ink, th, size, fg, bg):
    """UI decorations (button frame, table rules, underline), then with probability 0.15 a check
    box, radio button, arrow, icon or separator beside the text: the widget's (x0, x1) or None."""
    ix0, ix1, iy0, iy1 = ink
    H, W = canvas.shape[:2]
    r = rng.random()
    if r < 0.08:
        m = int(rng.uniform(0.2, 0.9) * th)
        col = tuple(int(c) for c in np.clip(np.array(bg) + rng.randint(-80, 80), 0, 255))
        cv2.rectangle(canvas, (int(ix0 - m * 1.5), int(iy0 - m)), (int(ix1 + m * 1.5), int(iy1 + m)),
                      col, 1 if rng.random() < 0.7 else 2)
    elif r < 0.14:
        col = tuple(int(c) for c in np.clip(np.array(bg) + rng.choice((-90, 90)), 0, 255))
        x = int(ix1 + rng.uniform(0.2, 0.8) * th) if rng.random() < 0.5 else int(ix0 - rng.uniform(0.2, 0.8) * th)
        cv2.line(canvas, (x, 0), (x, H), col, 1)
        y = int(iy1 + rng.uniform(0.3, 0.8) * th)
        cv2.line(canvas, (0, y), (W, y), col, 1)
    elif r < 0.19:
        y = int(iy1 - 0.12 * th) if rng.random() < 0.5 else int(iy1 + 1)
        cv2.line(canvas, (int(ix0), y), (int(ix1), y), fg, max(1, size // 14))
    if rng.random() < 0.15:
        return _draw_widget(rng, canvas, ix0, ix1, iy0, iy1, th, fg, bg)
    return None


def _fringes(rng, a):
    """With probability 0.1, sub-pixel rendering fringes on a one-plane coverage (H x W x 1)."""
    if rng.random() < 0.1:
        ar = np.roll(a, 1, axis=1)
        ab = np.roll(a, -1, axis=1)
        a = np.concatenate([0.7 * a + 0.3 * ab, a, 0.7 * a + 0.3 * ar], axis=2)
    return a


def _tilt(rng, img, ink, th):
    """Small rotation / perspective about the text centre (the engine's crops are straightened,
    so only a residue remains)."""
    ix0, ix1, iy0, iy1 = ink
    H, W = img.shape[:2]
    cx, cy = (ix0 + ix1) / 2.0, (iy0 + iy1) / 2.0
    if rng.random() < 0.3:
        M = cv2.getRotationMatrix2D((cx, cy), rng.uniform(-1.5, 1.5), 1.0)
        img = cv2.warpAffine(img, M, (W, H), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REFLECT)
    if rng.random() < 0.15:
        d = 0.04 * th
        src = np.float32([[0, 0], [W, 0], [W, H], [0, H]])
        dst = src + np.float32([[rng.uniform(-d, d), rng.uniform(-d, d)] for _ in range(4)])
        img = cv2.warpPerspective(img, cv2.getPerspectiveTransform(src, dst), (W, H),
                                  flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REFLECT)
    return img


def _engine_crop(rng, img, ink, th, widget, tight=0.0):
    """Crops the way the engine does: the detector's grown box is the ink box plus box_margin(th)
    on every side (what the detector is trained to give back), with the jitter of a real
    prediction; some crops are generous (other boxes, merged items), a few cut a pixel into the
    first or last glyph; the box may reach over the widget beside the text. With probability
    tight the box ends flush with the first or the last glyph's ink or both (within half a pixel
    into it and a pixel beyond), as the real detector's boxes often end at a final period or
    colon."""
    ix0, ix1, iy0, iy1 = ink
    H, W = img.shape[:2]
    p = box_margin(th)
    r = rng.random()
    if r < 0.7:
        sides = [p + rng.gauss(0, 0.05 * th) for _ in range(4)]
    elif r < 0.92:
        sides = [rng.uniform(0.0, 0.6) * th for _ in range(4)]
    else:
        sides = [p + rng.gauss(0, 0.05 * th) for _ in range(4)]
        sides[rng.randrange(4)] = -rng.uniform(0.0, 1.0)
    top, bot, left, right = sides
    if tight and rng.random() < tight:   # drawn only then: fixed sets draw as before
        end = rng.randrange(3)           # 0: the first glyph, 1: the last, 2: both
        if end != 1:
            left = rng.uniform(-0.5, 1.0)
        if end != 0:
            right = rng.uniform(-0.5, 1.0)
    bx0, bx1 = ix0, ix1
    if widget is not None:    # the box reaches over the widget beside the text
        wx0, wx1 = widget
        if rng.random() < 0.4:
            bx0, bx1 = min(bx0, wx0), max(bx1, wx1)
    y0 = int(round(max(0, iy0 - top)))
    y1 = int(round(min(H, iy1 + bot)))
    x0 = int(round(max(0, bx0 - left)))
    x1 = int(round(min(W, bx1 + right)))
    if y1 - y0 < 2 or x1 - x0 < 2:
        y0, y1, x0, x1 = int(iy0), int(iy1), int(ix0), int(ix1)
    return img[y0:y1, x0:x1]


def render_crop(rng, text=None, max_width_ratio=None, tight=0.0):
    """One synthetic line crop: (BGR uint8 array, label text); tight: see _engine_crop."""
    while True:
        if text is not None:
            t = text
        elif rng.random() < 0.06:
            t = short_item(rng)
        else:
            t = random_line(rng, max_len=rng.choice((12, 25, 40, 60, 80)))
        path, t = _pick_font(rng, t)
        if t:
            break
    size = _font_size(rng)
    font = _font(path, size)
    pad = int(size * 1.3) + 6
    cover = None     # per-plane coverage when the desktop text stack drew the line
    try:
        if rng.random() < PANGO_SHARE:
            cover = pango_text.render_mask(path, size, t, pad, rng)
        mask = cover.max(axis=2) if cover is not None else _render_mask(font, t, pad)
    except Exception:
        return render_crop(rng, text, max_width_ratio, tight)
    ys, xs = np.nonzero(mask > 0.08)
    if len(ys) == 0:
        if text is not None:
            return render_crop(rng, None, max_width_ratio, tight)
        return render_crop(rng, text, max_width_ratio, tight)
    iy0, iy1, ix0, ix1 = ys.min(), ys.max() + 1, xs.min(), xs.max() + 1
    th = max(iy1 - iy0, 0.55 * size)      # reference text height
    H, W = mask.shape

    bg, fg = _colors(rng)
    canvas = _background(rng, H, W, bg)

    ink = (ix0, ix1, iy0, iy1)
    _neighbours(rng, canvas, font, lambda: random_line(rng, 40), ink, th, fg)
    widget = _decorate(rng, canvas, ink, th, size, fg, bg)

    a = mask[:, :, None] if cover is None else cover
    fgc = np.array(fg, np.float32)
    r = rng.random()
    if r < 0.08:   # gradient-filled text
        fgc = fgc + np.linspace(-60, 60, W, dtype=np.float32)[None, :, None]
    elif r < 0.25 and " " in t and cover is None:   # syntax highlighting, links: colours change from word to word
        fgc = np.empty((1, W, 3), np.float32)
        fgc[:] = fg
        l0 = pad - font.getbbox(t)[0]
        pos = 0
        for word in t.split(" "):
            start = t.index(word, pos)
            pos = start + len(word)
            if rng.random() < 0.5:
                continue
            x0 = int(l0 + font.getlength(t[:start]))
            x1 = int(math.ceil(l0 + font.getlength(t[:pos]))) + 1
            fgc[:, max(0, x0):max(0, x1)] = _contrasting(rng, bg, fg)
    if cover is None:
        a = _fringes(rng, a)
    img = canvas * (1 - a) + fgc * a

    img = _tilt(rng, img, ink, th)
    crop = _engine_crop(rng, img, ink, th, widget, tight)
    crop = _degrade(rng, crop)
    return crop, t


def render_clean(rng, path, size, text):
    """One line as a clean screen shows it: text in the font file path at size px, by Pango/Cairo
    or PIL (PANGO_SHARE), in colours of _colors over a plain background, cut with the engine's
    usual margin (box_margin of the text height); no neighbours, widgets, tilt, fringes or
    degradations. Returns the BGR uint8 crop, or None when the font draws no ink for text."""
    pad = int(size * 1.3) + 6
    cover = None
    if rng.random() < PANGO_SHARE:
        cover = pango_text.render_mask(path, size, text, pad, rng)
    mask = cover.max(axis=2) if cover is not None else _render_mask(_font(path, size), text, pad)
    ys, xs = np.nonzero(mask > 0.08)
    if len(ys) == 0:
        return None
    iy0, iy1, ix0, ix1 = ys.min(), ys.max() + 1, xs.min(), xs.max() + 1
    th = max(iy1 - iy0, 0.55 * size)
    bg, fg = _colors(rng)
    canvas = np.empty(mask.shape + (3,), np.float32)
    canvas[:] = bg
    a = mask[:, :, None] if cover is None else cover
    img = canvas * (1 - a) + np.array(fg, np.float32) * a
    m = box_margin(th)
    y0, y1 = int(round(max(0, iy0 - m))), int(round(min(img.shape[0], iy1 + m)))
    x0, x1 = int(round(max(0, ix0 - m))), int(round(min(img.shape[1], ix1 + m)))
    return np.clip(img[y0:y1, x0:x1], 0, 255).astype(np.uint8)


def _draw_widget(rng, canvas, ix0, ix1, iy0, iy1, th, fg, bg):
    """Draw a UI widget left or right of the ink box; returns its (x0, x1) or None if it fell off."""
    H, W = canvas.shape[:2]
    s = max(4, int(round(th * rng.uniform(0.7, 1.1))))
    gap = th * rng.uniform(0.15, 1.0)
    left = rng.random() < 0.7
    x0 = int(ix0 - gap - s) if left else int(ix1 + gap)
    cy = int((iy0 + iy1) / 2 + rng.uniform(-0.1, 0.1) * th)
    y0 = cy - s // 2
    if x0 < 0 or x0 + s >= W or y0 < 0 or y0 + s >= H:
        return None
    col = tuple(float(c) for c in (fg if rng.random() < 0.6 else _contrasting(rng, bg, fg)))
    kind = rng.randrange(8)
    t = max(1, s // 10)
    if kind == 0:       # check box, maybe ticked
        cv2.rectangle(canvas, (x0, y0), (x0 + s, y0 + s), col, t)
        if rng.random() < 0.5:
            pts = np.array([[x0 + s * 0.2, y0 + s * 0.5], [x0 + s * 0.42, y0 + s * 0.75],
                            [x0 + s * 0.8, y0 + s * 0.25]], np.int32)
            cv2.polylines(canvas, [pts], False, col, max(1, s // 6))
    elif kind == 1:     # radio button, maybe selected
        cv2.circle(canvas, (x0 + s // 2, cy), s // 2, col, t, cv2.LINE_AA)
        if rng.random() < 0.5:
            cv2.circle(canvas, (x0 + s // 2, cy), max(1, s // 4), col, -1, cv2.LINE_AA)
    elif kind == 2:     # drop-down or disclosure triangle
        if rng.random() < 0.5:
            pts = np.array([[x0, y0 + s // 4], [x0 + s, y0 + s // 4], [x0 + s // 2, y0 + 3 * s // 4]], np.int32)
        else:
            pts = np.array([[x0 + s // 4, y0], [x0 + 3 * s // 4, cy], [x0 + s // 4, y0 + s]], np.int32)
        cv2.fillPoly(canvas, [pts], col, cv2.LINE_AA)
    elif kind == 3:     # chevron
        pts = np.array([[x0 + s // 3, y0 + s // 5], [x0 + 2 * s // 3, cy], [x0 + s // 3, y0 + 4 * s // 5]], np.int32)
        cv2.polylines(canvas, [pts], False, col, max(1, s // 8), cv2.LINE_AA)
    elif kind == 4:     # icon: a filled rounded square or circle with a hole
        cv2.rectangle(canvas, (x0, y0), (x0 + s, y0 + s), col, -1)
        if rng.random() < 0.6:
            cv2.circle(canvas, (x0 + s // 2, cy), max(1, s // 4), tuple(float(c) for c in bg), -1)
    elif kind == 5:     # vertical separator
        x = x0 + s // 2
        cv2.line(canvas, (x, int(iy0 - 0.3 * th)), (x, int(iy1 + 0.3 * th)), col, 1)
    elif kind == 6:     # spin-box arrows
        h2 = s // 2
        cv2.fillPoly(canvas, [np.array([[x0, y0 + h2 - 1], [x0 + s, y0 + h2 - 1], [x0 + s // 2, y0]], np.int32)], col)
        cv2.fillPoly(canvas, [np.array([[x0, y0 + h2 + 1], [x0 + s, y0 + h2 + 1], [x0 + s // 2, y0 + s]], np.int32)], col)
    else:               # close cross
        cv2.line(canvas, (x0, y0), (x0 + s, y0 + s), col, max(1, s // 8), cv2.LINE_AA)
        cv2.line(canvas, (x0 + s, y0), (x0, y0 + s), col, max(1, s // 8), cv2.LINE_AA)
    return (x0, x0 + s)


_SHORT_UI = ("OK", "Cancel", "Apply", "Yes", "No", "Close", "Save", "Edit", "File", "View", "Help",
             "On", "Off", "Tab", "Go", "Add", "All", "px", "pt", "%", "Auto", "Next", "Back", "Ok")


def short_item(rng):
    """Short isolated items of real screens: a lone digit, a number, "OK", "#1", "x2", "3/4"."""
    r = rng.random()
    if r < 0.3:
        return str(rng.randrange(10))
    if r < 0.5:
        return str(rng.randrange(10, 1000 if rng.random() < 0.7 else 100000))
    if r < 0.75:
        return rng.choice(_SHORT_UI)
    return rng.choice(("#%d", "x%d", "%d%%", "%d/%d", "(%d)", "v%d", "%d:", "[%d]")).replace(
        "%d", str(rng.randrange(1, 100)), 1).replace("%d", str(rng.randrange(1, 100)))


def _degrade(rng, img):
    h, w = img.shape[:2]
    if rng.random() < 0.3:   # a clean screenshot line
        return np.clip(img, 0, 255).astype(np.uint8)
    if rng.random() < 0.15:  # uneven light
        g = np.linspace(rng.uniform(0.6, 1.0), rng.uniform(1.0, 1.3), w, dtype=np.float32)
        img = img * g[None, :, None] + rng.uniform(-20, 20)
    if rng.random() < 0.2:
        img = img + np.random.default_rng(rng.getrandbits(32)).normal(
            0, rng.uniform(2, 12), img.shape).astype(np.float32)
    img = np.clip(img, 0, 255).astype(np.uint8)
    if rng.random() < 0.25 and h > 8:
        f = rng.uniform(0.45, 0.9)
        small = cv2.resize(img, (max(1, int(w * f)), max(1, int(h * f))), interpolation=rng.choice(
            (cv2.INTER_AREA, cv2.INTER_LINEAR, cv2.INTER_NEAREST)))
        if _keep_small and rng.random() < _keep_small and small.shape[0] >= KEEP_SMALL_MIN_HEIGHT:
            img = small
        else:
            img = cv2.resize(small, (w, h), interpolation=rng.choice((cv2.INTER_LINEAR, cv2.INTER_CUBIC)))
    if rng.random() < 0.15:
        s = rng.uniform(0.3, 1.1)
        img = cv2.GaussianBlur(img, (0, 0), s)
    if rng.random() < 0.35:
        q = rng.randint(8, 90)
        ok, enc = cv2.imencode(".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, q])
        if ok:
            img = cv2.imdecode(enc, cv2.IMREAD_COLOR)
    return img


if __name__ == "__main__":
    import os
    import sys
    import time
    rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    out = "/tmp/synth_samples"
    os.makedirs(out, exist_ok=True)
    t0 = time.time()
    rows = []
    for i in range(200):
        img, t = render_crop(rng)
        if i < 24:
            h = 32
            r = cv2.resize(img, (max(1, int(img.shape[1] * h / img.shape[0])), h))
            rows.append(r)
            print(repr(t), img.shape)
    print("%.1f crops/s" % (200 / (time.time() - t0)))
    wmax = max(r.shape[1] for r in rows)
    sheet = np.vstack([cv2.copyMakeBorder(r, 2, 2, 0, wmax - r.shape[1], cv2.BORDER_CONSTANT,
                                          value=(255, 0, 255)) for r in rows])
    cv2.imwrite(out + "/sheet.png", sheet)

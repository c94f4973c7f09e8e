"""Synthetic line crops for the Chinese/Japanese recogniser, cut and degraded as the Latin ones.

render_crop(rng) -> (BGR uint8 image, text). The text comes from common.text_cjk (Simplified,
Traditional, Japanese and Latin lines, mixed with Latin words, numbers and paths). A CJK line is
drawn in a CJK face that maps every one of its characters (checked per face), either by
Pango/Cairo, alone or behind a Latin family so that Latin characters come from the Latin font
as on a real screen (both faces' coverage checked), or by PIL's FreeType rasteriser. Latin
lines are drawn in a CJK face or, half of the time, in a Latin font as rec.synth does.
Backgrounds, neighbouring lines, UI frames, widgets, colours, the engine-like crop margins and
the degradations are those of rec.synth.
"""
import math
import random
import re

import cv2
import numpy as np
from PIL import ImageFont

from common import fonts as latin_fonts
from common import fonts_cjk, pango_text, text_cjk
from common.boxes import box_margin
from rec import synth as base

#: Share of lines drawn by Pango/Cairo; of those, the share with a Latin family in front.
PANGO_SHARE = 0.55
LATIN_FRONT_SHARE = 0.5
#: Share of Latin lines drawn in a Latin font (the others in a CJK face).
LATIN_FONT_SHARE = 0.5
#: Share of short isolated items (rec.synth.short_item).
SHORT_SHARE = 0.04
#: Smallest size for CJK lines: below it the Han glyphs of screens are bitmaps, not outlines.
MIN_CJK_SIZE = 10
# Sampling weight of the face groups: the desktop's default Sans and Serif CJK faces are the
# ones most screens of these systems show, every other vendor gets one share.
_GROUP_WEIGHT = {"Noto Sans CJK": 6.0, "Noto Serif CJK": 3.0, "Noto Sans Mono CJK": 1.0}

_vendors = None
_font_cache = {}


def _vendor(family):
    for prefix in ("IPA", "Takao", "Motoya", "Ume", "Komatuna", "Konatu", "VL ", "M PLUS", "AR PL",
                   "WenQuanYi", "LXGW", "Sawarabi"):
        if family.startswith(prefix):
            return prefix.strip()
    return family


def _vendor_list():
    global _vendors
    if _vendors is None:
        by = {}
        for name, faces in fonts_cjk.groups().items():
            key = name if name in _GROUP_WEIGHT else _vendor(name)
            by.setdefault(key, []).extend(faces)
        _vendors = [(k, by[k], _GROUP_WEIGHT.get(k, 1.0)) for k in sorted(by)]
    return _vendors


def _pick_face(rng, text, script):
    vs = _vendor_list()
    total = sum(w for _, _, w in vs)
    for _ in range(12):
        x = rng.random() * total
        for _, faces, w in vs:
            x -= w
            if x <= 0:
                break
        good = [f for f in faces if f["script"] in (script, "any")] if script in ("ja", "hans", "hant") else []
        pool = good if good and rng.random() < 0.85 else faces
        face = pool[rng.randrange(len(pool))]
        if fonts_cjk.covers(face, text):
            return face
    return None


def _pil_font(face, size):
    key = (face["path"], face["index"], size)
    f = _font_cache.get(key)
    if f is None:
        if len(_font_cache) > 600:
            _font_cache.clear()
        f = ImageFont.truetype(face["path"], size, index=face["index"])
        _font_cache[key] = f
    return f


_WEIGHTS = (("Thin", 100), ("ExtraLight", 200), ("Light", 300), ("DemiLight", 350), ("Book", 380),
            ("Regular", 400), ("Medium", 500), ("SemiBold", 600), ("Bold", 700), ("Black", 900),
            ("W3", 400))


def _pango_mask(face, latin_path, size, text, pad, rng):
    """Coverage drawn by Pango; the family list puts the Latin family (if any) in front."""
    if not pango_text.AVAILABLE:
        return None
    Pango, PangoCairo, cairo = pango_text.Pango, pango_text.PangoCairo, pango_text.cairo
    d = Pango.FontDescription()
    fams = face["family"]
    if latin_path:
        fams = latin_fonts.family(latin_path) + "," + fams
    d.set_family(fams)
    weight = 400
    for name, w in _WEIGHTS:
        if name.lower() in face["style"].lower():
            weight = w
    d.set_weight(Pango.Weight(weight))
    d.set_absolute_size(size * Pango.SCALE)
    fo = pango_text._options(rng)
    probe = cairo.Context(cairo.ImageSurface(cairo.FORMAT_RGB24, 1, 1))
    _, logical = pango_text._layout(probe, fo, d, text).get_pixel_extents()
    w, h = logical.width + 2 * pad, logical.height + 2 * pad
    if w <= 0 or h <= 0 or w * h > 4_000_000:
        return None
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(0, 0, 0)
    ctx.paint()
    ctx.set_source_rgb(1, 1, 1)
    ctx.move_to(pad - logical.x, pad - logical.y)
    PangoCairo.show_layout(ctx, pango_text._layout(ctx, fo, d, text))
    surf.flush()
    data = np.ndarray((h, surf.get_stride() // 4, 4), np.uint8, surf.get_data())
    return data[:, :w, :3].astype(np.float32) / 255.0


_LATIN_ONLY = re.compile(r"^[\x20-\x7e\u00a0-\u017f\u2010-\u2027\u2030-\u205e\u20ac\u2122\u2190-\u21ff"
                         r"\u2200-\u22ff\u25a0-\u25ff\u2600-\u27bf]*$")


def _choose(rng, text=None):
    """(text, face or None, latin font path or None, size) for one line."""
    while True:
        if text is not None:
            t, script = text, ("latin" if _LATIN_ONLY.match(text) else "hans")
        elif rng.random() < SHORT_SHARE:
            t, script = base.short_item(rng), "latin"
        else:
            t, script = text_cjk.random_line(rng, max_len=rng.choice((8, 12, 20, 30, 40)))
        size = base._font_size(rng)
        if script == "latin" and rng.random() < LATIN_FONT_SHARE:
            path, t2 = base._pick_font(rng, t)
            if t2:
                return t2, None, path, size
            continue
        size = max(MIN_CJK_SIZE, size)
        face = _pick_face(rng, t, script)
        if face is not None:
            latin = None
            if rng.random() < LATIN_FRONT_SHARE:
                fams = base._families_list()
                name, paths = fams[rng.randrange(len(fams))]
                latin = paths[0]
            return t, face, latin, size
        if text is not None:
            text = None


def render_crop(rng, text=None):
    """One synthetic line crop: (BGR uint8 array, label text)."""
    t, face, latin_path, size = _choose(rng, text)
    pad = int(size * 1.3) + 6
    cover = None
    try:
        if face is None:          # a Latin line in a Latin font, drawn as rec.synth draws it
            font = base._font(latin_path, size)
            if rng.random() < base.PANGO_SHARE:
                cover = pango_text.render_mask(latin_path, size, t, pad, rng)
        else:
            font = _pil_font(face, size)
            if rng.random() < PANGO_SHARE:
                cover = _pango_mask(face, latin_path, size, t, pad, rng)
        mask = cover.max(axis=2) if cover is not None else base._render_mask(font, t, pad)
    except Exception:
        return render_crop(rng, text)
    ys, xs = np.nonzero(mask > 0.08)
    if len(ys) == 0:
        return render_crop(rng, None)
    iy0, iy1, ix0, ix1 = ys.min(), ys.max() + 1, xs.min(), xs.max() + 1
    th = max(iy1 - iy0, 0.55 * size)
    H, W = mask.shape

    bg, fg = base._colors(rng)
    canvas = base._background(rng, H, W, bg)

    for side in (-1, 1):      # neighbouring lines that reach into a generous crop
        if rng.random() < 0.2:
            other = text_cjk.random_line(rng, 30)[0] if face is not None else base.random_line(rng, 40)
            try:
                om = base._render_mask(font, other, 0)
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

    r = rng.random()          # UI decorations: button frame, table rules, underline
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

    widget = None
    if rng.random() < 0.15:
        widget = base._draw_widget(rng, canvas, ix0, ix1, iy0, iy1, th, fg, bg)

    a = mask[:, :, None] if cover is None else cover
    fgc = np.array(fg, np.float32)
    r = rng.random()
    if r < 0.08:              # gradient-filled text
        fgc = fgc + np.linspace(-60, 60, W, dtype=np.float32)[None, :, None]
    elif r < 0.2 and cover is None and len(t) > 2:   # colour changes along the line (links, highlights)
        fgc = np.empty((1, W, 3), np.float32)
        fgc[:] = fg
        l0 = pad - font.getbbox(t)[0]
        cut = sorted(rng.sample(range(1, len(t)), min(len(t) - 1, rng.randint(1, 3))))
        for s0, s1 in zip([0] + cut, cut + [len(t)]):
            if rng.random() < 0.5:
                continue
            x0 = int(l0 + font.getlength(t[:s0]))
            x1 = int(math.ceil(l0 + font.getlength(t[:s1]))) + 1
            fgc[:, max(0, x0):max(0, x1)] = base._contrasting(rng, bg, fg)
    if cover is None and rng.random() < 0.1:         # sub-pixel rendering fringes
        ar = np.roll(a, 1, axis=1)
        ab = np.roll(a, -1, axis=1)
        a = np.concatenate([0.7 * a + 0.3 * ab, a, 0.7 * a + 0.3 * ar], axis=2)
    img = canvas * (1 - a) + fgc * a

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

    # The engine's crop: ink box plus the detector's margin, jittered; some generous, a few tight.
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
    bx0, bx1 = ix0, ix1
    if widget is not None and rng.random() < 0.4:
        bx0, bx1 = min(bx0, widget[0]), max(bx1, widget[1])
    y0 = int(round(max(0, iy0 - top)))
    y1 = int(round(min(H, iy1 + bot)))
    x0 = int(round(max(0, bx0 - left)))
    x1 = int(round(min(W, bx1 + right)))
    if y1 - y0 < 2 or x1 - x0 < 2:
        y0, y1, x0, x1 = int(iy0), int(iy1), int(ix0), int(ix1)
    return base._degrade(rng, img[y0:y1, x0:x1]), t


if __name__ == "__main__":
    import os
    import sys
    import time
    rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    out = "/tmp/synth_cjk"
    os.makedirs(out, exist_ok=True)
    t0 = time.time()
    rows = []
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    for i in range(n):
        img, t = render_crop(rng)
        if i < 30:
            r = cv2.resize(img, (max(1, int(img.shape[1] * 32 / img.shape[0])), 32))
            rows.append(r)
            print(repr(t), img.shape)
    print("%.1f crops/s" % (n / (time.time() - t0)))
    wmax = max(r.shape[1] for r in rows)
    sheet = np.vstack([cv2.copyMakeBorder(r, 2, 2, 0, wmax - r.shape[1], cv2.BORDER_CONSTANT,
                                          value=(255, 0, 255)) for r in rows])
    cv2.imwrite(out + "/sheet.png", sheet)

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

    ink = (ix0, ix1, iy0, iy1)

    def other_line():
        return text_cjk.random_line(rng, 30)[0] if face is not None else base.random_line(rng, 40)
    base._neighbours(rng, canvas, font, other_line, ink, th, fg)
    widget = base._decorate(rng, canvas, ink, th, size, fg, bg)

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
    if cover is None:
        a = base._fringes(rng, a)
    img = canvas * (1 - a) + fgc * a

    img = base._tilt(rng, img, ink, th)
    return base._degrade(rng, base._engine_crop(rng, img, ink, th, widget)), t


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

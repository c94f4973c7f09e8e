"""Screenshot-like page synthesis with per-line quadrilateral labels.

render_page(rng, w, h) draws an application/document/table/terminal/phone-like page with PIL and returns
(image RGB uint8 HxWx3, quads float32 Nx4x2, tiny bool N). Every text run drawn is one label: a visual
line of words separated by ordinary spaces; separate runs on one row are always at least ~1.6 em apart.
A quad is the tight ink box of the run (clockwise from top-left). degrade() applies JPEG, blur,
down-and-up scaling, rotation, perspective, uneven light and noise, moving the quads with the image.
"""
import random

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

from common import fonts as fontlib
from common import page_text as textgen
from common import screen_text

_FONTS = None
_FONT_CACHE = {}


def fonts():
    global _FONTS
    if _FONTS is None:
        fs = fontlib.page_fonts()
        _FONTS = {
            "any": [f for f in fs if not f["cjk"]],
            "mono": [f for f in fs if f["mono"] and not f["cjk"]],
            "cjk": [f for f in fs if f["cjk"]],
        }
    return _FONTS


def get_font(info, size):
    key = (info["path"], size)
    f = _FONT_CACHE.get(key)
    if f is None:
        if len(_FONT_CACHE) > 600:
            _FONT_CACHE.clear()
        f = ImageFont.truetype(info["path"], size)
        _FONT_CACHE[key] = f
    return f


def lum(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]


def contrast_ratio(c1, c2):
    """WCAG contrast ratio of two sRGB colours (1 ... 21)."""
    def rel(c):
        v = np.asarray(c, np.float64)[:3] / 255.0
        v = np.where(v <= 0.03928, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)
        return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]
    a, b = sorted((rel(c1), rel(c2)))
    return float((b + 0.05) / (a + 0.05))


def rand_color(rng, lo=0, hi=255):
    return tuple(int(v) for v in rng.integers(lo, hi + 1, 3))


def text_color(rng, bg, low_contrast_p=0.22):
    """A colour readable (or, sometimes, barely readable) on background colour bg."""
    L = lum(bg)
    if rng.random() < low_contrast_p:
        delta = rng.uniform(20, 75)
    else:
        delta = rng.uniform(90, 230)
    target = L - delta if (L > 128 or L + delta > 255) else L + delta
    target = float(np.clip(target, 0, 255))
    if rng.random() < 0.35:  # coloured text
        c = np.array(rand_color(rng), float)
        c = c + (target - lum(c))
        c = np.clip(c, 0, 255)
        if abs(lum(c) - L) > 0.6 * delta:
            return tuple(int(v) for v in c)
    g = int(target)
    return (g, g, g) if rng.random() < 0.6 else tuple(int(np.clip(g + rng.integers(-15, 16), 0, 255)) for _ in range(3))


#: Lines whose ink is lower than this (px) are marked tiny: left out of the detector's loss.
TINY_HEIGHT = 5

#: Thin glyphs that end or begin text runs on screens (Page.thin_ended); "." and ":" most often.
THIN_LAST = "....:::,;!?)]'\"|"
THIN_FIRST = "([\"'-#_|1lI"


def font_size(rng, lo=8, hi=48):
    # mostly UI sizes, sometimes small print or large headings
    r = rng.random()
    if r < 0.7:
        s = rng.integers(10, 20)
    elif r < 0.85:
        s = rng.integers(8, 11)
    else:
        s = rng.integers(20, 49)
    return int(np.clip(s, lo, hi))


class Page:
    def __init__(self, rng, w, h, theme):
        self.rng = rng
        self.w, self.h = w, h
        self.theme = theme
        self.img = Image.new("RGB", (w, h), theme["bg"])
        self.draw = ImageDraw.Draw(self.img)
        self.quads = []
        self.tiny = []
        self.texts = []       # the text of each quad
        self.contrasts = []   # text colour against the background under it, WCAG ratio
        self.sizes = []       # font size in px
        self.cjk = rng.random() < 0.12
        self.kana = self.cjk and rng.random() < 0.5
        fam = fonts()
        self.sans = [fam["any"][i] for i in rng.choice(len(fam["any"]), size=3)]
        self.mono = fam["mono"][rng.integers(len(fam["mono"]))]
        self.cjkfont = fam["cjk"][rng.integers(len(fam["cjk"]))] if fam["cjk"] else None
        self.screen_share = 0.0   # set by render_page
        self.thin_ends = 0.0      # set by render_page
        self.lead_tokens = 0.0    # set by render_page
        self.lone_items = 0.0     # set by render_page

    # ---------------------------------------------------------------- text
    def pick_font(self, mono=False, cjk=None):
        cjk = self.cjk if cjk is None else cjk
        if cjk and self.cjkfont is not None:
            return self.cjkfont
        if mono:
            return self.mono
        return self.sans[self.rng.integers(len(self.sans))]

    def text(self, x, y, text, info, size, color, max_w=None, bg=None, segments=None):
        """Draw one run with its left edge at x and its em-box top at y; returns (x0, y0, x1, y1) ink box
        in page coordinates or None. Text that does not fit into max_w is cut at a word boundary."""
        font = get_font(info, size)
        covered = info["latin"]
        if self.thin_ends and not info["cjk"]:   # drawn only then: older runs draw as before
            text = self.thin_ended(text)
        if self.lead_tokens and not info["cjk"] and self.rng.random() < self.lead_tokens:  # drawn only then
            text = screen_text.lead_token(random.Random(int(self.rng.integers(2 ** 62))), " ".join(text.split()))
        if self.lone_items and not info["cjk"] and self.rng.random() < self.lone_items:  # drawn only then
            text = screen_text.lone_item(random.Random(int(self.rng.integers(2 ** 62))))
        if not info["cjk"]:
            text = "".join(c for c in text if c in covered or c == " ")
        else:
            text = "".join(c for c in text if c == " " or ord(c) >= 0x3000 or c in covered)
        text = " ".join(text.split())
        if not text:
            return None
        if max_w is not None:
            while text and font.getlength(text) > max_w:
                cut = text.rfind(" ")
                if cut <= 0:
                    # single long token: cut characters
                    n = max(0, int(len(text) * max_w / max(1.0, font.getlength(text))) - 1)
                    text = text[:n]
                else:
                    text = text[:cut]
            if not text:
                return None
        l, t, r, b = font.getbbox(text)
        mw, mh = int(r - min(l, 0)) + 4, int(b - min(t, 0)) + 4
        if mw <= 4 or mh <= 4:
            return None
        mask = Image.new("L", (mw, mh), 0)
        md = ImageDraw.Draw(mask)
        ox, oy = 2 - min(l, 0), 2 - min(t, 0)
        md.text((ox, oy), text, font=font, fill=255)
        ink = mask.point(lambda v: 255 if v > 60 else 0).getbbox()
        if ink is None:
            return None
        px, py = int(round(x - ox)), int(round(y - oy))
        under = self.img.crop((px + ink[0], py + ink[1], px + ink[2], py + ink[3]))
        if segments is not None and len(segments) > 1:
            # syntax-coloured: colour each part separately but keep one label
            cols = Image.new("RGB", (mw, mh), color)
            cd = ImageDraw.Draw(cols)
            pos = 0
            for seg, col in segments:
                i = text.find(seg, pos)
                if i < 0:
                    continue
                x0 = ox + font.getlength(text[:i])
                x1 = ox + font.getlength(text[: i + len(seg)])
                cd.rectangle([x0, 0, x1, mh], fill=col)
                pos = i + len(seg)
            self.img.paste(cols, (px, py), mask)
        else:
            self.img.paste(color, (px, py, px + mw, py + mh), mask)
        x0, y0, x1, y1 = px + ink[0], py + ink[1], px + ink[2], py + ink[3]
        cx0, cy0, cx1, cy1 = max(x0, 0), max(y0, 0), min(x1, self.w), min(y1, self.h)
        if cx1 - cx0 < 2 or cy1 - cy0 < 2:
            return None
        self.quads.append(np.array([[x0, y0], [x1, y0], [x1, y1], [x0, y1]], np.float32))
        self.tiny.append((y1 - y0) < TINY_HEIGHT or size < 8)
        self.texts.append(text)
        self.sizes.append(size)
        bgc = np.median(np.asarray(under).reshape(-1, 3), axis=0) if under.size[0] * under.size[1] else color
        self.contrasts.append(contrast_ratio(color, bgc))
        return (x0, y0, x1, y1)

    def thin_ended(self, text):
        """text, with the page's thin_ends share given a thin last glyph (a sentence's period, a
        label's colon, a closing bracket or quote), and half that share a thin first one: the
        glyphs that a box ending a pixel early cuts off."""
        r = self.rng.random()
        text = text.rstrip()
        if not text or r >= 1.5 * self.thin_ends:
            return text
        if r < self.thin_ends:
            return text + THIN_LAST[self.rng.integers(len(THIN_LAST))]
        return THIN_FIRST[self.rng.integers(len(THIN_FIRST))] + text

    def line_text(self, nmin=1, nmax=6, cjk=None):
        cjk = self.cjk if cjk is None else cjk
        if cjk and self.rng.random() < 0.75:
            return textgen.line(self.rng, cjk=True, kana=self.kana)
        if self.screen_share and self.rng.random() < self.screen_share:  # drawn only then
            return self.screen_line(nmax * 12)
        return textgen.line(self.rng, nmin, nmax)

    def screen_line(self, max_len):
        """A line of running text, options, change log or code (common.screen_text)."""
        return screen_text.screen_line(random.Random(int(self.rng.integers(2 ** 62))), max_len=max_len)

    # ---------------------------------------------------------------- non-text
    def icon(self, x, y, s, color):
        rng = self.rng
        d = self.draw
        k = rng.integers(7)
        if k == 0:
            d.ellipse([x, y, x + s, y + s], outline=color, width=max(1, s // 8))
        elif k == 1:
            d.rectangle([x, y, x + s, y + s], fill=color)
        elif k == 2:
            d.rounded_rectangle([x, y, x + s, y + s], radius=max(1, s // 4), outline=color, width=max(1, s // 8))
        elif k == 3:
            d.polygon([(x, y + s), (x + s / 2, y), (x + s, y + s)], fill=color)
        elif k == 4:
            for i in range(3):
                d.line([x, y + (i + 0.5) * s / 3, x + s, y + (i + 0.5) * s / 3], fill=color, width=max(1, s // 8))
        elif k == 5:
            d.ellipse([x, y, x + s, y + s], fill=color)
        else:
            d.line([x, y, x + s, y + s], fill=color, width=max(1, s // 6))
            d.line([x + s, y, x, y + s], fill=color, width=max(1, s // 6))

    def picture(self, box):
        """A photo-like patch: gradient, blobs and noise."""
        rng = self.rng
        x0, y0, x1, y1 = [int(v) for v in box]
        w, h = x1 - x0, y1 - y0
        if w < 4 or h < 4:
            return
        c0 = np.array(rand_color(rng), np.float32)
        c1 = np.array(rand_color(rng), np.float32)
        t = np.linspace(0, 1, w, dtype=np.float32)[None, :, None]
        u = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
        a = rng.uniform(0, 1)
        arr = c0 * (1 - (a * t + (1 - a) * u)) + c1 * (a * t + (1 - a) * u)
        sub = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8))
        sd = ImageDraw.Draw(sub)
        for _ in range(rng.integers(2, 9)):
            cx, cy = rng.integers(0, w), rng.integers(0, h)
            r = rng.integers(3, max(4, min(w, h) // 2))
            sd.ellipse([cx - r, cy - r, cx + r, cy + r], fill=rand_color(rng))
        sub = sub.filter(ImageFilter.GaussianBlur(rng.uniform(1, 6)))
        if rng.random() < 0.5:
            n = rng.normal(0, rng.uniform(3, 15), (h, w, 1)).astype(np.float32)
            sub = Image.fromarray(np.clip(np.asarray(sub, np.float32) + n, 0, 255).astype(np.uint8))
        self.img.paste(sub, (x0, y0))


# -------------------------------------------------------------------- widgets
def region_bg(page, box, rng):
    """Maybe fill a panel background; returns the panel's colour."""
    bg = page.theme["bg"]
    r = rng.random()
    if r < 0.35:
        L = lum(bg)
        delta = rng.integers(6, 30) * (-1 if L > 128 else 1)
        bg = tuple(int(np.clip(v + delta + rng.integers(-6, 7), 0, 255)) for v in bg)
        page.draw.rectangle(box, fill=bg)
    elif r < 0.42:
        bg = rand_color(rng)
        page.draw.rectangle(box, fill=bg)
    elif r < 0.47:
        page.picture(box)
        arr = np.asarray(page.img.crop(tuple(int(v) for v in box)))
        bg = tuple(int(v) for v in arr.reshape(-1, 3).mean(0))
    if rng.random() < 0.25:
        page.draw.rectangle(box, outline=text_color(rng, bg, 0.8), width=1)
    return bg


def w_paragraph(page, box, rng, bg, mono=False):
    x0, y0, x1, y1 = box
    size = font_size(rng)
    info = page.pick_font(mono)
    col = text_color(rng, bg)
    lh = size * rng.uniform(1.15, 1.9)
    y = y0 + rng.uniform(2, 2 * size)
    indent = 0
    while y + size * 1.2 < y1:
        if rng.random() < 0.15:  # heading inside the text
            hs = min(48, int(size * rng.uniform(1.3, 2.4)))
            page.text(x0 + 4, y, page.line_text(1, 6), page.pick_font(), hs, text_color(rng, bg), max_w=x1 - x0 - 8)
            y += hs * rng.uniform(1.3, 1.9)
            continue
        nlines = rng.integers(1, 7)
        bullet = rng.random() < 0.2
        for i in range(nlines):
            if y + size * 1.2 >= y1:
                break
            xs = x0 + 4 + indent
            if bullet:
                page.draw.ellipse([xs, y + size * 0.35, xs + size * 0.3, y + size * 0.65], fill=col)
                xs += size * 1.2
            avail = x1 - xs - 4
            frac = 1.0 if i < nlines - 1 else rng.uniform(0.2, 1.0)
            txt = " ".join(page.line_text(4, 14) for _ in range(2))
            page.text(xs, y, txt, info, size, col, max_w=avail * frac)
            y += lh
        y += lh * rng.uniform(0.3, 1.2)
        indent = 0 if rng.random() < 0.8 else rng.integers(1, 4) * size


def w_list(page, box, rng, bg):
    x0, y0, x1, y1 = box
    size = font_size(rng, 9, 28)
    info = page.pick_font()
    col = text_color(rng, bg)
    col2 = text_color(rng, bg)
    row = size * rng.uniform(1.8, 3.2)
    y = y0 + rng.uniform(2, size)
    has_icon = rng.random() < 0.6
    right = rng.random() < 0.45
    sep = rng.random() < 0.4
    while y + row <= y1:
        xs = x0 + size * 0.6
        if rng.random() < 0.08:  # selected row
            sel = rand_color(rng)
            page.draw.rounded_rectangle([x0 + 2, y, x1 - 2, y + row - 2], radius=4, fill=sel)
            c, c2 = text_color(rng, sel, 0.0), text_color(rng, sel, 0.0)
        else:
            c, c2 = col, col2
        ty = y + (row - size * 1.2) / 2
        if has_icon:
            s = int(size * rng.uniform(0.8, 1.2))
            page.icon(xs, ty + (size * 1.2 - s) / 2, s, c)
            xs += s + size * 0.7
        avail = x1 - xs - size
        rtxt = None
        if right:
            rtxt = textgen.token(rng) if rng.random() < 0.7 else textgen.phrase(rng, 1, 2)
            rw = get_font(info, size).getlength(rtxt)
            if rw < avail * 0.45:
                avail -= rw + 2.5 * size
            else:
                rtxt = None
        page.text(xs, ty, page.line_text(1, 5), info, size, c, max_w=avail)
        if rtxt:
            rw = get_font(info, size).getlength(rtxt)
            if rng.random() < 0.3:  # badge
                bcol = rand_color(rng)
                page.draw.rounded_rectangle([x1 - size - rw - size * 0.5, ty - 2, x1 - size + size * 0.5, ty + size * 1.3],
                                            radius=int(size * 0.6), fill=bcol)
                page.text(x1 - size - rw, ty, rtxt, info, size, text_color(rng, bcol, 0.0))
            else:
                page.text(x1 - size - rw, ty, rtxt, info, size, c2)
        if sep:
            page.draw.line([x0, y + row - 1, x1, y + row - 1], fill=text_color(rng, bg, 1.0), width=1)
        y += row


def w_table(page, box, rng, bg):
    x0, y0, x1, y1 = box
    size = font_size(rng, 9, 22)
    info = page.pick_font(rng.random() < 0.2)
    col = text_color(rng, bg)
    ncol = rng.integers(2, 8)
    font = get_font(info, size)
    gap = size * rng.uniform(1.8, 4.0)
    # column widths from sample content
    kinds = [rng.integers(4) for _ in range(ncol)]

    def cell(k):
        if k == 0:
            return page.line_text(1, 3)
        if k == 1:
            return textgen.token(rng)
        if k == 2:
            return textgen.number(rng) if rng.random() < 0.5 else textgen.price(rng)
        return textgen.date(rng)

    widths = []
    for k in kinds:
        widths.append(max(font.getlength(cell(k)) for _ in range(3)) * rng.uniform(1.0, 1.4))
    total = sum(widths) + gap * (ncol - 1) + 2 * size
    while total > x1 - x0 and len(widths) > 1:
        widths.pop()
        kinds.pop()
        total = sum(widths) + gap * (len(widths) - 1) + 2 * size
    if total > x1 - x0:
        widths[0] = x1 - x0 - 2 * size
    extra = max(0.0, (x1 - x0 - total)) * rng.uniform(0, 1)
    gap += extra / max(1, len(widths))
    row = size * rng.uniform(1.7, 2.8)
    grid = rng.random() < 0.35
    zebra = rng.random() < 0.3
    align_r = [k == 2 and rng.random() < 0.7 for k in kinds]
    y = y0 + 2
    r = 0
    gridc = text_color(rng, bg, 1.0)
    zc = tuple(int(np.clip(v + (-10 if lum(bg) > 128 else 10), 0, 255)) for v in bg)
    while y + row <= y1:
        if zebra and r % 2 == 1:
            page.draw.rectangle([x0, y, x1, y + row], fill=zc)
        xs = x0 + size
        hdr = r == 0 and rng.random() < 0.8
        for c, (wd, k) in enumerate(zip(widths, kinds)):
            t = page.line_text(1, 2) if hdr else cell(k)
            f = info if not hdr else page.pick_font()
            ty = y + (row - size * 1.2) / 2
            if align_r[c]:
                tw = min(get_font(f, size).getlength(t), wd)
                page.text(xs + wd - tw, ty, t, f, size, col, max_w=wd)
            else:
                page.text(xs, ty, t, f, size, col, max_w=wd)
            xs += wd + gap
            if grid and c < len(widths) - 1:
                page.draw.line([xs - gap / 2, y, xs - gap / 2, y + row], fill=gridc)
        if grid or (r == 0 and hdr):
            page.draw.line([x0, y + row, x1, y + row], fill=gridc)
        y += row
        r += 1


def w_form(page, box, rng, bg):
    x0, y0, x1, y1 = box
    size = font_size(rng, 9, 22)
    info = page.pick_font()
    col = text_color(rng, bg)
    row = size * rng.uniform(2.2, 3.5)
    labw = (x1 - x0) * rng.uniform(0.25, 0.45)
    y = y0 + size * 0.5
    boxc = text_color(rng, bg, 1.0)
    fieldbg = bg if rng.random() < 0.5 else rand_color(rng, 200, 255) if lum(bg) > 128 else rand_color(rng, 20, 70)
    while y + row <= y1:
        ty = y + (row - size * 1.2) / 2
        lab = textgen.phrase(rng, 1, 3) + (":" if rng.random() < 0.5 else "")
        page.text(x0 + size, ty, lab, info, size, col, max_w=labw - 2 * size)
        k = rng.random()
        fx = x0 + labw
        if k < 0.55:  # input field with value
            fw = (x1 - fx - size) * rng.uniform(0.5, 1.0)
            page.draw.rounded_rectangle([fx, y + row * 0.12, fx + fw, y + row * 0.88], radius=int(rng.integers(0, 6)),
                                        fill=fieldbg, outline=boxc)
            if rng.random() < 0.85:
                page.text(fx + size * 0.6, ty, textgen.token(rng) if rng.random() < 0.6 else textgen.phrase(rng, 1, 4),
                          info, size, text_color(rng, fieldbg, 0.25), max_w=fw - 1.5 * size)
        elif k < 0.75:  # toggle / checkbox
            s = int(size * 1.1)
            if rng.random() < 0.5:
                page.draw.rounded_rectangle([fx, ty, fx + 2 * s, ty + s], radius=s // 2, fill=rand_color(rng))
                page.draw.ellipse([fx + 2, ty + 2, fx + s - 2, ty + s - 2], fill=(255, 255, 255))
            else:
                page.draw.rectangle([fx, ty, fx + s, ty + s], outline=boxc, width=max(1, s // 8))
                page.text(fx + s + size * 0.6, ty, textgen.phrase(rng, 1, 4), info, size, col, max_w=x1 - fx - 3 * s)
        else:  # plain value
            page.text(fx, ty, textgen.token(rng) if rng.random() < 0.5 else textgen.phrase(rng, 1, 3), info, size,
                      text_color(rng, bg), max_w=x1 - fx - size)
        y += row


def w_buttons(page, box, rng, bg):
    x0, y0, x1, y1 = box
    size = font_size(rng, 10, 24)
    info = page.pick_font()
    font = get_font(info, size)
    y = y0 + size * 0.5
    while y + size * 2.6 < y1:
        x = x0 + size
        for _ in range(rng.integers(1, 6)):
            t = textgen.phrase(rng, 1, 2) if rng.random() < 0.8 else textgen.word(rng).upper()
            tw = font.getlength(t)
            pad = size * rng.uniform(0.7, 1.6)
            if x + tw + 2 * pad > x1:
                break
            bcol = rand_color(rng) if rng.random() < 0.6 else bg
            page.draw.rounded_rectangle([x, y, x + tw + 2 * pad, y + size * 2.2], radius=int(rng.integers(0, size)),
                                        fill=bcol, outline=None if rng.random() < 0.5 else text_color(rng, bg, 1.0))
            page.text(x + pad, y + size * 0.5, t, info, size, text_color(rng, bcol, 0.05))
            x += tw + 2 * pad + size * rng.uniform(0.8, 2.0)
        y += size * rng.uniform(3.0, 4.5)


def w_menubar(page, box, rng, bg):
    x0, y0, x1, y1 = box
    size = font_size(rng, 9, 18)
    info = page.pick_font()
    col = text_color(rng, bg)
    font = get_font(info, size)
    y = y0 + (min(y1 - y0, size * 2.4) - size * 1.2) / 2
    x = x0 + size
    gap = size * rng.uniform(1.7, 3.0)
    while True:
        t = textgen.phrase(rng, 1, 2) if rng.random() < 0.8 else textgen.word(rng)
        tw = font.getlength(t)
        if x + tw > x1 - size:
            break
        if rng.random() < 0.3:
            s = int(size)
            page.icon(x, y + 1, s, col)
            x += s + size * 1.8
            if x + tw > x1 - size:
                break
        page.text(x, y, t, info, size, col)
        x += tw + gap


def w_code(page, box, rng, bg, terminal=False):
    x0, y0, x1, y1 = box
    size = font_size(rng, 9, 18)
    info = page.pick_font(mono=True, cjk=False)
    font = get_font(info, size)
    lh = size * rng.uniform(1.2, 1.7)
    cw = font.getlength("M")
    y = y0 + size * 0.5
    numbers = not terminal and rng.random() < 0.6
    nc = text_color(rng, bg, 0.5)
    cols = [text_color(rng, bg) for _ in range(4)]
    indent = 0
    n = rng.integers(1, 500)
    while y + lh < y1:
        xs = x0 + size * 0.5
        if numbers:
            page.text(xs, y, str(n), info, size, nc)
            xs += cw * 4 + size * 1.5
        n += 1
        if rng.random() < 0.12:
            y += lh
            continue
        indent = int(np.clip(indent + rng.integers(-1, 2), 0, 6))
        if page.screen_share and rng.random() < page.screen_share:
            t = page.screen_line(int(rng.integers(20, 100)))
            segs = [(tk, cols[rng.integers(4)]) for tk in t.split()] if not terminal else None
        elif terminal:
            t = (rng.choice(["$ ", "# ", "> ", "user@host:~$ ", ""]) + textgen.code(rng)) if rng.random() < 0.4 \
                else textgen.line(rng, 1, 8)
            segs = None
        else:
            toks = [textgen.code(rng) if rng.random() < 0.5 else textgen.token(rng) for _ in range(rng.integers(1, 4))]
            t = " ".join(toks)
            segs = [(tk, cols[rng.integers(4)]) for tk in toks]
        page.text(xs + indent * cw * 2, y, t, info, size, cols[0], max_w=x1 - xs - indent * cw * 2 - size,
                  segments=segs)
        y += lh


def w_scatter(page, box, rng, bg):
    """Loose labels (captions, values, tags) placed apart from each other, maybe over a picture."""
    x0, y0, x1, y1 = box
    if rng.random() < 0.4:
        page.picture(box)
    occ = []
    for _ in range(rng.integers(2, 12)):
        size = font_size(rng)
        info = page.pick_font()
        t = page.line_text(1, 5)
        tw = get_font(info, size).getlength(t)
        if tw > x1 - x0 - 8:
            continue
        x = rng.uniform(x0 + 4, x1 - tw - 4)
        y = rng.uniform(y0 + 2, max(y0 + 3, y1 - size * 1.4))
        if y + size * 1.3 > y1:
            continue
        r = (x - size * 1.6, y - size * 0.6, x + tw + size * 1.6, y + size * 1.8)
        if any(not (r[2] < o[0] or o[2] < r[0] or r[3] < o[1] or o[3] < r[1]) for o in occ):
            continue
        arr = np.asarray(page.img.crop((int(x), int(y), int(x + tw) + 1, int(y + size * 1.2) + 1)))
        lbg = tuple(int(v) for v in arr.reshape(-1, 3).mean(0)) if arr.size else bg
        if page.text(x, y, t, info, size, text_color(rng, lbg, 0.05)):
            occ.append(r)


def w_graphics(page, box, rng, bg):
    """Non-text content: charts, shapes, progress bars, pictures."""
    x0, y0, x1, y1 = [int(v) for v in box]
    k = rng.integers(3)
    if k == 0:
        page.picture(box)
    elif k == 1:
        n = rng.integers(3, 15)
        bw = (x1 - x0) / (n * 1.5 + 1)
        c = rand_color(rng)
        for i in range(n):
            hgt = rng.uniform(0.1, 0.9) * (y1 - y0)
            bx = x0 + bw * (0.5 + 1.5 * i)
            page.draw.rectangle([bx, y1 - hgt, bx + bw, y1 - 2], fill=c)
    else:
        for _ in range(rng.integers(3, 12)):
            s = int(rng.integers(6, max(7, min(x1 - x0, y1 - y0) // 3)))
            page.icon(rng.integers(x0, max(x0 + 1, x1 - s)), rng.integers(y0, max(y0 + 1, y1 - s)), s,
                      text_color(rng, bg, 0.3))


WIDGETS = [(w_paragraph, 3.0), (w_list, 2.0), (w_table, 2.0), (w_form, 1.5), (w_buttons, 0.8), (w_menubar, 0.8),
           (w_code, 1.2), (w_scatter, 1.2), (w_graphics, 0.5)]


def fill_region(page, box, rng, depth=0):
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    if w < 40 or h < 24:
        return
    if depth < 3 and (w > 260 or h > 200) and rng.random() < 0.7:
        if w > h * rng.uniform(0.8, 1.6):
            c = x0 + w * rng.uniform(0.25, 0.75)
            g = rng.integers(0, 24)
            fill_region(page, (x0, y0, c - g / 2, y1), rng, depth + 1)
            fill_region(page, (c + g / 2, y0, x1, y1), rng, depth + 1)
        else:
            c = y0 + h * rng.uniform(0.25, 0.75)
            g = rng.integers(0, 24)
            fill_region(page, (x0, y0, x1, c - g / 2), rng, depth + 1)
            fill_region(page, (x0, c + g / 2, x1, y1), rng, depth + 1)
        return
    bg = region_bg(page, box, rng)
    ws, p = zip(*WIDGETS)
    p = np.array(p) / sum(p)
    f = ws[rng.choice(len(ws), p=p)]
    if f is w_code and rng.random() < 0.4:
        w_code(page, box, rng, bg, terminal=True)
    else:
        f(page, box, rng, bg)


def make_theme(rng):
    r = rng.random()
    if r < 0.5:
        bg = rand_color(rng, 225, 255)
    elif r < 0.82:
        bg = rand_color(rng, 10, 60)
    else:
        bg = rand_color(rng, 60, 220)
    return {"bg": bg}


def render_page(rng, w, h, page_out=None, screen_share=0.0, thin_ends=0.0, lead_tokens=0.0, lone_items=0.0):
    """(image, quads, tiny); page_out, a list, receives the Page (its texts and contrasts).
    screen_share: share of the Latin text runs drawn from common.screen_text (running text,
    options, change logs, code) instead of page_text's word runs. thin_ends: share of the Latin
    text runs given a thin last glyph (half of it a thin first one; Page.thin_ended). lead_tokens:
    share of the Latin text runs opened by a short token and a space (common.screen_text.lead_token),
    which are part of the line. lone_items: share of the Latin text runs replaced by a lone item of
    one to three glyphs (common.screen_text.lone_item: "7", "B", "42", "#1")."""
    theme = make_theme(rng)
    page = Page(rng, w, h, theme)
    page.screen_share = screen_share
    page.thin_ends = thin_ends
    page.lead_tokens = lead_tokens
    page.lone_items = lone_items
    if page_out is not None:
        page_out.append(page)
    if rng.random() < 0.1:  # gradient or picture page background
        page.picture((0, 0, w, h))
        arr = np.asarray(page.img)
        theme["bg"] = tuple(int(v) for v in arr.reshape(-1, 3).mean(0))
    layout = rng.random()
    x0, y0, x1, y1 = 0, 0, w, h
    if layout < 0.55:  # application window: title bar, menu, optional sidebar
        if rng.random() < 0.7:
            th = rng.integers(22, 44)
            tb = region_bg(page, (0, 0, w, th), rng)
            size = int(np.clip(th * rng.uniform(0.35, 0.55), 9, 20))
            page.text(rng.uniform(8, w * 0.3), (th - size * 1.2) / 2 + 2, page.line_text(1, 6), page.pick_font(), size,
                      text_color(rng, tb), max_w=w * 0.6)
            y0 = th
        if rng.random() < 0.6:
            mh = rng.integers(22, 40)
            mb = region_bg(page, (0, y0, w, y0 + mh), rng)
            w_menubar(page, (0, y0, w, y0 + mh), rng, mb)
            y0 += mh
        if rng.random() < 0.5 and w > 400:
            sw = int(w * rng.uniform(0.15, 0.3))
            sb = region_bg(page, (0, y0, sw, h), rng)
            w_list(page, (0, y0, sw, h), rng, sb)
            x0 = sw + rng.integers(0, 16)
        if rng.random() < 0.3:
            sh = rng.integers(16, 30)
            st = region_bg(page, (x0, h - sh, w, h), rng)
            size = int(np.clip(sh * 0.55, 8, 14))
            page.text(x0 + 8, h - sh + (sh - size * 1.2) / 2, page.line_text(1, 4), page.pick_font(), size,
                      text_color(rng, st), max_w=(w - x0) * 0.5)
            y1 = h - sh
    fill_region(page, (x0 + 4, y0 + 4, x1 - 4, y1 - 4), rng)
    img = np.asarray(page.img).copy()
    quads = np.array(page.quads, np.float32).reshape(-1, 4, 2)
    tiny = np.array(page.tiny, bool)
    return img, quads, tiny


# -------------------------------------------------------------------- degradations
def _warp(img, quads, M, persp=False):
    h, w = img.shape[:2]
    border = tuple(int(v) for v in img[0, 0])
    if persp:
        out = cv2.warpPerspective(img, M, (w, h), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT,
                                  borderValue=border)
        q = cv2.perspectiveTransform(quads.reshape(-1, 1, 2), M).reshape(-1, 4, 2) if len(quads) else quads
    else:
        out = cv2.warpAffine(img, M, (w, h), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT,
                             borderValue=border)
        q = (quads.reshape(-1, 2) @ M[:, :2].T + M[:, 2]).reshape(-1, 4, 2) if len(quads) else quads
    return out, q.astype(np.float32)


def degrade(rng, img, quads, strength=1.0):
    h, w = img.shape[:2]
    if rng.random() < 0.2 * strength:
        ang = rng.uniform(-3.0, 3.0)
        M = cv2.getRotationMatrix2D((w / 2, h / 2), ang, 1.0)
        img, quads = _warp(img, quads, M)
    elif rng.random() < 0.1 * strength:
        d = 0.04 * min(w, h)
        src = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
        dst = src + rng.uniform(-d, d, (4, 2)).astype(np.float32)
        M = cv2.getPerspectiveTransform(src, dst)
        img, quads = _warp(img, quads, M, persp=True)
    if rng.random() < 0.25 * strength:
        f = rng.uniform(0.45, 0.9)
        small = cv2.resize(img, (max(8, int(w * f)), max(8, int(h * f))), interpolation=cv2.INTER_AREA)
        img = cv2.resize(small, (w, h), interpolation=cv2.INTER_LINEAR if rng.random() < 0.7 else cv2.INTER_CUBIC)
    if rng.random() < 0.2 * strength:
        s = rng.uniform(0.4, 1.3)
        img = cv2.GaussianBlur(img, (0, 0), s)
    if rng.random() < 0.15 * strength:  # uneven light
        gx = np.linspace(rng.uniform(0.6, 1.2), rng.uniform(0.6, 1.2), w, dtype=np.float32)[None, :]
        gy = np.linspace(rng.uniform(0.7, 1.2), rng.uniform(0.7, 1.2), h, dtype=np.float32)[:, None]
        img = np.clip(img.astype(np.float32) * (gx * gy)[:, :, None] + rng.uniform(-20, 20), 0, 255).astype(np.uint8)
    if rng.random() < 0.12 * strength:
        img = np.clip(img.astype(np.float32) + rng.normal(0, rng.uniform(3, 14), img.shape), 0, 255).astype(np.uint8)
    if rng.random() < 0.3 * strength:
        ok, buf = cv2.imencode(".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, int(rng.integers(8, 75))])
        img = cv2.imdecode(buf, cv2.IMREAD_UNCHANGED)
    return img, quads


#: Scales of a page captured or copied at a reduced size (shrink), and the JPEG qualities it may get there.
SHRINK_SCALES = (0.45, 0.65)
SHRINK_JPEG_QUALITIES = (15, 45)


def shrink(rng, img, quads, jpeg=False):
    """The page as a screen captured at a reduced scale shows it (a scaled desktop, a copy cut down
    for a message): area-averaged to a random scale within SHRINK_SCALES and left that small, its
    quads scaled with it; with jpeg then compressed there. (img, quads) -> (img, quads)."""
    h, w = img.shape[:2]
    f = rng.uniform(*SHRINK_SCALES)
    sw, sh = max(8, int(round(w * f))), max(8, int(round(h * f)))
    img = cv2.resize(img, (sw, sh), interpolation=cv2.INTER_AREA)
    quads = (quads * np.float32([sw / w, sh / h])).astype(np.float32) if len(quads) else quads
    if jpeg:
        ok, buf = cv2.imencode(".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, int(rng.integers(*SHRINK_JPEG_QUALITIES))])
        img = cv2.imdecode(buf, cv2.IMREAD_UNCHANGED)
    return img, quads


def photograph(rng, img, quads):
    """A camera photograph of the screen showing img: the screen seen in perspective and slightly
    turned, its pixel grid beating against the sensor's (moire), the lens's blur, a raised black
    level and a colour cast, light falling off towards the edges with a glare spot, sensor noise
    and the camera's JPEG. Every effect is on at once, as in a real photo."""
    h, w = img.shape[:2]
    d = rng.uniform(0.02, 0.07) * min(w, h)
    src = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
    dst = src + rng.uniform(-d, d, (4, 2)).astype(np.float32)
    M = cv2.getPerspectiveTransform(src, dst)
    R = cv2.getRotationMatrix2D((w / 2, h / 2), rng.uniform(-3.0, 3.0), rng.uniform(0.9, 1.05))
    img, quads = _warp(img, quads, np.vstack([R, [0, 0, 1]]) @ M, persp=True)
    f = img.astype(np.float32)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    # Moire: the screen's sub-pixel grid sampled by the sensor's, a slow beat at an angle.
    period = rng.uniform(3.0, 9.0)
    th = rng.uniform(0, np.pi)
    phase = (xx * np.cos(th) + yy * np.sin(th)) * (2 * np.pi / period)
    f *= (1.0 - rng.uniform(0.02, 0.06) * (0.5 + 0.5 * np.sin(phase)))[:, :, None]
    f = cv2.GaussianBlur(f, (0, 0), rng.uniform(0.3, 1.0))
    # A lit screen photographed: blacks never black, whites never white, a tint.
    gain = rng.uniform(0.7, 0.92) * rng.uniform(0.9, 1.1, 3).astype(np.float32)
    f = f * gain + rng.uniform(10, 40)
    cx, cy = rng.uniform(0.2, 0.8) * w, rng.uniform(0.2, 0.8) * h
    r2 = ((xx - cx) / w) ** 2 + ((yy - cy) / h) ** 2
    light = 1.0 - rng.uniform(0.1, 0.35) * np.clip(r2 / 0.5, 0, 1)
    if rng.random() < 0.5:  # glare
        gx, gy, gs = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0.08, 0.3) * min(w, h)
        f += (rng.uniform(20, 70) * np.exp(-((xx - gx) ** 2 + (yy - gy) ** 2) / (2 * gs * gs)))[:, :, None]
    f *= light[:, :, None]
    f += rng.normal(0, rng.uniform(2.0, 6.0), f.shape).astype(np.float32)
    img = np.clip(f, 0, 255).astype(np.uint8)
    ok, buf = cv2.imencode(".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, int(rng.integers(55, 92))])
    return cv2.imdecode(buf, cv2.IMREAD_UNCHANGED), quads

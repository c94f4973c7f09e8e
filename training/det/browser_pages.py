"""Screenshot-like pages rendered by a real browser (headless Chromium, Debian's package chromium).

The pages of det/synth.py are drawn glyph by glyph with PIL and Pango; screens show text laid out
and rasterised by a browser or a toolkit: its own hinting, anti-aliasing, kerning, line boxes and
widgets. Here a page is an HTML document built from the same text sources (common.page_text,
common.screen_text) in the shapes of application windows, settings panels, documentation, tables,
code editors, terminals and feeds, in the installed Latin fonts, light and dark, with check boxes,
radio buttons, buttons and input frames beside the labels; Chromium lays it out and renders it.

Every text line is one element (no wrapping). Its box is tight around its glyph ink, as the
evaluation's ground truth is: the page is rendered twice in one screenshot, the second copy with
all text transparent, and the pixels that differ inside the line's layout box are its ink. A line
that leaves its column or the window is marked ignore.

  page(rng, w, h, cjk=False) -> (RGB image, quads [N,4,2], tiny [N], info) as det.valpages.page
  returns (info: texts, sizes, contrasts, cjk), or None if Chromium is missing or fails; with cjk
  a Chinese or Japanese page (three lines in four from common.text_cjk, in one CJK face).
"""
import argparse
import base64
import glob
import html
import re
import json
import os
import random
import shutil
import subprocess
import tempfile
import types

import cv2
import numpy as np

from common import fonts, page_text, screen_text, text_cjk
from det import synth

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
#: Seconds one Chromium run may take before the page is given up.
TIMEOUT = 60
#: Grey-level difference from which a pixel counts as ink (of 255, any channel).
INK_DIFF = 24
#: Pixels around a line's layout box searched for its ink (italics and accents overhang it).
INK_PAD_X, INK_PAD_Y = 3, 2

# (page, panel, text, muted, accent, border, input), light then dark.
THEMES = (
    ("#ffffff", "#f3f3f3", "#1f1f1f", "#6b6b6b", "#0b57d0", "#d0d0d0", "#ffffff"),
    ("#f6f8fa", "#ffffff", "#24292f", "#57606a", "#0969da", "#d0d7de", "#ffffff"),
    ("#fafafa", "#eeeeee", "#212121", "#757575", "#6200ee", "#bdbdbd", "#ffffff"),
    ("#fdf6e3", "#eee8d5", "#586e75", "#93a1a1", "#268bd2", "#d3cbb7", "#fdf6e3"),
    ("#ececec", "#d6d6d6", "#000000", "#4d4d4d", "#3465a4", "#a0a0a0", "#ffffff"),
    ("#1e1e1e", "#252526", "#d4d4d4", "#858585", "#3794ff", "#3c3c3c", "#3c3c3c"),
    ("#0d1117", "#161b22", "#c9d1d9", "#8b949e", "#58a6ff", "#30363d", "#0d1117"),
    ("#282c34", "#21252b", "#abb2bf", "#5c6370", "#61afef", "#3e4451", "#1d1f23"),
    ("#2b2b2b", "#3c3f41", "#a9b7c6", "#808080", "#cc7832", "#515151", "#45494a"),
    ("#002b36", "#073642", "#839496", "#586e75", "#b58900", "#0f4a57", "#073642"),
)
#: Glyphs that lists, menus and trees set before a label without being part of it.
MARKERS = ("\u2022", "\u2022", "\u25e6", "\u25aa", "\u25b8", "\u25b6", "\u25ba", "\u2192", "\u2713", "\u2714",
           "\u2717", "\u2605", "\u2606", "\u25cf", "\u25cb", "\u25a0", "\u25a1", "\u25c6", "\u2023")
#: Where the desktop's icon theme keeps its icons (Debian's adwaita-icon-theme, which chromium pulls in):
#: pictograms of text size set beside labels, not text.
ICON_THEME = "/usr/share/icons/Adwaita"
#: Lines of code that hold a mark alone.
LONE_MARKS = ('"""', '"""', "'''", "}", "{", "};", ");", "*/", "/*", "]", "...", "fi", "end", "#", "--", "//")
#: Menu bar items.
MENU_WORDS = ("File", "Edit", "View", "Go", "Tools", "Help", "Window", "Run", "Debug", "Terminal", "Tasks",
              "Search", "Format", "Image", "Layers", "Project", "Build", "Insert", "Table", "Bookmarks")
#: Terms of a definition list drawn alone: single letters, digits and marks.
TERM_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFMNSTUVXYZ0123456789%@*+?"
#: Words that editors set in the keyword style (bold or in a colour of their own).
KEYWORDS = frozenset(("def", "class", "if", "elif", "else", "for", "while", "return", "import", "from", "with",
                      "try", "except", "raise", "yield", "assert", "del", "not", "and", "or", "in", "is",
                      "lambda", "pass", "fn", "let", "var", "const", "int", "void", "static", "struct"))
SYNTAX = ("#c678dd", "#98c379", "#e5c07b", "#56b6c2", "#e06c75", "#d19a66", "#0000ff", "#a31515",
          "#008000", "#795e26", "#267f99", "#af00db")


def _rgb(c):
    return tuple(int(c[i:i + 2], 16) for i in (1, 3, 5))


def contrast(fg, bg):
    """WCAG contrast ratio of two #rrggbb colours."""
    return synth.contrast_ratio(_rgb(fg), _rgb(bg))


def _mix(a, b, t):
    """#rrggbb between a (t=0) and b (t=1)."""
    ca, cb = _rgb(a), _rgb(b)
    return "#%02x%02x%02x" % tuple(int(round(x + (y - x) * t)) for x, y in zip(ca, cb))


_FAMILIES = None
_CJK_FACES = None
_ICONS = None


def icons():
    """(symbolic SVG sources, full-colour PNG files) of the icon theme; empty where it is missing."""
    global _ICONS
    if _ICONS is None:
        svgs = []
        for path in sorted(glob.glob(os.path.join(ICON_THEME, "scalable", "*", "*-symbolic.svg"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                src = re.sub(r"<\?xml[^>]*\?>", "", f.read()).strip()
            if src.startswith("<svg") and len(src) < 20000:
                svgs.append(src)
        pngs = sorted(p for p in glob.glob(os.path.join(ICON_THEME, "16x16", "*", "*.png")) if "symbolic" not in p)
        _ICONS = (svgs, pngs)
    return _ICONS


def cjk_faces():
    """(Chinese faces, Japanese faces with kana): page-font entries of the CJK fonts."""
    global _CJK_FACES
    if _CJK_FACES is None:
        faces = [f for f in fonts.page_fonts() if f["cjk"]]
        _CJK_FACES = (faces, [f for f in faces if f["kana"]])
    return _CJK_FACES


def families():
    """(proportional, monospaced) Latin font family names of the page fonts."""
    global _FAMILIES
    if _FAMILIES is None:
        prop, mono = set(), set()
        for f in fonts.page_fonts():
            if f["cjk"] or len(f["latin"]) < 95:
                continue
            (mono if f["mono"] else prop).add(fonts.family(f["path"]))
        _FAMILIES = (sorted(prop), sorted(mono))
    return _FAMILIES


#: {family: draw weight} of the pages' Latin families (None: every family equally likely).
_FAMILY_WEIGHTS = None


def weight_families(weights):
    """Draws a page's Latin families with probability proportional to weights.get(family, 1.0)
    (a weight <= 0 never); None draws them all equally likely again."""
    global _FAMILY_WEIGHTS
    _FAMILY_WEIGHTS = None if weights is None else dict(weights)


def _draw_family(rng, names):
    if _FAMILY_WEIGHTS is None:
        return names[int(rng.integers(len(names)))]
    w = np.array([max(0.0, float(_FAMILY_WEIGHTS.get(n, 1.0))) for n in names])
    if w.sum() <= 0:
        return names[int(rng.integers(len(names)))]
    return names[int(rng.choice(len(names), p=w / w.sum()))]


class _Builder:
    """Collects the page's HTML and, per text line, its size and colours."""

    def __init__(self, rng, w, h, cjk=False, lead_tokens=0.0, markers=0.0, items=0.0, code=0.0, tinted=0.0):
        self.rng, self.w, self.h = rng, w, h
        self.lead_tokens, self.markers, self.items, self.code = lead_tokens, markers, items, code
        self.tinted = tinted
        self.py = random.Random(int(rng.integers(1 << 31)))
        prop, mono = families()
        self.theme = THEMES[int(rng.integers(len(THEMES)))]
        self.ui = _draw_family(rng, prop)
        self.body = _draw_family(rng, prop) if rng.random() < 0.5 else self.ui
        self.mono = _draw_family(rng, mono)
        self.cjk = None
        if cjk:
            # A Chinese or Japanese page: its lines mostly in one script, drawn in one CJK face
            # after the page's Latin font, as a style sheet names them ("Segoe UI", a CJK face).
            han, kana = cjk_faces()
            self.kana = rng.random() < 0.4
            faces = kana if self.kana else han
            face = faces[int(rng.integers(len(faces)))]
            self.cjk = (fonts.family(face["path"]), fonts.coverage(face["path"]),
                        "ja" if self.kana else ("hans" if rng.random() < 0.75 else "hant"))
            fam = self.cjk[0]
            self.ui, self.body = "%s','%s" % (self.ui, fam), "%s','%s" % (self.body, fam)
            self.mono = "%s','%s" % (self.mono, fam)
        small = w < 700
        self.base = int(rng.choice([11, 12, 13, 13, 14, 14, 15, 16] if not small else [14, 15, 16, 17, 18]))
        self.lines = []  # (size, fg, bg)

    # -- text
    def text(self, max_chars, kind=None):
        rng = self.rng
        max_chars = max(3, int(max_chars))
        kind = kind or rng.choice(["label", "run", "screen", "screen"])
        if self.cjk is not None and rng.random() < 0.75:
            cov, script = self.cjk[1], self.cjk[2]
            for _ in range(30):   # a line the page's CJK face maps entirely (its glyphs about twice as wide)
                t = text_cjk.random_line(self.py, max_len=max(2, min(max_chars // 2, 30)), script=script)[0]
                if all(c == " " or ord(c) in cov for c in t):
                    return " ".join(t.split()) or "OK"
        if kind == "label":
            s = page_text.phrase(rng, 1, 4)
            if rng.random() < 0.5:
                s = s[:1].upper() + s[1:]
            if rng.random() < 0.2:
                s += rng.choice([":", "…", "...", " ›", "?"])
        elif kind == "run":
            s = page_text.line(rng, 1, 8)
        else:
            s = screen_text.screen_line(self.py, max_chars)
        s = " ".join(s.split())
        if self.lead_tokens and s and rng.random() < self.lead_tokens:   # drawn only then
            s = screen_text.lead_token(self.py, s)
        if len(s) > max_chars:   # cut at a space where there is one, as a narrower layout would
            cut = s.rfind(" ", 0, max_chars + 1)
            s = s[:cut if cut > max_chars // 3 else max_chars].strip()
        return s or "OK"

    def line(self, s, size, fg, bg, family=None, weight=400, italic=False, extra_style="", spans=None):
        """One text line element; returns its HTML."""
        i = len(self.lines)
        self.lines.append((size, fg, bg))
        style = "font-size:%dpx;color:%s;font-family:'%s';font-weight:%d;%s%s" % (
            size, fg, family or self.ui, weight, "font-style:italic;" if italic else "", extra_style)
        inner = "".join('<span style="color:%s;%s">%s</span>' % (sp[1], sp[2] if len(sp) > 2 else "", html.escape(sp[0], quote=False))
                        for sp in spans) if spans else html.escape(s, quote=False)
        return '<div class="l" data-i="%d" style="%s">%s</div>' % (i, style, inner)

    def coded(self):
        """Whether a code or option line is drawn the way editors and manuals style it
        (code_spans, block_terms); consulted only when asked for, as item() is."""
        return bool(self.code) and self.rng.random() < self.code

    def code_spans(self, s):
        """Spans of code line s as an editor highlights it: a keyword in bold or in its own colour
        (the space after it in the body's style), a comment wholly in italics and a muted colour,
        quoted strings in a colour of their own."""
        t, rng = self.theme, self.rng
        kw = SYNTAX[int(rng.integers(len(SYNTAX)))]
        if contrast(kw, t[1]) < 2.5:
            kw = t[4]
        if s.startswith(("#", "//", "/*", "--")) and rng.random() < 0.8:
            return [(s, t[3] if rng.random() < 0.6 else kw, "font-style:italic" if rng.random() < 0.6 else "")]
        bold = "font-weight:700" if rng.random() < 0.6 else ""
        out = []
        words = s.split(" ")
        for k, wd in enumerate(words):
            sep = " " if k < len(words) - 1 else ""
            if wd in KEYWORDS:
                out += [(wd, kw, bold), (sep, t[2])]
            elif wd[:1] in "'\"" or wd[-1:] in "'\"":
                out.append((wd + sep, SYNTAX[int(rng.integers(len(SYNTAX)))]))
            else:
                out.append((wd + sep, t[2]))
        return out

    def chars(self, width, size, mono=False):
        return width / (size * (0.6 if mono else 0.52))

    def item(self):
        """Whether a place that may hold one of the further screen items (badges, list bullets,
        menu bars, icons in table cells, numeric columns, terms, lone code marks) holds one; the
        generator is consulted only when items were asked for, so that pages drawn without them
        stay as they were."""
        return bool(self.items) and self.rng.random() < self.items

    def badge(self, s, size, bg):
        """A label on a pill or tag of its own colour (a state, an architecture, a count): the
        pill is not text, the label's ink is."""
        t = self.theme
        if self.tinted and self.rng.random() < self.tinted:   # drawn only then
            # A tinted tag: a light wash of the accent with the label in the accent itself, as
            # package, issue and state lists show them, often under 3:1.
            fill = _mix(t[4], bg, self.rng.uniform(0.75, 0.92))
            fg = _mix(t[4], t[2] if self.rng.random() < 0.4 else bg, self.rng.uniform(0.0, 0.45))
        else:
            fill = _mix(t[4], bg, self.rng.uniform(0.0, 0.85))
            fg = "#ffffff" if contrast("#ffffff", fill) > contrast(t[2], fill) else t[2]
            if self.rng.random() < 0.3:
                fg = t[4] if contrast(t[4], fill) > 2.5 else fg
        return '<div style="display:inline-flex;flex:none;background:%s;border-radius:%dpx;padding:%dpx %dpx">%s</div>' % (
            fill, int(self.rng.choice([3, 4, 8, 10, 12])), int(self.rng.integers(1, 4)), int(self.rng.integers(4, 11)),
            self.line(s, size, fg, fill, weight=int(self.rng.choice([400, 500, 600]))))

    # -- blocks
    def widget(self, bg):
        """A check box, radio button, icon, list marker or nothing before a label."""
        t = self.theme
        if self.markers and self.rng.random() < self.markers:   # drawn only then
            return self.marker()
        k = self.rng.random()
        if k < 0.15:
            return '<input type="checkbox"%s style="margin:0 6px 0 0">' % (" checked" if self.rng.random() < 0.5 else "")
        if k < 0.25:
            return '<input type="radio"%s style="margin:0 6px 0 0">' % (" checked" if self.rng.random() < 0.5 else "")
        if k < 0.35:
            r = "50%" if self.rng.random() < 0.5 else "3px"
            return '<span style="display:inline-block;width:14px;height:14px;border-radius:%s;background:%s;margin-right:8px"></span>' % (r, t[4])
        return ""

    def marker(self):
        """A marker glyph set in a font, as lists, menus and trees show them, or a pictogram of the
        icon theme: not the label's text (outside every line element, so the same in both copies of
        the page)."""
        t = self.theme
        svgs, pngs = icons()
        k = self.rng.random()
        px = int(self.base * self.rng.uniform(1.0, 1.5))
        gap = int(self.rng.integers(4, 12))
        if self.items:   # table rows and lists also leave a wider gap after the icon
            gap = int(self.rng.integers(4, 20))
        if k < 0.45 and svgs:   # a symbolic icon in the theme's text colour or its accent
            src = svgs[int(self.rng.integers(len(svgs)))]
            col = self.rng.choice([t[2], t[3], t[4]])
            src = re.sub(r'fill="#[0-9a-fA-F]{3,6}"', 'fill="%s"' % col, src)
            src = re.sub(r"fill:#[0-9a-fA-F]{3,6}", "fill:%s" % col, src)
            src = re.sub(r'(<svg[^>]*?)\s(width|height)="[^"]*"', r"\1", src, count=2)
            src = src.replace("<svg", '<svg width="%d" height="%d"' % (px, px), 1)
            return '<span style="display:inline-flex;flex:none;margin-right:%dpx">%s</span>' % (gap, src)
        if k < 0.65 and pngs:   # a full-colour one
            with open(pngs[int(self.rng.integers(len(pngs)))], "rb") as f:
                data = base64.b64encode(f.read()).decode("ascii")
            return '<img src="data:image/png;base64,%s" style="width:%dpx;height:%dpx;flex:none;margin-right:%dpx">' % (
                data, px, px, gap)
        return '<span style="color:%s;font-size:%dpx;margin-right:%dpx;flex:none">%s</span>' % (
            self.rng.choice([t[2], t[3], t[4]]), int(self.base * self.rng.uniform(0.8, 1.3)),
            int(self.rng.integers(4, 12)), MARKERS[int(self.rng.integers(len(MARKERS)))])

    def row(self, content, gap=8, align="center"):
        return '<div style="display:flex;align-items:%s;gap:%dpx;margin:3px 0">%s</div>' % (align, gap, content)

    def block_heading(self, width):
        size = int(self.rng.choice([18, 20, 22, 24, 28, 32, 40])) if self.w >= 700 else int(self.rng.choice([20, 24]))
        s = self.text(min(40, self.chars(width, size)), "label")
        head = self.line(s, size, self.theme[2], self.theme[0], weight=int(self.rng.choice([500, 600, 700])),
                         extra_style="margin:10px 0 6px")
        if self.item():   # a state or count beside the title
            return self.row(head + self.badge(self.text(10, "label"), self.base, self.theme[0]), gap=int(self.rng.integers(8, 40)))
        return head

    def block_paragraph(self, width, bg):
        t = self.theme
        size = self.base
        n = int(self.rng.integers(2, 7))
        out = []
        bullets = bool(self.markers) and self.rng.random() < self.markers   # drawn only then
        for _ in range(n):
            s = self.text(self.chars(width, size) * self.rng.uniform(0.6, 0.98) - (3 if bullets else 0), "screen")
            ln = self.line(s, size, t[2], bg, family=self.body, extra_style="line-height:%.2f" % self.rng.uniform(1.25, 1.7))
            out.append(self.row(self.marker() + ln, gap=0, align="baseline") if bullets else ln)
        return '<div style="margin:6px 0">%s</div>' % "".join(out)

    def block_form(self, width, bg):
        t = self.theme
        size = self.base
        out = []
        for _ in range(int(self.rng.integers(2, 7))):
            label = self.text(min(28, self.chars(width * 0.4, size)), "label")
            lab = self.widget(bg) + self.line(label, size, t[2], bg)
            k = self.rng.random()
            if k < 0.5:
                val = self.text(min(30, self.chars(width * 0.45, size)), self.rng.choice(["label", "run"]))
                field = ('<div style="border:1px solid %s;background:%s;border-radius:4px;padding:3px 8px;min-width:120px">%s</div>'
                         % (t[5], t[6], self.line(val, size, t[2], t[6])))
                out.append(self.row('<div style="display:flex;align-items:center;width:%dpx">%s</div>%s' % (int(width * 0.42), lab, field)))
            elif k < 0.7:
                fg = _mix(t[2], bg, self.rng.uniform(0.45, 0.7))  # disabled text
                out.append(self.row(self.widget(bg) + self.line(label, size, fg, bg)))
            else:
                out.append(self.row(lab))
        return '<div style="margin:8px 0">%s</div>' % "".join(out)

    def block_buttons(self, width, bg):
        t = self.theme
        size = self.base
        out = []
        for j in range(int(self.rng.integers(1, 4))):
            s = self.rng.choice(["OK", "Cancel", "Apply", "Close", "Save", "Next", "Back", "Help"]) if self.rng.random() < 0.5 \
                else self.text(14, "label")
            primary = j == 0 and self.rng.random() < 0.6
            bbg, fg = (t[4], "#ffffff") if primary else (t[1], t[2])
            out.append('<div style="background:%s;border:1px solid %s;border-radius:%dpx;padding:4px 14px">%s</div>'
                       % (bbg, t[5], int(self.rng.choice([2, 4, 6, 12])), self.line(s, size, fg, bbg, weight=500)))
        return self.row("".join(out), gap=10)

    def block_table(self, width, bg):
        t = self.theme
        size = max(10, self.base - int(self.rng.integers(0, 2)))
        cols = int(self.rng.integers(2, 5))
        cw = width / cols
        rows = []
        icon_col, num_col, badge_col = self.item(), self.item(), (int(self.rng.integers(cols)) if self.item() else -1)
        for r in range(int(self.rng.integers(3, 9))):
            cells = []
            for c in range(cols):
                kind = "label" if r == 0 else self.rng.choice(["label", "run"])
                s = self.text(min(24, self.chars(cw - 16, size) * 0.9), kind)
                cbg = t[1] if r == 0 else bg
                cell = self.line(s, size, t[2] if r else t[3], cbg, weight=600 if r == 0 else 400)
                align = "left"
                if r and c == cols - 1 and num_col:   # counts and sizes, right-aligned
                    n = int(self.rng.integers(0, 10 ** int(self.rng.integers(1, 5))))
                    cell, align = self.line(str(n), size, t[2], cbg), "right"
                elif r and c == badge_col:
                    cell = self.badge(self.text(12, "label"), max(10, size - 1), cbg)
                elif r and c == 0 and icon_col:
                    cell = '<div style="display:flex;align-items:center">%s%s</div>' % (self.marker(), cell)
                cells.append('<td style="border-bottom:1px solid %s;padding:4px 8px;background:%s;width:%dpx;max-width:%dpx;overflow:hidden;text-align:%s">%s</td>'
                             % (t[5], cbg, int(cw), int(cw), align, cell))
            rows.append("<tr>%s</tr>" % "".join(cells))
        return '<table style="border-collapse:collapse;margin:8px 0;table-layout:fixed">%s</table>' % "".join(rows)

    def block_code(self, width):
        t = self.theme
        bg = t[1]
        size = max(10, self.base - int(self.rng.integers(0, 3)))
        out = []
        numbers = self.rng.random() < 0.5
        n0 = int(self.rng.integers(1, 400))
        for j in range(int(self.rng.integers(3, 10))):
            s = self.text(self.chars(width - 60, size, mono=True) * self.rng.uniform(0.4, 0.95), "screen")
            if self.items and self.rng.random() < 0.3 * self.items:   # a docstring's quotes, a closing brace
                s = LONE_MARKS[int(self.rng.integers(len(LONE_MARKS)))]
            elif self.rng.random() < 0.1:
                s = self.rng.choice(["$ ", "> ", "# ", "% "]) + s
            spans = None
            words = s.split(" ")
            if self.coded():   # an editor's line: a code line, indented, keywords and comments styled
                if self.rng.random() < 0.7:
                    s = " ".join(screen_text.code(self.py).split())[:int(self.chars(width - 60, size, mono=True))].strip() or s
                spans = [(" " * int(self.rng.choice([0, 0, 2, 4, 4, 8])), t[2])] + self.code_spans(s)
            elif self.rng.random() < 0.6 and len(words) > 1:
                spans = []
                for k, wd in enumerate(words):
                    c = SYNTAX[int(self.rng.integers(len(SYNTAX)))] if self.rng.random() < 0.4 else t[2]
                    spans.append((wd + (" " if k < len(words) - 1 else ""), c))
            num = ""
            if numbers:
                num = '<div style="width:40px;text-align:right;margin-right:14px;flex:none">%s</div>' % self.line(
                    str(n0 + j), size, t[3], bg, family=self.mono)
            out.append('<div style="display:flex">%s%s</div>' % (num, self.line(s, size, t[2], bg, family=self.mono, spans=spans,
                                                                          extra_style="line-height:1.45")))
        return '<div style="background:%s;padding:8px 10px;border-radius:4px;margin:8px 0;overflow:hidden">%s</div>' % (bg, "".join(out))

    def block_list(self, width, bg):
        t = self.theme
        size = self.base
        out = []
        for _ in range(int(self.rng.integers(2, 7))):
            title = self.text(min(60, self.chars(width - 30, size)), self.rng.choice(["label", "run", "screen"]))
            tag = self.badge(self.text(10, "label"), max(10, size - 2), bg) if self.item() else ""
            item = self.row(self.widget(bg) + self.line(title, size, t[2], bg, weight=int(self.rng.choice([400, 600]))) + tag)
            if self.rng.random() < 0.5:
                meta = self.text(min(50, self.chars(width - 30, size - 2)), "run")
                item += self.line(meta, max(10, size - 2), t[3], bg, extra_style="margin:0 0 4px 0")
            out.append('<div style="padding:4px 0;border-bottom:1px solid %s">%s</div>' % (t[5], item))
        return "".join(out)

    def block_bullets(self, width, bg):
        """A list with the browser's own markers (disc, circle, square), drawn beside each item
        and not part of its text."""
        t = self.theme
        size = self.base
        style = self.rng.choice(["disc", "disc", "circle", "square"])
        out = []
        for _ in range(int(self.rng.integers(2, 7))):
            s = self.text(self.chars(width - 40, size) * self.rng.uniform(0.3, 0.95), self.rng.choice(["label", "run", "screen"]))
            out.append('<li style="margin:2px 0;color:%s">%s</li>' % (
                self.rng.choice([t[2], t[3]]), self.line(s, size, t[2], bg, family=self.body)))
        return '<ul style="list-style:%s;padding-left:%dpx;margin:6px 0">%s</ul>' % (style, int(self.rng.integers(16, 34)), "".join(out))

    def block_terms(self, width, bg):
        """Terms and their descriptions in two columns, as manuals and option lists set them: a
        term may be a single letter, an option or a short word."""
        t = self.theme
        size = self.base
        mono = self.rng.random() < 0.6
        tw = int(self.rng.integers(3, 9)) * size
        out = []
        if self.coded():   # an option list: each option and its description one line, as help texts print them
            for _ in range(int(self.rng.integers(2, 8))):
                s = "%s %s" % (screen_text.option_head(self.py), self.text(self.chars(width - 20, size, mono) * 0.5, "screen"))
                s = s[:int(self.chars(width - 20, size, mono))].strip()
                out.append(self.line(s, size, t[2], bg, family=self.mono if mono else self.body, extra_style="margin:2px 0"))
            return '<div style="margin:6px 0">%s</div>' % "".join(out)
        for _ in range(int(self.rng.integers(2, 8))):
            k = self.rng.random()
            term = (TERM_CHARS[int(self.rng.integers(len(TERM_CHARS)))] if k < 0.4
                    else "-" + TERM_CHARS[int(self.rng.integers(26))] if k < 0.6 else self.text(min(10, tw // size), "label"))
            desc = self.text(self.chars(width - tw - 20, size, mono) * self.rng.uniform(0.4, 0.95), "screen")
            out.append('<div style="display:flex;margin:2px 0"><div style="width:%dpx;flex:none;text-align:%s">%s</div>%s</div>' % (
                tw, self.rng.choice(["left", "right", "center"]), self.line(term, size, t[2], bg, family=self.mono if mono else None),
                self.line(desc, size, t[2], bg, family=self.mono if mono else self.body)))
        return '<div style="margin:6px 0">%s</div>' % "".join(out)

    def column(self, width, bg, n_blocks):
        kinds = [self.block_paragraph, self.block_form, self.block_table, self.block_code, self.block_list, self.block_buttons]
        shares = [0.22, 0.2, 0.14, 0.16, 0.18, 0.1]
        if self.items:
            kinds, shares = kinds + [self.block_bullets, self.block_terms], [0.18, 0.16, 0.14, 0.14, 0.14, 0.08, 0.08, 0.08]
        out = []
        if self.rng.random() < 0.7:
            out.append(self.block_heading(width))
        for _ in range(n_blocks):
            f = kinds[int(self.rng.choice(len(kinds), p=shares))]
            out.append(f(width) if f == self.block_code else f(width, bg))
        return "".join(out)

    def terminal(self):
        t = ("#000000", "#1a1a1a", "#e0e0e0") if self.rng.random() < 0.5 else ("#300a24", "#300a24", "#ffffff")
        size = int(self.rng.choice([11, 12, 13, 14, 15]))
        out = []
        for _ in range(int(self.h / (size * 1.4)) - 2):
            s = self.text(self.chars(self.w - 30, size, mono=True) * self.rng.uniform(0.2, 0.95), self.rng.choice(["screen", "run"]))
            if self.rng.random() < 0.25:
                s = self.rng.choice(["$ ", "user@host:~$ ", "# ", "> "]) + s
            fg = t[2] if self.rng.random() < 0.8 else self.rng.choice(["#8ae234", "#729fcf", "#fce94f", "#ef2929"])
            out.append(self.line(s, size, fg, t[0], family=self.mono, extra_style="line-height:1.35"))
        return '<div style="background:%s;width:100%%;height:100%%;padding:10px 14px">%s</div>' % (t[0], "".join(out))

    def window(self):
        t = self.theme
        rng = self.rng
        w = self.w
        bar = ""
        if self.item():   # a menu bar: short items a small gap apart
            menu = "".join(self.line(self.text(12, "label") if rng.random() < 0.5 else MENU_WORDS[int(rng.integers(len(MENU_WORDS)))],
                                     self.base, t[2], t[1]) for _ in range(int(rng.integers(3, 9 if w >= 700 else 5))))
            bar = '<div style="display:flex;align-items:center;gap:%dpx;background:%s;padding:6px 14px">%s</div>' % (
                int(rng.integers(10, 26)), t[1], menu)
        if rng.random() < 0.8:
            tabs = "".join('<div style="padding:6px 12px;%s">%s</div>' % (
                "border-bottom:2px solid %s" % t[4] if k == 0 else "",
                self.line(self.text(16, "label"), self.base, t[2] if k == 0 else t[3], t[1]))
                for k in range(int(rng.integers(1, 6 if w >= 700 else 3))))
            bar += '<div style="display:flex;align-items:center;gap:4px;background:%s;border-bottom:1px solid %s;padding:0 10px">%s</div>' % (
                t[1], t[5], tabs)
        side = ""
        main_w = w - 40
        if w >= 900 and rng.random() < 0.6:
            sw = int(rng.integers(160, 280))
            items = "".join('<div style="padding:5px 12px;display:flex;align-items:center">%s%s</div>' % (
                self.widget(t[1]), self.line(self.text(min(22, self.chars(sw - 40, self.base)), "label"), self.base, t[2], t[1]))
                for _ in range(int(rng.integers(4, 16))))
            side = '<div style="width:%dpx;flex:none;background:%s;border-right:1px solid %s;overflow:hidden">%s</div>' % (sw, t[1], t[5], items)
            main_w -= sw
        ncol = 2 if main_w > 1100 and rng.random() < 0.5 else 1
        cw = (main_w - 30 * (ncol - 1)) / ncol
        cols = "".join('<div class="col" style="width:%dpx;flex:none;overflow:hidden">%s</div>' % (
            int(cw), self.column(cw, t[0], int(rng.integers(3, 9)))) for _ in range(ncol))
        main = '<div style="display:flex;gap:30px;padding:10px 20px">%s</div>' % cols
        return '%s<div style="display:flex;height:100%%">%s%s</div>' % (bar, side, main)

    def html(self):
        content = self.terminal() if self.rng.random() < 0.1 else self.window()
        t = self.theme
        page = '<div class="page" style="position:absolute;left:0;top:%dpx;width:%dpx;height:%dpx;overflow:hidden;background:%s">%s</div>'
        return ("<!doctype html><html><head><meta charset='utf-8'><style>"
                "*{box-sizing:border-box} body{margin:0;overflow:hidden;background:%s}"
                ".l{white-space:pre;flex:none} .ghost .l,.ghost .l *{color:transparent!important}"
                "</style></head><body>%s%s<div id='out' style='display:none'></div><script>%s</script></body></html>"
                % (t[0], page % (0, self.w, self.h, t[0], content),
                   page.replace('class="page"', 'class="page ghost"') % (self.h, self.w, self.h, t[0], content), _SCRIPT))


# Each line's layout box (the range of its text) in the first copy, and whether it lies whole
# inside the window and inside every box that clips it.
_SCRIPT = """
var out=[];var page=document.querySelector('.page');var pr=page.getBoundingClientRect();
document.querySelectorAll('.page:not(.ghost) .l').forEach(function(e){
 var g=document.createRange();g.selectNodeContents(e);var b=g.getBoundingClientRect();
 var ok=b.width>0&&b.left>=pr.left&&b.top>=pr.top&&b.right<=pr.right&&b.bottom<=pr.bottom;
 for(var p=e.parentElement;p&&p!==page;p=p.parentElement){var s=getComputedStyle(p);
  if(s.overflow!=='visible'){var q=p.getBoundingClientRect();
   if(b.left<q.left||b.right>q.right+0.5||b.top<q.top||b.bottom>q.bottom+0.5)ok=false;}}
 out.push([+e.dataset.i,b.left,b.top,b.right,b.bottom,ok?1:0,e.textContent]);});
document.getElementById('out').textContent=JSON.stringify(out);
"""


def _chromium(args, html_path, w, h):
    cmd = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--mute-audio",
           "--force-device-scale-factor=1", "--font-render-hinting=" + args.pop("hinting"),
           "--window-size=%d,%d" % (w, 2 * h)] + [k if v is None else "%s=%s" % (k, v) for k, v in args.items()]
    return subprocess.run(cmd + ["file://" + html_path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=TIMEOUT, check=False)


def render(rng, w, h, cjk=False, lead_tokens=0.0, markers=0.0, items=0.0, code=0.0, tinted=0.0):
    """(RGB image h x w, [(quad, text, size, contrast, ok)], builder) of one drawn page, or None.
    lead_tokens: share of the Latin lines opened by a short token (common.screen_text.lead_token);
    markers: share of the places before a label (check box, icon or nothing) given a marker glyph
    instead ("\u2022", "\u2192", "\u2713"), which is not text; items: share of the places given one
    of the further screen items (_Builder.item: badges, the browser's list bullets, menu bars,
    icons in table cells, numeric columns, terms, lone code marks); code: share of the code lines
    and term lists drawn as editors and help texts style them (_Builder.coded); tinted: share of the
    badges drawn as tinted tags, the label in the accent on a wash of it (_Builder.badge)."""
    b = _Builder(rng, w, h, cjk, lead_tokens, markers, items, code, tinted)
    doc = b.html()
    hinting = str(rng.choice(["none", "slight", "medium", "full"]))
    with tempfile.TemporaryDirectory(prefix="ketrun-web-") as tmp:
        path = os.path.join(tmp, "page.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(doc)
        try:
            dom = _chromium({"hinting": hinting, "--dump-dom": None}, path, w, h).stdout.decode("utf-8", "replace")
            shot = os.path.join(tmp, "shot.png")
            _chromium({"hinting": hinting, "--screenshot": shot}, path, w, h)
        except (OSError, subprocess.TimeoutExpired):
            return None
        img = cv2.imread(shot, cv2.IMREAD_COLOR) if os.path.exists(shot) else None
    start = dom.find('<div id="out" style="display:none">')
    if img is None or img.shape[0] < 2 * h or start < 0:
        return None
    start = dom.index(">", start) + 1
    rects = json.loads(html.unescape(dom[start:dom.index("</div>", start)]))
    shown, ghost = img[:h, :w].astype(np.int16), img[h:2 * h, :w].astype(np.int16)
    ink = (np.abs(shown - ghost).max(axis=2) >= INK_DIFF)
    lines = []
    for i, x0, y0, x1, y1, ok, text in rects:
        size, fg, bg = b.lines[i]
        xa, ya = max(0, int(np.floor(x0)) - INK_PAD_X), max(0, int(np.floor(y0)) - INK_PAD_Y)
        xb, yb = min(w, int(np.ceil(x1)) + INK_PAD_X), min(h, int(np.ceil(y1)) + INK_PAD_Y)
        if xb <= xa or yb <= ya:
            continue
        ys, xs = np.nonzero(ink[ya:yb, xa:xb])
        if len(xs) == 0 or not text.strip():
            continue
        qx0, qy0, qx1, qy1 = xa + xs.min(), ya + ys.min(), xa + xs.max() + 1, ya + ys.max() + 1
        quad = np.array([[qx0, qy0], [qx1, qy0], [qx1, qy1], [qx0, qy1]], np.float32)
        lines.append((quad, " ".join(text.split()), size, contrast(fg, bg), bool(ok)))
    return img[:h, :w, ::-1].copy(), lines, b


def page(rng, w, h, cjk=False, lead_tokens=0.0, markers=0.0, items=0.0, code=0.0, tinted=0.0):
    """det.valpages.page's form: (RGB image, quads, tiny, info) with info.texts, .sizes,
    .contrasts, .cjk (and .kana on a CJK page); lines that leave their column or the window come
    back as tiny (ignored). cjk: a Chinese or Japanese page (rec_cjk.valpages's kind)."""
    got = render(rng, w, h, cjk, lead_tokens, markers, items, code, tinted)
    if got is None:
        return None
    img, lines, b = got
    quads = np.array([q for q, *_ in lines], np.float32).reshape(-1, 4, 2)
    tiny = [not ok or size < 8 for _, _, size, _, ok in lines]
    info = types.SimpleNamespace(texts=[t for _, t, *_ in lines], sizes=[s for _, _, s, _, _ in lines],
                                 contrasts=[c for *_, c, _ in lines], cjk=cjk, kana=cjk and b.kana)
    return img, quads, tiny, info


def main():
    """Writes clean browser pages for the detector's training (det.train --browser-pages DIR):
    DIR/images/<k>.png and DIR/gt/<k>.json (lines: box, text, ignore)."""
    from det.valpages import SIZES, VALIDATION_SEEDS, draw_pages  # det.valpages imports this module
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--pages", type=int, default=1200)
    ap.add_argument("--seed", type=int, default=7676)
    ap.add_argument("--cjk", action="store_true")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--lead-tokens", type=float, default=0.0,
                    help="share of the Latin lines opened by a short token and a space (\"- \", \"# \", \"$ \", \"-d, \")")
    ap.add_argument("--markers", type=float, default=0.0,
                    help="share of the places before a label given a list marker glyph (not text)")
    ap.add_argument("--items", type=float, default=0.0,
                    help="share of the places given a further screen item: badges, list bullets, menu bars, "
                         "icons in table cells, numeric columns, terms, lone code marks")
    ap.add_argument("--code", type=float, default=0.0,
                    help="share of the code lines and term lists drawn as editors and help texts style them: "
                         "keywords in bold, comments in italics, options with their descriptions on one line")
    ap.add_argument("--tinted", type=float, default=0.0,
                    help="share of the badges drawn as tinted tags: the label in the accent on a light wash of it")
    a = ap.parse_args()
    if a.seed in VALIDATION_SEEDS:
        raise SystemExit("seed %d draws validation pages" % a.seed)
    for d in ("images", "gt"):
        os.makedirs(os.path.join(a.out, d), exist_ok=True)
    n = 0
    draw = lambda r, w, h: page(r, w, h, a.cjk, a.lead_tokens, a.markers, a.items, a.code, a.tinted)  # noqa: E731
    for k, _, img, quads, tiny, info in draw_pages(a.pages, a.seed, SIZES, draw, a.jobs):
        cv2.imwrite(os.path.join(a.out, "images", "%05d.png" % k), img[:, :, ::-1])
        lines = [{"box": q.tolist(), "text": t, "ignore": bool(s)} for q, t, s in zip(quads, info.texts, tiny)]
        with open(os.path.join(a.out, "gt", "%05d.json" % k), "w", encoding="utf-8") as f:
            json.dump({"lines": lines}, f, ensure_ascii=False)
        n += 1
    print("%d pages -> %s" % (n, a.out))


if __name__ == "__main__":
    main()

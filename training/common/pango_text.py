"""Text lines drawn by the desktop's own text stack (Pango over Cairo and FreeType), the way
applications draw them on screen: grayscale or sub-pixel (RGB/BGR) anti-aliasing, hinting
none / slight / full, hinted or fractional metrics.

render_mask(path, size, text, pad, rng) -> float32 HxWx3 coverage in B, G, R order (equal planes
for grayscale anti-aliasing), text drawn at `pad` px from the top-left of its logical box, or
None when Pango is not available. The font is asked for by the family and style of the file at
`path`; fontconfig picks the installed face (and falls back per glyph as applications do).
"""
import numpy as np

from . import fonts as fontlib

try:
    import gi
    gi.require_version("Pango", "1.0")
    gi.require_version("PangoCairo", "1.0")
    import cairo
    from gi.repository import Pango, PangoCairo
    AVAILABLE = True
except (ImportError, ValueError):
    AVAILABLE = False

_desc_cache = {}


def _description(path, size):
    base = _desc_cache.get(path)
    if base is None:
        base = Pango.FontDescription.from_string("%s, %s" % (fontlib.family(path), fontlib.style(path)))
        _desc_cache[path] = base
    d = base.copy()
    d.set_absolute_size(size * Pango.SCALE)
    return d


def _options(rng):
    fo = cairo.FontOptions()
    subpixel = rng.random() < 0.5
    fo.set_antialias(cairo.ANTIALIAS_SUBPIXEL if subpixel else cairo.ANTIALIAS_GRAY)
    if subpixel:
        fo.set_subpixel_order(cairo.SUBPIXEL_ORDER_RGB if rng.random() < 0.85 else cairo.SUBPIXEL_ORDER_BGR)
    hint = rng.choice((cairo.HINT_STYLE_NONE, cairo.HINT_STYLE_SLIGHT, cairo.HINT_STYLE_SLIGHT,
                       cairo.HINT_STYLE_FULL))
    fo.set_hint_style(hint)
    fo.set_hint_metrics(cairo.HINT_METRICS_ON if rng.random() < 0.5 else cairo.HINT_METRICS_OFF)
    return fo


def _layout(ctx, fo, desc, text):
    layout = PangoCairo.create_layout(ctx)
    PangoCairo.context_set_font_options(layout.get_context(), fo)
    layout.set_font_description(desc)
    layout.set_text(text, -1)
    return layout


def render_mask(path, size, text, pad, rng):
    if not AVAILABLE:
        return None
    fo = _options(rng)
    desc = _description(path, size)
    probe = cairo.Context(cairo.ImageSurface(cairo.FORMAT_RGB24, 1, 1))
    _, logical = _layout(probe, fo, desc, text).get_pixel_extents()
    w, h = logical.width + 2 * pad, logical.height + 2 * pad
    if w <= 0 or h <= 0 or w * h > 4_000_000:
        return None
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(0, 0, 0)
    ctx.paint()
    ctx.set_source_rgb(1, 1, 1)
    ctx.move_to(pad - logical.x, pad - logical.y)
    PangoCairo.show_layout(ctx, _layout(ctx, fo, desc, text))
    surf.flush()
    data = np.ndarray((h, surf.get_stride() // 4, 4), np.uint8, surf.get_data())
    # Cairo's RGB24 pixels are B, G, R, unused in memory on little-endian machines.
    return data[:, :w, :3].astype(np.float32) / 255.0

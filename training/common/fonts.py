"""Font discovery for synthetic text: the installed outline fonts usable for Latin text, and the
detector's page inventory.

A font is usable when its character map covers all of printable ASCII and it is not a CJK font. Coverage is read
with fontTools and cached (training/cache/fonts.json, keyed by path, size and mtime). page_fonts() is the
inventory the detector's pages draw from, read from the same scan.
"""
import json
import os

FONT_DIRS = ("/usr/share/fonts",)
_EXT = (".ttf", ".otf", ".ttc")
_CACHE = os.path.join(os.path.dirname(__file__), "..", "cache", "fonts.json")
_ASCII = frozenset(range(0x21, 0x7F))
# Fonts whose glyphs are not letters although they map ASCII code points.
_SKIP_WORDS = ("symbol", "dingbat", "emoji", "awesome", "icons", "math", "music", "braille",
               "ancient", "cursor", "keyboard", "smallcaps", "small caps", "d050000l", "standard symbols", "z003", "musica", "kacst",
               "linbiolinum_k")  # key caps drawn around the letters

# A font that maps this many CJK ideographs (U+4E00..U+9FFF) is a CJK font.
_CJK_BLOCK = (0x4E00, 0x9FFF)
_CJK_MIN = 1000

_info = None


def _scan_font(path):
    from fontTools.ttLib import TTFont
    try:
        f = TTFont(path, fontNumber=0, lazy=True)
        cmap = f.getBestCmap() or {}
        name = f["name"]
        family = name.getDebugName(16) or name.getDebugName(1) or os.path.basename(path)
        style = name.getDebugName(17) or name.getDebugName(2) or ""
        mono = bool(f["post"].isFixedPitch) if "post" in f else False
        has_outlines = any(t in f for t in ("glyf", "CFF ", "CFF2"))
        f.close()
    except Exception:
        return None
    return {"family": family, "style": style, "mono": mono, "outlines": has_outlines,
            "cmap": sorted(cmap)}


def _load():
    global _info
    if _info is not None:
        return _info
    cache = {}
    if os.path.exists(_CACHE):
        try:
            with open(_CACHE) as f:
                cache = json.load(f)
        except Exception:
            cache = {}
    info, dirty = {}, False
    for d in FONT_DIRS:
        for root, _, files in os.walk(d):
            for fn in sorted(files):
                if not fn.lower().endswith(_EXT):
                    continue
                p = os.path.join(root, fn)
                st = os.stat(p)
                key = "%s|%d|%d" % (p, st.st_size, int(st.st_mtime))
                if key not in cache:
                    cache[key] = _scan_font(p)
                    dirty = True
                if cache[key] is not None:
                    info[p] = cache[key]
    if dirty:
        os.makedirs(os.path.dirname(_CACHE), exist_ok=True)
        with open(_CACHE, "w") as f:
            json.dump(cache, f)
    _info = info
    return info


def _is_cjk(meta):
    lo, hi = _CJK_BLOCK
    return sum(1 for c in meta["cmap"] if lo <= c <= hi) >= _CJK_MIN


def _usable(path, meta):
    if not meta["outlines"]:
        return False
    low = (path + " " + meta["family"]).lower()
    if any(w in low for w in _SKIP_WORDS):
        return False
    # CJK fonts map ASCII too, but they are the CJK recogniser's (common.fonts_cjk): the Latin
    # models' inventory stays the Latin fonts, whatever else is installed.
    return _ASCII.issubset(meta["cmap"]) and not _is_cjk(meta)


def list_fonts():
    """Paths (sorted) of the installed fonts usable for Latin text."""
    return sorted(p for p, m in _load().items() if _usable(p, m))


def coverage(path):
    """Set of the code points that the font at path maps to a glyph."""
    return frozenset(_load()[path]["cmap"])


def covers(path, text):
    cov = coverage(path)
    return all(ord(c) in cov for c in text if c != " ")


def family(path):
    return _load()[path]["family"]


def style(path):
    return _load()[path]["style"]


def is_mono(path):
    return _load()[path]["mono"]


def by_family():
    """{family name: [paths]} for the usable fonts, so that samplers can weight families equally."""
    out = {}
    for p in list_fonts():
        out.setdefault(family(p), []).append(p)
    return out


# The page inventory's own selection, which the detector's training pages depend on: path words
# that leave a font out, and the characters whose coverage each entry records.
_PAGE_SKIP = ("emoji", "symbol", "music", "ancient", "dingbat", "math", "braille", "stix", "d050000l",
              "wingding", "notosanssymbols", "color", "noto/NotoSansS", "noto/NotoSerifS", "mathjax",
              # lower case drawn as small capitals, and key caps drawn around the letters: their text
              # would carry labels that the glyphs contradict
              "smallcaps", "linbiolinum_k")
_PAGE_LATIN = [chr(c) for c in range(0x20, 0x7F)] + list("äöüßéèàçñ€£©°±×–—‘’“”•…")
_PAGE_EXT = (".ttf", ".otf", ".ttc")  # as named, lower case only
_PAGE_MIN_ASCII = 90       # of the 95 printable ASCII characters, for a Latin text font
_PAGE_CJK = (0x4E00, 0x9FA5)
_PAGE_MIN_CJK = 3000       # ideographs for a CJK font
_PAGE_KANA = (0x3041, 0x30FE)
_PAGE_MIN_KANA = 150

_page = None


def _renders(path):
    """Whether FreeType draws the font at small sizes: a few faces carry hinting programs that
    fail there ("invalid opcode") and would stop page synthesis mid-run."""
    from PIL import ImageFont
    try:
        for size in (9, 13, 20):
            ImageFont.truetype(path, size).getbbox("Hello 123")
    except OSError:
        return False
    return True


def _count(cmap, lo, hi):
    return sum(1 for c in cmap if lo <= c <= hi)


def page_fonts():
    """The detector's page fonts, sorted by path: dicts with "path", "latin" (the characters of
    _PAGE_LATIN it maps, as a string), "cjk" and "kana" (a CJK face with kana) and "mono". Latin
    text fonts and CJK fonts both; faces FreeType cannot draw are left out."""
    global _page
    if _page is not None:
        return _page
    out = []
    for path, meta in sorted(_load().items()):
        if not path.endswith(_PAGE_EXT) or any(s.lower() in path.lower() for s in _PAGE_SKIP):
            continue
        cmap = set(meta["cmap"])
        cjk = _count(cmap, *_PAGE_CJK)
        if sum(1 for c in _PAGE_LATIN[:95] if ord(c) in cmap) < _PAGE_MIN_ASCII and cjk < _PAGE_MIN_CJK:
            continue
        if not _renders(path):
            continue
        out.append({"path": path, "latin": "".join(c for c in _PAGE_LATIN if ord(c) in cmap),
                    "cjk": cjk >= _PAGE_MIN_CJK, "kana": _count(cmap, *_PAGE_KANA) >= _PAGE_MIN_KANA,
                    "mono": meta["mono"]})
    _page = out
    return out


def family_weights(path, cap=3.0):
    """{family: draw weight} from a report that rec.fontcheck --out wrote: a family's share of
    lines misread over the mean share, kept within [1 / cap, cap], so that a family misread twice
    as often as the mean is drawn twice as often."""
    with open(path) as f:
        fams = json.load(f)["families"]
    miss = {n: 1.0 - v["exact"] for n, v in fams.items()}
    mean = sum(miss.values()) / max(1, len(miss))
    if mean <= 0:
        return {n: 1.0 for n in miss}
    return {n: min(cap, max(1.0 / cap, m / mean)) for n, m in miss.items()}


if __name__ == "__main__":
    fams = by_family()
    print(len(list_fonts()), "fonts in", len(fams), "families")
    for k in sorted(fams):
        print("  %-40s %d" % (k, len(fams[k])))

"""Font inventory for page synthesis: every installed TrueType/OpenType font with its glyph coverage."""
import glob
import json
import os

from fontTools.ttLib import TTFont, TTCollection

CACHE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cache", "fonts.json")
SKIP = ("emoji", "symbol", "music", "ancient", "dingbat", "math", "braille", "stix", "d050000l",
        "wingding", "notosanssymbols", "color", "noto/NotoSansS", "noto/NotoSerifS", "mathjax",
        # lower case drawn as small capitals, and key caps drawn around the letters: their text
        # would carry labels that the glyphs contradict
        "smallcaps", "linbiolinum_k")
LATIN = [chr(c) for c in range(0x20, 0x7F)] + list("äöüßéèàçñ€£©°±×–—‘’“”•…")


def _faces(path):
    if path.lower().endswith(".ttc"):
        try:
            return list(TTCollection(path, lazy=True).fonts)
        except Exception:
            return []
    try:
        return [TTFont(path, lazy=True, fontNumber=0)]
    except Exception:
        return []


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


def scan():
    paths = []
    for ext in ("ttf", "otf", "ttc"):
        paths += glob.glob(f"/usr/share/fonts/**/*.{ext}", recursive=True)
    out = []
    for p in sorted(paths):
        low = p.lower()
        if any(s.lower() in low for s in SKIP):
            continue
        faces = _faces(p)
        if not faces:
            continue
        f = faces[0]
        try:
            cmap = f.getBestCmap() or {}
        except Exception:
            continue
        latin = "".join(c for c in LATIN if ord(c) in cmap)
        if sum(1 for c in LATIN[:95] if ord(c) in cmap) < 90:
            # not a Latin text font; keep it only if it is a CJK font
            cjk = sum(1 for c in range(0x4E00, 0x9FA6) if c in cmap)
            if cjk < 3000:
                continue
        cjk = [c for c in range(0x4E00, 0x9FA6) if c in cmap]
        kana = [c for c in range(0x3041, 0x30FF) if c in cmap]
        mono = False
        try:
            mono = bool(f["post"].isFixedPitch)
        except Exception:
            pass
        if not _renders(p):
            continue
        out.append({"path": p, "latin": latin, "cjk": len(cjk) >= 3000, "kana": len(kana) >= 150,
                    "mono": mono})
    return out


def _kept(fonts):
    return [f for f in fonts if not any(s.lower() in f["path"].lower() for s in SKIP)]


def list_fonts():
    if os.path.exists(CACHE):
        with open(CACHE) as fh:
            return _kept(json.load(fh))
    fonts = scan()
    os.makedirs(os.path.dirname(CACHE), exist_ok=True)
    with open(CACHE, "w") as fh:
        json.dump(fonts, fh)
    return fonts


if __name__ == "__main__":
    fs = list_fonts()
    print(len(fs), "fonts;", sum(f["mono"] for f in fs), "mono;", sum(f["cjk"] for f in fs), "cjk")

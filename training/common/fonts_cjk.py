"""Fonts for Chinese and Japanese lines: every installed face (collections face by face) that
maps at least MIN_HAN of the dictionary's Han characters, with its glyph coverage.

Faces are listed by fontconfig (fc-list: file, face index, family, style), so that Pango can be
asked for exactly the face that was checked; coverage is read with fontTools per face and
cached in training/cache/fonts_cjk.json (keyed by path, index, size and mtime).
Each face gets a script tag from its family name: "ja" (Japanese glyph forms), "hant"
(Traditional), "hans" (Simplified) or "any"; Korean faces are left out (other glyph forms).
"""
import json
import os
import subprocess

MIN_HAN = 2000
_CACHE = os.path.join(os.path.dirname(__file__), "..", "cache", "fonts_cjk.json")
_SKIP = ("KR", "Sharp", "MBE")      # Korean forms; a bitmap-like face; a variant of UMing/UKai TW

_JA = ("JP", "IPA", "Takao", "VL ", "Ume", "Komatuna", "Konatu", "Sawarabi", "Motoya", "M+")
_HANT = ("TC", "HK", "TW", "Big5")
_HANS = ("SC", " CN", " GB", "WenQuanYi", "WenKai")

_faces = None


def _script(family):
    f = " " + family
    if any(k in f for k in _JA):
        return "ja"
    if any(k in f for k in _HANT):
        return "hant"
    if any(k in f for k in _HANS):
        return "hans"
    return "any"


def _fc_list():
    out = subprocess.run(["fc-list", "--format", "%{file}|%{index}|%{family[0]}|%{style[0]}|%{spacing}\n"],
                         capture_output=True, text=True, check=True).stdout
    rows = []
    for line in sorted(set(out.splitlines())):
        parts = line.split("|")
        if len(parts) != 5 or not parts[0].lower().endswith((".ttf", ".otf", ".ttc")):
            continue
        rows.append((parts[0], int(parts[1] or 0), parts[2], parts[3], parts[4] in ("90", "100")))
    return rows


def _cmap(path, index):
    from fontTools.ttLib import TTFont
    try:
        f = TTFont(path, fontNumber=index, lazy=True)
        cmap = sorted(f.getBestCmap() or {})
        f.close()
        return cmap
    except Exception:
        return None


def _load():
    global _faces
    if _faces is not None:
        return _faces
    from .charset_cjk import CHARS
    han = {ord(c) for c in CHARS if ord(c) >= 0x3400}
    cache = {}
    if os.path.exists(_CACHE):
        try:
            with open(_CACHE) as f:
                cache = json.load(f)
        except (OSError, ValueError):
            cache = {}
    faces, dirty = [], False
    for path, index, family, style, mono in _fc_list():
        if any(s in family for s in _SKIP):
            continue
        st = os.stat(path)
        key = "%s|%d|%d|%d" % (path, index, st.st_size, int(st.st_mtime))
        if key not in cache:
            cmap = _cmap(path, index)
            cache[key] = None if cmap is None or len(han.intersection(cmap)) < MIN_HAN else cmap
            dirty = True
        if cache[key] is not None:
            faces.append({"path": path, "index": index, "family": family, "style": style, "mono": mono,
                          "script": _script(family), "cmap": frozenset(cache[key])})
    if dirty:
        os.makedirs(os.path.dirname(_CACHE), exist_ok=True)
        with open(_CACHE, "w") as f:
            json.dump(cache, f)
    _faces = faces
    return faces


def list_faces():
    """The usable CJK faces: dicts with path, index, family, style, mono, script, cmap."""
    return _load()


def covers(face, text):
    cov = face["cmap"]
    return all(ord(c) in cov for c in text if c != " ")


def groups():
    """{group name: [faces]}: a group is a family without its script suffix (so that Noto Sans
    CJK SC/TC/HK/JP draw as one group and samplers can weight groups equally)."""
    out = {}
    for f in _load():
        name = f["family"]
        for suffix in (" JP", " SC", " TC", " HK", " CN", " TW", " GB", " Big5"):
            if name.endswith(suffix):
                name = name[:-len(suffix)]
        out.setdefault(name, []).append(f)
    return out


if __name__ == "__main__":
    from .charset_cjk import CHARS
    han = [c for c in CHARS if ord(c) >= 0x3400]
    g = groups()
    print(len(list_faces()), "faces in", len(g), "groups")
    for k in sorted(g):
        fs = g[k]
        print("  %-32s %2d faces  %-5s  Han %4d-%4d of %d" % (
            k, len(fs), ",".join(sorted({f["script"] for f in fs})),
            min(sum(ord(c) in f["cmap"] for c in han) for f in fs),
            max(sum(ord(c) in f["cmap"] for c in han) for f in fs), len(han)))

"""Our own CJK validation pages, in the evaluation set's layout, for the whole engine with the
CJK pair (ketrun-ocr --lang=cjk, bench/evaluate.py --data OUT --lang cjk).

  /usr/bin/python3 training/rec_cjk/valpages.py --out /tmp/ketrun-val-cjk [--pages 40] [--seed 6161]

Pages are drawn by the detector's page generator (windows, menus, lists, documents, terminals,
phone screens; every second page degraded) with a seed that training never uses, as Chinese or
Japanese pages: their text lines come from common.text_cjk (a quarter stay Latin, as on such
screens), each drawn in the page's CJK face and regenerated until that face maps every
character. Lines under 5 px or 8 px fonts, or with characters outside dictionary cjk_v1, are
marked ignore. Writes OUT/images/<id>.png, OUT/gt/<id>.json and OUT/manifest.json.
"""
import argparse
import json
import os
import random
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TRAINING = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TRAINING, "det"))
sys.path.insert(0, TRAINING)
import synth  # noqa: E402  (the detector's page generator)
from common import text_cjk  # noqa: E402
from common.charset_cjk import CHARSET  # noqa: E402

SIZES = ((1280, 800), (1024, 768), (800, 600), (1366, 768), (390, 844), (1440, 900), (600, 400), (1920, 1080))
_cmaps = {}


def _cmap(info):
    cm = _cmaps.get(info["path"])
    if cm is None:
        from fontTools.ttLib import TTFont
        f = TTFont(info["path"], fontNumber=0, lazy=True)
        cm = frozenset(f.getBestCmap() or {})
        f.close()
        _cmaps[info["path"]] = cm
    return cm


def _line_text(self, nmin=1, nmax=6, cjk=None):
    """Page.line_text for CJK pages: text_cjk lines that the page's CJK face maps entirely."""
    cjk = self.cjk if cjk is None else cjk
    if not cjk or self.cjkfont is None or self.rng.random() < 0.25:
        return _orig_line_text(self, nmin, nmax, cjk=False)
    cov = _cmap(self.cjkfont)
    r = random.Random(int(self.rng.integers(1 << 62)))
    script = "ja" if self.kana else ("hans" if r.random() < 0.75 else "hant")
    for _ in range(30):
        t = text_cjk.random_line(r, max_len=r.choice((8, 16, 30)), script=script)[0]
        if all(c == " " or ord(c) in cov for c in t):
            return t
    return _orig_line_text(self, nmin, nmax, cjk=False)


_orig_line_text = synth.Page.line_text
synth.Page.line_text = _line_text


def page(rng, w, h):
    while True:
        out = []
        img, quads, tiny = synth.render_page(rng, w, h, page_out=out)
        p = out[0]
        if p.cjk and p.cjkfont is not None and len(quads) and any(ord(c) >= 0x3000 for t in p.texts for c in t):
            return img, quads, tiny, p


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--pages", type=int, default=40)
    ap.add_argument("--seed", type=int, default=6161)
    a = ap.parse_args()
    os.makedirs(os.path.join(a.out, "images"), exist_ok=True)
    os.makedirs(os.path.join(a.out, "gt"), exist_ok=True)
    images, n_lines = [], 0
    for k in range(a.pages):
        rng = np.random.default_rng([a.seed, k])
        w, h = SIZES[k % len(SIZES)]
        img, quads, tiny, p = page(rng, w, h)
        degraded = k % 2 == 1
        if degraded:
            img, quads = synth.degrade(rng, img, quads)
        pid = "cjkval%03d" % k
        cv2.imwrite(os.path.join(a.out, "images", pid + ".png"), img[:, :, ::-1])
        lines = []
        for q, t, small, c, size in zip(quads, p.texts, tiny, p.contrasts, p.sizes):
            ignore = bool(small) or any(ch not in CHARSET for ch in t)
            lines.append({"text": t, "box": [[float(x), float(y)] for x, y in q], "size_px": int(size),
                          "contrast": round(c, 2), "role": "text", "ignore": ignore})
            n_lines += not ignore
        with open(os.path.join(a.out, "gt", pid + ".json"), "w", encoding="utf-8") as f:
            json.dump({"id": pid, "lines": lines}, f, ensure_ascii=False)
        images.append({"id": pid, "image": "images/%s.png" % pid, "gt": "gt/%s.json" % pid,
                       "width": int(img.shape[1]), "height": int(img.shape[0]),
                       "subset": "cjk", "layout": "synthetic", "lang": "ja" if p.kana else "zh",
                       "degradation": ["synthetic"] if degraded else None})
    with open(os.path.join(a.out, "manifest.json"), "w") as f:
        json.dump({"images": images}, f, indent=1)
    print("%d pages, %d scored lines -> %s" % (len(images), n_lines, a.out))


if __name__ == "__main__":
    main()

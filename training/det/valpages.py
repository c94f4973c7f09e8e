"""Our own validation pages, in the evaluation set's layout, for the whole engine.

  /usr/bin/python3 training/det/valpages.py --out /tmp/ketrun-val [--pages 100] [--seed 5151]

Writes OUT/images/<id>.png, OUT/gt/<id>.json (lines: text, box clockwise from top-left tight around
the ink, size_px, contrast, ignore) and OUT/manifest.json, so that the evaluation's scorer and
bench/evaluate.py --data OUT score the worker on them. Pages are drawn by the detector's page
generator with a seed that training never uses; every second page is degraded. Latin pages only;
lines under 5 px, under 8 px fonts or with characters outside dictionary v1 are marked ignore.
"""
import argparse
import json
import os
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import synth  # noqa: E402
from common.charset import CHARSET  # noqa: E402

SIZES = ((1280, 800), (1440, 900), (1024, 768), (800, 600), (1920, 1080), (1366, 768), (390, 844), (600, 400))


def page(rng, w, h):
    while True:
        out = []
        img, quads, tiny = synth.render_page(rng, w, h, page_out=out)
        p = out[0]
        if not p.cjk and len(quads):
            return img, quads, tiny, p


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--seed", type=int, default=5151)
    a = ap.parse_args()
    os.makedirs(os.path.join(a.out, "images"), exist_ok=True)
    os.makedirs(os.path.join(a.out, "gt"), exist_ok=True)
    images = []
    n_lines = 0
    for k in range(a.pages):
        rng = np.random.default_rng([a.seed, k])
        w, h = SIZES[k % len(SIZES)]
        img, quads, tiny, p = page(rng, w, h)
        degraded = k % 2 == 1
        if degraded:
            img, quads = synth.degrade(rng, img, quads)
        pid = "val%03d" % k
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
                       "subset": "degraded" if degraded else "clean", "layout": "synthetic", "lang": "en",
                       "degradation": ["synthetic"] if degraded else None})
    with open(os.path.join(a.out, "manifest.json"), "w") as f:
        json.dump({"images": images}, f, indent=1)
    print("%d pages, %d scored lines -> %s" % (len(images), n_lines, a.out))


if __name__ == "__main__":
    main()

"""How much a recogniser's reading depends on where a line's box edges fall: every ground-truth
line of our validation pages is cut through its ink box grown by the designed margin (box_margin,
what the detector is trained to give), then again with one edge moved a pixel in or out, and
read by the exported model in cv2.dnn as the engine reads it. Measures only.

  /usr/bin/python3 -m rec.boxshift [--model ../models/rec] [--sets /tmp/ketrun-val-web,...]
                                   [--jobs 12]                           (run from training/)

Prints the share read exactly through each box, the share whose reading changes when that edge
moves, and by ink height the share that some one-pixel move changes. Upright lines only.
"""
import argparse
import glob
import json
import multiprocessing
import os

import cv2
import numpy as np

from common.boxes import box_margin
from common.charset import decode_greedy
from rec.evalcrops import crop_box
from rec.preprocess import normalize, rec_resize

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.abspath(os.path.join(HERE, "..", "..", "models", "rec"))
SETS = "/tmp/ketrun-val-web,/tmp/ketrun-val-icons,/tmp/ketrun-val-code"
EDGES = ("top", "end", "bottom", "start")
#: (name, px each edge moves outwards: top, end, bottom, start); the unmoved box first.
MOVES = [("box", (0, 0, 0, 0))] + [
    ("%s%+d" % (edge, d), tuple(d if j == i else 0 for j in range(4)))
    for i, edge in enumerate(EDGES) for d in (-1, 1)]
HEIGHT_BANDS = ((5, 10), (10, 14), (14, 20), (20, None))  # px of ink; None: no upper bound

_net = None


def _page_reads(job):
    """[(ink height, [exact through each of MOVES])] of one page's upright lines."""
    global _net
    model, set_dir, gt_file = job
    if _net is None:
        cv2.setNumThreads(1)
        _net = cv2.dnn.readNetFromONNX(os.path.join(model, "inference.pdmodel"))
    gt = json.load(open(gt_file))
    images = glob.glob(os.path.join(set_dir, "images", gt["id"] + ".*"))
    img = cv2.imread(images[0], cv2.IMREAD_COLOR) if images else None
    if img is None:
        return []
    out = []
    for line in gt["lines"]:
        q = np.array(line["box"], np.float64)
        (x0, y0), (x1, y1) = q.min(0), q.max(0)
        h = y1 - y0
        if line.get("ignore") or h < 5 or abs(q[1, 1] - q[0, 1]) > 1:
            continue
        m = box_margin(h)
        exact = []
        for _, (top, end, bottom, start) in MOVES:
            box = np.array([[x0 - m - start, y0 - m - top], [x1 + m + end, y0 - m - top],
                            [x1 + m + end, y1 + m + bottom], [x0 - m - start, y1 + m + bottom]])
            try:
                crop = crop_box(img, box)
            except cv2.error:  # a box that the page's edge clips to nothing
                crop = np.zeros((0, 0, 3), np.uint8)
            if crop.shape[0] < 2 or crop.shape[1] < 2:
                exact.append(False)
                continue
            _net.setInput(normalize(rec_resize(crop))[None])
            exact.append(decode_greedy(_net.forward()[0].argmax(1).tolist()) == line["text"])
        out.append((h, exact))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--model", default=MODEL, help="an exported recogniser's folder")
    ap.add_argument("--sets", default=SETS, help="comma-separated page sets (det.valpages's layout)")
    ap.add_argument("--jobs", type=int, default=12)
    args = ap.parse_args()
    jobs = [(args.model, s, f) for s in args.sets.split(",") for f in sorted(glob.glob(os.path.join(s, "gt", "*.json")))]
    with multiprocessing.Pool(args.jobs) as pool:
        rows = [r for page in pool.map(_page_reads, jobs) for r in page]
    if not rows:
        raise SystemExit("no upright lines found in " + args.sets)
    heights = np.array([h for h, _ in rows])
    exact = np.array([e for _, e in rows])
    changed = exact != exact[:, :1]
    print("%d lines" % len(rows))
    for k, (name, _) in enumerate(MOVES):
        print("  %-9s exact %.4f, reading changed %.4f" % (name, exact[:, k].mean(), changed[:, k].mean()))
    print("changed by some one-pixel move %.4f; exact through every box %.4f" % (
        changed.any(1).mean(), exact.all(1).mean()))
    for lo, hi in HEIGHT_BANDS:
        band = (heights >= lo) & (heights < (hi or np.inf))
        if band.any():
            print("  ink %d-%s px: %d lines, exact %.3f, changed by some move %.3f" % (
                lo, hi or "", band.sum(), exact[band, 0].mean(), changed[band].any(1).mean()))


if __name__ == "__main__":
    main()

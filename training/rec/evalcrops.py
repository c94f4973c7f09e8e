"""Reality check of the exported recogniser on line crops cut from the public evaluation set.

Ground-truth boxes are tight around the ink; they are grown by --grow x the box height on
every side (as the detector's boxes are) and cut out with the engine's straightening warp.
The exported model runs in cv2.dnn exactly as the engine runs it. Measures only: this data
is never used for training.

  /usr/bin/python3 -m rec.evalcrops [--grow 0.5] [--cls]    (run from training/)
"""
import argparse
import json
import os

import cv2
import numpy as np

from common.charset import CHARSET, decode_greedy
from common.metrics import cer, edit_distance
from rec.preprocess import cls_resize, normalize, rec_resize

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
EVAL = "/work/shared/eval/data/public"


def grow(box, f):
    b = np.array(box, np.float64)
    h = np.linalg.norm(b[3] - b[0])
    c = b.mean(0)
    # move every corner outwards along the box's own axes
    ux = (b[1] - b[0]) / max(1e-6, np.linalg.norm(b[1] - b[0]))
    uy = (b[3] - b[0]) / max(1e-6, h)
    out = []
    for p, sx, sy in zip(b, (-1, 1, 1, -1), (-1, -1, 1, 1)):
        out.append(p + sx * f * h * ux + sy * f * h * uy)
    return np.array(out)


def crop_box(img, box):
    H, W = img.shape[:2]
    b = np.round(box).astype(np.int32)
    b[:, 0] = np.clip(b[:, 0], 0, W - 1)
    b[:, 1] = np.clip(b[:, 1], 0, H - 1)
    l, r, t, bo = b[:, 0].min(), b[:, 0].max(), b[:, 1].min(), b[:, 1].max()
    reg = img[t:bo, l:r].copy()
    p = (b - [l, t]).astype(np.float32)
    w = int(np.hypot(*(p[0] - p[1])))
    h = int(np.hypot(*(p[0] - p[3])))
    M = cv2.getPerspectiveTransform(p, np.float32([[0, 0], [w, 0], [w, h], [0, h]]))
    out = cv2.warpPerspective(reg, M, (w, h), flags=cv2.INTER_LINEAR,
                              borderMode=cv2.BORDER_CONSTANT, borderValue=0)
    if out.shape[0] >= 1.5 * out.shape[1]:
        out = cv2.flip(cv2.transpose(out), 0)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--grow", type=float, default=0.5)
    ap.add_argument("--cls", action="store_true", help="also run the direction classifier (thresh 0.9)")
    ap.add_argument("--show", type=int, default=0)
    args = ap.parse_args()
    cv2.setNumThreads(2)
    net = cv2.dnn.readNetFromONNX(os.path.join(REPO, "models", "rec", "inference.pdmodel"))
    cnet = cv2.dnn.readNetFromONNX(os.path.join(REPO, "models", "cls", "inference.pdmodel")) \
        if args.cls else None
    groups, turned, shown = {}, 0, 0
    for fn in sorted(os.listdir(os.path.join(EVAL, "gt"))):
        gt = json.load(open(os.path.join(EVAL, "gt", fn)))
        if gt.get("lang", "en") != "en":
            continue
        img = cv2.imread(os.path.join(EVAL, gt["image"]), cv2.IMREAD_COLOR)
        for ln in gt["lines"]:
            if ln.get("ignore"):
                continue
            crop = crop_box(img, grow(ln["box"], args.grow))
            if crop.shape[0] < 2 or crop.shape[1] < 2:
                continue
            if cnet is not None:
                cnet.setInput(normalize(cls_resize(crop))[None])
                p = cnet.forward()[0]
                if p[1] > 0.9:
                    crop = cv2.rotate(crop, cv2.ROTATE_180)
                    turned += 1
            net.setInput(normalize(rec_resize(crop))[None])
            y = net.forward()[0]
            pred = decode_greedy(y.argmax(1).tolist())
            text = ln["text"]
            key = gt.get("subset", "?")
            groups.setdefault(key, []).append((pred, text))
            groups.setdefault("all", []).append((pred, text))
            if shown < args.show and pred != text:
                shown += 1
                print("  %r -> %r (%d)" % (text, pred, edit_distance(pred, text)))
    for k in sorted(groups):
        v = groups[k]
        oov = sum(1 for _, t in v for c in t if c not in CHARSET)
        print("eval crops [%s] lines %d CER %.4f line-exact %.3f (chars outside dictionary: %d)" % (
            k, len(v), cer(v), sum(p == t for p, t in v) / len(v), oov))
    if cnet is not None:
        print("classifier turned %d crops" % turned)


if __name__ == "__main__":
    main()

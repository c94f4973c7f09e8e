"""Recogniser training lines cut by the real engine: pages from the detector's page generator are
run through the worker (ketrun-ocr, the bundled detector and its box expansion), each found box is
matched to the one ground-truth line it covers, and the box is cut out with the engine's own crop.
The recogniser thus learns the margins, the cut glyphs and the widget remains it really gets.

  /usr/bin/python3 -m rec.harvest --out runs/harvest [--pages 400] [--seed 7777] [--photo | --shrunk] [--screen-text]
                                  [--thin-ends SHARE] [--lead-tokens SHARE] [--browser [--markers SHARE] [--items SHARE] [--code SHARE]]
                                  [--jitter] [-- worker flags]
  (from training/; the bundled models next to build/bin/ketrun-ocr unless the flags name others)

Writes OUT/crops/<n>.png and OUT/labels.tsv (file, text). The seed must differ from the
validation pages' (det.valpages 5151, rec_cjk.valpages and det.valpages --screen-text 6161,
det.valpages --browser 6262, rec_cjk.valpages --browser 6363) and
never be used to draw validation data. --cjk draws Chinese and Japanese pages (for rec_cjk.train
--harvest), --photo photographs every page, --shrunk shrinks every page and leaves it small (as
det.valpages --shrunk), --screen-text draws det.valpages --screen-text's pages
(running text, options, change logs, code); --thin-ends gives that share of the Latin text runs a
thin last or first glyph (det/synth.py Page.thin_ended), --lead-tokens that share of them a short
token in front ("- ", "# ", "$ ", "-d, "; common.screen_text.lead_token); --browser draws pages laid out and
rendered by headless Chromium (det/browser_pages.py) instead of the page generator's, with --cjk
Chinese and Japanese ones, with --markers list markers and icons before that share of the labels, with
--items the further screen items (badges, list bullets, menu bars, icons in table cells, numeric
columns, terms, lone code marks) in that share of their places, with --code that share of the code
lines and term lists styled as editors and help texts show them.
"""
import argparse
import json
import os
import subprocess
import sys

import cv2
import numpy as np

from common.charset import CHARSET
from common.charset_cjk import CHARSET as CJK_CHARSET
from common.fonts import family_weights
from det import synth as page_synth
from det import browser_pages
from det.valpages import SCREEN_PAGE_SHARE, SIZES, VALIDATION_SEEDS, draw_pages, page, shrink_page
from rec.evalcrops import crop_box
from rec_cjk.valpages import page as cjk_page

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REPO = os.path.dirname(ROOT)

MIN_IOU = 0.5          # a found box and its line overlap at least this much (as the scorer matches)
MAX_OTHER_COVER = 0.2  # a box that also covers this share of another line's area is a merge: skipped


def quad_iou_and_cover(a, b, shape):
    """IoU of two quads and the share of b's area that a covers, on a raster of the page."""
    h, w = shape
    box = np.array([a, b], np.float64)
    x0, y0 = np.floor(box.reshape(-1, 2).min(0)).astype(int)
    x1, y1 = np.ceil(box.reshape(-1, 2).max(0)).astype(int) + 1
    x0, y0 = max(0, x0), max(0, y0)
    x1, y1 = min(w, x1), min(h, y1)
    if x1 <= x0 or y1 <= y0:
        return 0.0, 0.0
    ma = np.zeros((y1 - y0, x1 - x0), np.uint8)
    mb = np.zeros_like(ma)
    cv2.fillPoly(ma, [np.round(np.array(a) - [x0, y0]).astype(np.int32)], 1)
    cv2.fillPoly(mb, [np.round(np.array(b) - [x0, y0]).astype(np.int32)], 1)
    inter = int((ma & mb).sum())
    union = int((ma | mb).sum())
    nb = int(mb.sum())
    return (inter / union if union else 0.0), (inter / nb if nb else 0.0)


def bbox(q):
    q = np.asarray(q)
    return q[:, 0].min(), q[:, 1].min(), q[:, 0].max(), q[:, 1].max()


def overlaps(a, b):
    return not (a[2] < b[0] or b[2] < a[0] or a[3] < b[1] or b[3] < a[1])


def match(found, lines, shape):
    """(found quad, text) for every found box that covers exactly one usable line."""
    out = []
    gboxes = [bbox(ln["box"]) for ln in lines]
    for f in found:
        fb = bbox(f)
        best, best_iou, merged = None, 0.0, False
        for ln, gb in zip(lines, gboxes):
            if not overlaps(fb, gb):
                continue
            iou, cover = quad_iou_and_cover(f, ln["box"], shape)
            if iou > best_iou:
                if best is not None and best_iou >= MIN_IOU:
                    merged = True
                best, best_iou = ln, iou
            elif cover > MAX_OTHER_COVER:
                merged = True
        if best is not None and best_iou >= MIN_IOU and not merged and not best["ignore"]:
            out.append((f, best["text"]))
    return out


def jittered_quad(rng, q):
    """The found quad (clockwise from its top left corner) with its top and bottom edge each moved
    a pixel in or out or left, and its start and end each left or moved out by one or two pixels:
    never into the line, where a thin first or last glyph would be cut from under its label. One
    edge at least moves."""
    while True:
        top, bottom = rng.integers(-1, 2, size=2)
        start, end = rng.integers(0, 3, size=2)
        if top or bottom or start or end:
            break
    q = q.copy()
    q[[0, 1], 1] -= top
    q[[2, 3], 1] += bottom
    q[[0, 3], 0] -= start
    q[[1, 2], 0] += end
    return q


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--pages", type=int, default=400)
    ap.add_argument("--seed", type=int, default=7777)
    ap.add_argument("--ocr", default=os.path.join(REPO, "build", "bin", "ketrun-ocr"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--cjk", action="store_true",
                    help="Chinese and Japanese pages (rec_cjk.valpages's), labelled in dictionary cjk_v1")
    ap.add_argument("--photo", action="store_true",
                    help="photograph every page (det/synth.py photograph()) instead of degrading every second one")
    ap.add_argument("--shrunk", action="store_true",
                    help="shrink every page and leave it small (det/synth.py shrink(), every second one "
                         "JPEG-compressed too) instead of degrading every second one")
    ap.add_argument("--screen-text", action="store_true",
                    help="pages of running text, options, change logs and code (det.valpages --screen-text's)")
    ap.add_argument("--thin-ends", type=float, default=0.0,
                    help="share of Latin text runs given a thin last glyph, half of it a thin first one")
    ap.add_argument("--lead-tokens", type=float, default=0.0,
                    help="share of Latin text runs opened by a short token and a space")
    ap.add_argument("--browser", action="store_true",
                    help="pages laid out and rendered by headless Chromium (det.valpages --browser's)")
    ap.add_argument("--markers", type=float, default=0.0,
                    help="with --browser: share of the places before a label given a list marker or an icon")
    ap.add_argument("--items", type=float, default=0.0,
                    help="with --browser: share of the places given a further screen item (det/browser_pages.py)")
    ap.add_argument("--code", type=float, default=0.0,
                    help="with --browser: share of the code lines and term lists styled as editors show them")
    ap.add_argument("--font-weights", metavar="REPORT",
                    help="with --browser: draw the pages' font families by how often a recogniser misreads "
                         "them (a report of rec.fontcheck --out; weighted as rec.train --font-weights)")
    ap.add_argument("--font-cap", type=float, default=3.0, help="with --font-weights: as rec.train's")
    ap.add_argument("--draw-jobs", type=int, default=8, help="pages drawn at once with --browser")
    ap.add_argument("--jitter", action="store_true",
                    help="also cut each line a second time through its box with the edges moved by a "
                         "pixel or so (jittered_quad), as another detector's box would lie")
    ap.add_argument("flags", nargs="*", help="worker flags after --, e.g. --det_model_dir=DIR")
    a = ap.parse_args()
    if a.seed in VALIDATION_SEEDS:
        sys.exit("seed %d draws validation pages" % a.seed)
    page_fn, charset = (cjk_page, CJK_CHARSET) if a.cjk else (page, CHARSET)
    if not a.cjk and (a.screen_text or a.thin_ends or a.lead_tokens):   # these draw Latin pages only
        share = SCREEN_PAGE_SHARE if a.screen_text else 0.0
        page_fn = lambda r, w, h: page(r, w, h, share, a.thin_ends, a.lead_tokens)  # noqa: E731
    if a.browser:
        if a.font_weights:
            browser_pages.weight_families(family_weights(a.font_weights, a.font_cap))
        page_fn = lambda r, w, h: browser_pages.page(r, w, h, cjk=a.cjk, lead_tokens=a.lead_tokens,  # noqa: E731
                                                     markers=a.markers, items=a.items, code=a.code)
    img_dir, res_dir, crop_dir = (os.path.join(a.out, d) for d in ("pages", "found", "crops"))
    for d in (img_dir, res_dir, crop_dir):
        os.makedirs(d, exist_ok=True)
    truth = {}
    for k, rng, img, quads, tiny, p in draw_pages(a.pages, a.seed, SIZES, page_fn, a.draw_jobs if a.browser else 1):
        if a.photo:
            img, quads = page_synth.photograph(rng, img, quads)
        elif a.shrunk:
            img, quads, tiny = shrink_page(rng, img, quads, tiny, jpeg=k % 2 == 1)
        elif k % 2 == 1:
            img, quads = page_synth.degrade(rng, img, quads)
        pid = "h%04d" % k
        cv2.imwrite(os.path.join(img_dir, pid + ".png"), img[:, :, ::-1])
        truth[pid] = [{"text": t, "box": np.asarray(q, np.float64).tolist(),
                       "ignore": bool(small) or any(ch not in charset for ch in t)}
                      for q, t, small in zip(quads, p.texts, tiny)]
    subprocess.run([a.ocr, "--quiet", "--jobs", str(a.jobs), "--output", res_dir] + a.flags + [img_dir],
                   check=False)
    n = 0
    with open(os.path.join(a.out, "labels.tsv"), "w", encoding="utf-8") as lab:
        for pid, lines in sorted(truth.items()):
            path = os.path.join(res_dir, pid + ".json")
            if not os.path.exists(path):
                continue
            doc = json.load(open(path, encoding="utf-8"))
            found = [r["box"] for r in (doc.get("result") or [])]
            img = cv2.imread(os.path.join(img_dir, pid + ".png"), cv2.IMREAD_COLOR)
            rng = np.random.default_rng((a.seed, int(pid[1:])))
            for f, text in match(found, lines, img.shape[:2]):
                if "\t" in text or "\n" in text:
                    continue
                quads = [np.asarray(f, np.float32)]
                if a.jitter:
                    quads.append(jittered_quad(rng, quads[0]))
                for q in quads:
                    crop = crop_box(img, q)
                    if crop.shape[0] < 4 or crop.shape[1] < 4:
                        continue
                    name = "%06d.png" % n
                    cv2.imwrite(os.path.join(crop_dir, name), crop)
                    lab.write("%s\t%s\n" % (name, text))
                    n += 1
    print("%d crops from %d pages -> %s" % (n, len(truth), a.out))


if __name__ == "__main__":
    main()

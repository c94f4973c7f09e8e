"""Train the text detector on synthetic screenshot pages.

  /usr/bin/python3 -m det.train [--run det/runs/main] [--steps 5000] [--fresh]     (from training/)

Resumes from RUN/last.pt when it exists (model, optimiser, step); --fresh starts over. Seeds are fixed:
page k of data-loader worker w at resume point r is drawn from default_rng([seed, r, w, k]), the model is
initialised from torch.manual_seed(seed). Logs loss every 50 steps and synthetic-validation precision,
recall and F1 (engine post-processing, IoU >= 0.5) every --val-every steps to RUN/log.txt.
"""
import argparse
import json
import math
import os
import sys
import time

import cv2
import numpy as np
import torch
import torch.nn.functional as F
from torch.utils.data import DataLoader, IterableDataset

from common.runinfo import run_line
from det import postprocess, synth, targets
from det.model import Detector

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTO_SHARE = 0.0  # share of training pages photographed instead of degraded (--photo-share)
SCREEN_SHARE = 0.0  # share of text runs from common.screen_text (--screen-text)
LEAD_TOKENS = 0.0   # share of text runs opened by a short token (--lead-tokens)
LONE_ITEMS = 0.0    # share of text runs replaced by a lone item of one to three glyphs (--lone-items)
THIN_ENDS = 0.0  # share of text runs ending in a thin glyph (--thin-ends)
SHRINK_SHARE = 0.0  # share of training pages shrunk and left small (--shrink-share)


BROWSER_PAGES = None  # folders of det.browser_pages's pages, comma-separated (--browser-pages)
BROWSER_SHARE = 0.0  # share of training pages taken from it (--browser-share)


def browser_page(rng, folders):
    """(RGB image, quads, tiny) of a random page of det.browser_pages's folders (comma-separated;
    every page of them equally likely)."""
    names = _browser_names(folders)
    folder, name = names[int(rng.integers(len(names)))]
    img = cv2.imread(os.path.join(folder, "images", name + ".png"), cv2.IMREAD_COLOR)[:, :, ::-1]
    with open(os.path.join(folder, "gt", name + ".json"), encoding="utf-8") as f:
        lines = json.load(f)["lines"]
    quads = np.array([ln["box"] for ln in lines], np.float32).reshape(-1, 4, 2)
    return np.ascontiguousarray(img), quads, np.array([ln["ignore"] for ln in lines], bool)


_names = {}


def _browser_names(folders):
    if folders not in _names:
        _names[folders] = [(d, n[:-5]) for d in folders.split(",")
                           for n in sorted(os.listdir(os.path.join(d, "gt"))) if n.endswith(".json")]
    return _names[folders]


def make_sample(rng, crop):
    """One training crop: (normalised BGR 3xCxC, shrink target CxC, loss mask CxC, BCE weight CxC)."""
    pw = int(rng.integers(crop, int(crop * 1.8)))
    ph = int(rng.integers(crop, int(crop * 1.6)))
    if BROWSER_SHARE > 0 and rng.random() < BROWSER_SHARE:  # drawn only then: older runs draw as before
        img, quads, tiny = browser_page(rng, BROWSER_PAGES)
        ph, pw = img.shape[:2]
    else:
        img, quads, tiny = synth.render_page(rng, pw, ph, screen_share=SCREEN_SHARE, thin_ends=THIN_ENDS,
                                               lead_tokens=LEAD_TOKENS, lone_items=LONE_ITEMS)
    if rng.random() < 0.15:  # render large, show small: other anti-aliasing, smaller text
        f = rng.uniform(0.55, 0.9)
        nw, nh = max(crop, int(pw * f)), max(crop, int(ph * f))
        img = cv2.resize(img, (nw, nh), interpolation=cv2.INTER_AREA)
        quads = quads * np.array([nw / pw, nh / ph], np.float32)
        tiny = _with_low(tiny, quads)
    if SHRINK_SHARE > 0 and rng.random() < SHRINK_SHARE:  # drawn only then: older runs draw as before
        img, quads = synth.shrink(rng, img, quads)
        img = _pad_to(img, crop)
        tiny = _with_low(tiny, quads)
    if PHOTO_SHARE > 0 and rng.random() < PHOTO_SHARE:  # drawn only then: older runs draw as before
        img, quads = synth.photograph(rng, img, quads)
    else:
        img, quads = synth.degrade(rng, img, quads)
    h, w = img.shape[:2]
    gt, mask, weight = targets.make_targets(h, w, quads, tiny, img=img)
    x0 = int(rng.integers(0, w - crop + 1))
    y0 = int(rng.integers(0, h - crop + 1))
    img = img[y0:y0 + crop, x0:x0 + crop, ::-1]  # RGB -> BGR as the engine sees decoded images
    gt = gt[y0:y0 + crop, x0:x0 + crop]
    mask = mask[y0:y0 + crop, x0:x0 + crop]
    weight = weight[y0:y0 + crop, x0:x0 + crop]
    x = postprocess.normalize(np.ascontiguousarray(img))[0]
    return x, gt.astype(np.float32), mask.astype(np.float32), np.ascontiguousarray(weight)


def _with_low(tiny, quads):
    """tiny with every line whose box is now lower than synth.TINY_HEIGHT marked too (left out of
    the loss)."""
    return tiny | ((quads[:, :, 1].max(1) - quads[:, :, 1].min(1)) < synth.TINY_HEIGHT)


def _pad_to(img, size):
    """img grown to at least size x size at its right and bottom in the colour of its top-left pixel
    (a shrunk page can be smaller than a training crop); the quads keep their coordinates."""
    h, w = img.shape[:2]
    if h >= size and w >= size:
        return img
    return cv2.copyMakeBorder(img, 0, max(0, size - h), 0, max(0, size - w), cv2.BORDER_CONSTANT,
                              value=tuple(int(v) for v in img[0, 0]))


class Pages(IterableDataset):
    def __init__(self, seed, resume, crop):
        self.seed, self.resume, self.crop = seed, resume, crop

    def __iter__(self):
        info = torch.utils.data.get_worker_info()
        wid = info.id if info else 0
        k = 0
        while True:
            rng = np.random.default_rng([self.seed, self.resume, wid, k])
            k += 1
            try:
                yield tuple(torch.from_numpy(a) for a in make_sample(rng, self.crop))
            except Exception as e:  # a broken font or layout must not stop training
                print("sample failed:", repr(e), file=sys.stderr)


def det_loss(logits, gt, mask, weight=None, neg_ratio=3.0):
    """Balanced BCE (all positives, hardest 3x negatives; each pixel's loss times weight) + dice on
    the probability."""
    bce = F.binary_cross_entropy_with_logits(logits, gt, reduction="none")
    if weight is not None:
        bce = bce * weight
    pos = (gt * mask)
    neg = ((1 - gt) * mask)
    npos = int(pos.sum().item())
    nneg = int(min(neg.sum().item(), max(npos, 1000) * neg_ratio))
    lpos = (bce * pos).sum()
    lneg, _ = torch.topk((bce * neg).flatten(), nneg)
    l_bce = (lpos + lneg.sum()) / (npos + nneg + 1e-6)
    p = torch.sigmoid(logits)
    inter = (p * gt * mask).sum()
    union = (p * mask).sum() + (gt * mask).sum() + 1e-6
    l_dice = 1 - 2 * inter / union
    return l_bce + l_dice, l_bce.item(), l_dice.item()


# ------------------------------------------------------------------ validation
def poly_iou(a, b):
    a = cv2.convexHull(np.asarray(a, np.float32).reshape(-1, 2))
    b = cv2.convexHull(np.asarray(b, np.float32).reshape(-1, 2))
    inter, _ = cv2.intersectConvexConvex(a, b)
    ua = cv2.contourArea(a) + cv2.contourArea(b) - inter
    return inter / ua if ua > 0 else 0.0


def match(preds, gts, ignore=None, thr=0.5):
    """Greedy one-to-one by IoU. Returns (tp, n_pred_counted, n_gt_counted)."""
    ignore = np.zeros(len(gts), bool) if ignore is None else ignore
    pairs = []
    for i, p in enumerate(preds):
        for j, g in enumerate(gts):
            v = poly_iou(p, g)
            if v >= thr:
                pairs.append((v, i, j))
    pairs.sort(reverse=True)
    up, ug = {}, set()
    tp = 0
    for v, i, j in pairs:
        if i in up or j in ug:
            continue
        up[i] = j
        ug.add(j)
        if not ignore[j]:
            tp += 1
    # predictions matched to ignored (tiny) lines count neither way
    n_pred = len(preds) - sum(1 for i, j in up.items() if ignore[j])
    return tp, n_pred, int((~ignore).sum())


def val_pages(n=24, seed=12345):
    pages = []
    for k in range(n):
        rng = np.random.default_rng([seed, k])
        w, h = int(rng.integers(500, 1300)), int(rng.integers(400, 900))
        img, quads, tiny = synth.render_page(rng, w, h)
        if k % 2 == 1:
            img, quads = synth.degrade(rng, img, quads, strength=2.0)
        pages.append((np.ascontiguousarray(img[:, :, ::-1]), quads, tiny))
    return pages


def torch_runner(model):
    def run(x):
        with torch.no_grad():
            return model(torch.from_numpy(x))[0, 0].numpy()
    return run


def validate(model, pages):
    model.eval()
    run = torch_runner(model)
    tp = npred = ngt = 0
    for img, quads, tiny in pages:
        boxes = postprocess.detect(run, img)
        t, p, g = match(boxes, quads, tiny)
        tp, npred, ngt = tp + t, npred + p, ngt + g
    model.train()
    P = tp / max(npred, 1)
    R = tp / max(ngt, 1)
    return P, R, 2 * P * R / max(P + R, 1e-9)


# ------------------------------------------------------------------ main
def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", default=os.path.join(HERE, "runs", "main"))
    ap.add_argument("--steps", type=int, default=5000)
    ap.add_argument("--batch", type=int, default=12)
    ap.add_argument("--crop", type=int, default=384)
    ap.add_argument("--lr", type=float, default=3e-3)
    ap.add_argument("--seed", type=int, default=20261221)
    ap.add_argument("--threads", type=int, default=6)
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--val-every", type=int, default=500)
    ap.add_argument("--fresh", action="store_true")
    ap.add_argument("--init", help="start from this checkpoint's weights (a fresh optimiser and schedule)")
    ap.add_argument("--head", choices=Detector.HEADS, default="full",
                    help="detector head (see det/model.py); --init may come from the other head")
    ap.add_argument("--depths", type=lambda v: tuple(int(x) for x in v.split(",")), default=(2, 3, 3),
                    metavar="D3,D4,D5", help="blocks per stage at 1/8, 1/16, 1/32; from --init, the blocks "
                    "it lacks start as identities")
    ap.add_argument("--extra-shrink", type=float, default=targets.EXTRA_SHRINK,
                    help="px per side that the target regions are moved in beyond the exact shrink")
    ap.add_argument("--end-weight", type=float, default=targets.END_WEIGHT,
                    help="loss weight of the pixels across both ends of each line (det/targets.py end_bands)")
    ap.add_argument("--gap-weight", type=float, default=targets.GAP_WEIGHT,
                    help="loss weight of the pixels in the word gaps of each line (det/targets.py gap_columns)")
    ap.add_argument("--split-weight", type=float, default=targets.SPLIT_WEIGHT,
                    help="loss weight of the background between two close lines of one row (det/targets.py split_gaps)")
    ap.add_argument("--short-weight", type=float, default=targets.SHORT_WEIGHT,
                    help="loss weight in and around the box of each line shorter than three times its height")
    ap.add_argument("--ring-weight", type=float, default=targets.RING_WEIGHT,
                    help="loss weight of the background within --ring-width px of each line's region")
    ap.add_argument("--ring-width", type=lambda v: tuple(float(x) for x in v.split(",")),
                    default=targets.RING_WIDTH, metavar="TOP,END,BOTTOM,START",
                    help="px by which the band of --ring-weight reaches out from each edge of the regions "
                         "(one number: the same at every edge)")
    ap.add_argument("--ring-min-contrast", type=float, default=targets.RING_MIN_CONTRAST,
                    help="lines whose ink measures under this contrast ratio (1-21) get no --ring-weight band")
    ap.add_argument("--faint-shrink", type=float, default=targets.FAINT_EXTRA_SHRINK,
                    help="with --ring-min-contrast: --extra-shrink of the lines spared the band (and no "
                         "--end-extend for them; default: as the others)")
    ap.add_argument("--ring-min-height", type=float, default=targets.RING_MIN_HEIGHT,
                    help="lines whose ink is under this many px high are spared the --ring-weight band as "
                         "faint ones are (and get --faint-shrink)")
    ap.add_argument("--short-margin", type=float, default=targets.SHORT_MARGIN,
                    help="px that the grown box of a line shorter than three times its height leaves around "
                         "its ink (default: the margin of every line, 1 + 0.06 of its height)")
    ap.add_argument("--ring-spare-short", action="store_true",
                    help="lines shorter than three times their height are spared the --ring-weight band "
                         "as faint ones are (and get --faint-shrink)")
    ap.add_argument("--end-extend", type=float, default=targets.END_EXTEND,
                    help="px by which each target region reaches further at both ends of its line")
    ap.add_argument("--edge-out", type=lambda v: tuple(float(x) for x in v.split(",")),
                    default=targets.EDGE_OUT, metavar="TOP,END,BOTTOM,START",
                    help="px by which each edge of the target regions lies further out (negative: in)")
    ap.add_argument("--min-kernel-length", type=float, default=targets.MIN_KERNEL_LENGTH,
                    help="px that each target region keeps along its line at least (a lone narrow glyph's "
                         "region is otherwise a pixel or two long)")
    ap.add_argument("--edge-out-rel", type=lambda v: tuple(float(x) for x in v.split(",")),
                    default=targets.EDGE_OUT_REL, metavar="TOP,END,BOTTOM,START",
                    help="as --edge-out, in parts of each line's ink height (added to it)")
    ap.add_argument("--photo-share", type=float, default=0.0,
                    help="share of training pages photographed (det/synth.py photograph()) instead of degraded")
    ap.add_argument("--shrink-share", type=float, default=0.0,
                    help="share of training pages shrunk to 0.45-0.65 of their size and left so (det/synth.py "
                         "shrink(): a screen captured at a reduced scale), before they are degraded")
    ap.add_argument("--screen-text", type=float, default=0.0,
                    help="share of text runs drawn from common.screen_text (running text, options, "
                         "change logs, code) instead of word runs")
    ap.add_argument("--thin-ends", type=float, default=0.0,
                    help="share of text runs given a thin last glyph (. : , ) ...), half of it a thin "
                         "first one (det/synth.py Page.thin_ended)")
    ap.add_argument("--lead-tokens", type=float, default=0.0,
                    help="share of drawn text runs opened by a short token and a space (\"- \", \"# \", "
                         "\"$ \", \"-d, \"; common.screen_text.lead_token)")
    ap.add_argument("--lone-items", type=float, default=0.0,
                    help="share of drawn text runs replaced by a lone item of one to three glyphs (\"7\", \"B\", "
                         "\"42\", \"#1\"; common.screen_text.lone_item)")
    ap.add_argument("--browser-pages", help="folder of pages from det.browser_pages (rendered by Chromium), "
                    "or several, comma-separated")
    ap.add_argument("--browser-share", type=float, default=0.0,
                    help="share of training pages taken from --browser-pages instead of drawn")
    args = ap.parse_args()
    if args.browser_share > 0 and not args.browser_pages:
        ap.error("--browser-share needs --browser-pages")
    if len(args.depths) != 3 or min(args.depths) < 1:
        ap.error("--depths takes three counts of at least 1")
    targets.EXTRA_SHRINK = args.extra_shrink  # loader processes are forked after this
    targets.END_WEIGHT = args.end_weight
    targets.END_EXTEND = args.end_extend
    targets.GAP_WEIGHT = args.gap_weight
    targets.SHORT_WEIGHT = args.short_weight
    targets.SPLIT_WEIGHT = args.split_weight
    if len(args.ring_width) not in (1, 4):
        ap.error("--ring-width takes one or four numbers")
    targets.RING_WEIGHT, targets.RING_WIDTH = args.ring_weight, args.ring_width * (4 // len(args.ring_width))
    targets.RING_MIN_CONTRAST, targets.FAINT_EXTRA_SHRINK = args.ring_min_contrast, args.faint_shrink
    targets.RING_SPARE_SHORT, targets.RING_MIN_HEIGHT = args.ring_spare_short, args.ring_min_height
    targets.SHORT_MARGIN = args.short_margin
    if len(args.edge_out) != 4:
        ap.error("--edge-out takes four numbers")
    targets.EDGE_OUT = args.edge_out
    if len(args.edge_out_rel) != 4:
        ap.error("--edge-out-rel takes four numbers")
    targets.EDGE_OUT_REL = args.edge_out_rel
    targets.MIN_KERNEL_LENGTH = args.min_kernel_length
    global PHOTO_SHARE, SCREEN_SHARE, THIN_ENDS, LEAD_TOKENS, LONE_ITEMS, BROWSER_PAGES, BROWSER_SHARE, SHRINK_SHARE
    BROWSER_PAGES, BROWSER_SHARE = args.browser_pages, args.browser_share
    PHOTO_SHARE = args.photo_share
    SHRINK_SHARE = args.shrink_share
    SCREEN_SHARE = args.screen_text
    THIN_ENDS = args.thin_ends
    LEAD_TOKENS = args.lead_tokens
    LONE_ITEMS = args.lone_items

    torch.set_num_threads(args.threads)
    cv2.setNumThreads(1)
    torch.manual_seed(args.seed)
    os.makedirs(args.run, exist_ok=True)
    logf = open(os.path.join(args.run, "log.txt"), "a")

    def log(msg):
        line = time.strftime("%H:%M:%S ") + msg
        print(line, flush=True)
        logf.write(line + "\n")
        logf.flush()

    log(run_line(vars(args)))
    model = Detector(head_kind=args.head, depths=args.depths)
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=1e-4)
    step = 0
    best = -1.0
    last = os.path.join(args.run, "last.pt")
    if os.path.exists(last) and not args.fresh:
        ck = torch.load(last, map_location="cpu")
        model.load_state_dict(ck["model"])
        opt.load_state_dict(ck["opt"])
        step, best = ck["step"], ck.get("best", -1.0)
        log(f"resumed at step {step} (best val F1 {best:.4f})")
    else:
        if args.init:
            init = torch.load(args.init, map_location="cpu")["model"]
            own = model.state_dict()
            left = [k for k in init if k not in own]  # a full head's block at 1/2 under a lite head
            model.load_state_dict({k: v for k, v in init.items() if k in own}, strict=False)
            new = sorted({k.rsplit(".", 3)[0] for k in own if k not in init})  # blocks the init lacks
            model.identity_blocks(new)
            log(f"initialised from {args.init}" + (f", not taken: {', '.join(left)}" if left else "")
                + (f", new identity blocks: {', '.join(new)}" if new else ""))
        log(f"fresh start: {sum(p.numel() for p in model.parameters())} parameters")

    def lr_at(s):
        warm = 300
        if s < warm:
            return args.lr * (s + 1) / warm
        t = min(1.0, (s - warm) / max(1, args.steps - warm))
        return args.lr * (0.02 + 0.98 * 0.5 * (1 + math.cos(math.pi * t)))

    loader = DataLoader(Pages(args.seed, step, args.crop), batch_size=args.batch, num_workers=args.workers,
                        persistent_workers=args.workers > 0, prefetch_factor=4 if args.workers else 2)
    vpages = val_pages()

    def save(path):
        torch.save({"model": model.state_dict(), "opt": opt.state_dict(), "step": step, "best": best,
                    "args": vars(args)}, path + ".tmp")
        os.replace(path + ".tmp", path)

    model.train()
    t0 = time.time()
    acc = [0.0, 0.0, 0.0]
    nacc = 0
    for x, gt, mask, weight in loader:
        if step >= args.steps:
            break
        for g in opt.param_groups:
            g["lr"] = lr_at(step)
        logits = model.logits(x)[:, 0]
        loss, lb, ld = det_loss(logits, gt, mask, weight)
        opt.zero_grad(set_to_none=True)
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)
        opt.step()
        step += 1
        acc = [acc[0] + loss.item(), acc[1] + lb, acc[2] + ld]
        nacc += 1
        if step % 50 == 0:
            el = time.time() - t0
            log(f"step {step} loss {acc[0] / nacc:.4f} bce {acc[1] / nacc:.4f} dice {acc[2] / nacc:.4f} "
                f"lr {lr_at(step):.2e} {nacc / el:.2f} steps/s")
            acc = [0.0, 0.0, 0.0]
            nacc = 0
            t0 = time.time()
        if step % 200 == 0:
            save(last)
        if step % args.val_every == 0 or step == args.steps:
            P, R, F1 = validate(model, vpages)
            log(f"val step {step} precision {P:.4f} recall {R:.4f} F1 {F1:.4f}")
            if F1 > best:
                best = F1
                save(os.path.join(args.run, "best.pt"))
            save(last)
            t0 = time.time()
    save(last)
    log(f"done at step {step}, best val F1 {best:.4f}")


if __name__ == "__main__":
    main()

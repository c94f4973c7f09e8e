#!/usr/bin/python3
"""The lines a run got wrong, by kind, matched the way the evaluation's scorer matches them.

  /usr/bin/python3 bench/line_errors.py GT_SET PRED_DIR [GT_SET PRED_DIR ...]
                                        [--list N] [--subset clean] [--eval ../shared/eval]

GT_SET is a folder in the evaluation's layout (gt/<id>.json; the public split, det.valpages's
pages), PRED_DIR the <id>.json documents `ketrun-ocr --output` wrote for its images. Each
ground-truth line is matched to a found box at IoU >= 0.5 (the scorer's greedy matching) and its
text compared after the scorer's normalisation. Prints per set the lines in each kind:

  not found        no box matched the line
  lost lead token  the line less its first word ("-d, --debug" read "--debug")
  merged           the line and a neighbour's text in one box
  lost end chars   a prefix or a suffix of the line ("close." read "close")
  extra end chars  the line with something before or after it (an icon read as a letter)
  misread          everything else

then, for the lines that end in a thin glyph (. : , ; ! '), how often that glyph was read,
by where the found box's right edge lies against the line's ink (pixels, negative: inside it),
and with --list the first N wrong lines of each set.
"""
import argparse
import collections
import json
import os
import runpy

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
THIN_END = ".:,;!'"
KINDS = ("not found", "lost lead token", "merged", "lost end chars", "extra end chars", "misread")
#: Right-edge offsets beyond this many pixels are counted with this one.
EDGE_CLAMP = 4


def kind(gt, pred):
    """The kind of error of a matched line read as pred (None: read exactly)."""
    if pred == gt:
        return None
    if " " in gt and gt.split(" ", 1)[1] == pred:
        return "lost lead token"
    if pred.startswith(gt + " ") or pred.endswith(" " + gt):
        return "merged"
    if pred and (gt.startswith(pred) or gt.endswith(pred)):
        return "lost end chars"
    if gt and (pred.startswith(gt) or pred.endswith(gt)):
        return "extra end chars"
    return "misread"


def matched_lines(scorer, gt_set, pred_dir, subset=None):
    """Yields (image id, ground-truth line, (found Box, its text) or None) for every scored line."""
    manifest = os.path.join(gt_set, "manifest.json")
    subsets = {}
    if subset and os.path.exists(manifest):
        with open(manifest) as f:
            m = json.load(f)
        for it in m.get("images", []) if isinstance(m, dict) else m:
            subsets[it.get("id")] = it.get("subset")
    for fn in sorted(os.listdir(os.path.join(gt_set, "gt"))):
        with open(os.path.join(gt_set, "gt", fn)) as f:
            gt = json.load(f)
        if subset and subsets.get(gt["id"]) != subset:
            continue
        preds, _ = scorer["load_pred"](os.path.join(pred_dir, fn))
        preds = preds or []
        care = [l for l in gt["lines"] if not l.get("ignore")]
        boxes = [scorer["Box"](l["box"]) for l in care]
        pairs = sorted(((scorer["iou"](pb, gb), i, j) for i, (pb, _) in enumerate(preds)
                        for j, gb in enumerate(boxes)), key=lambda x: (-x[0], x[1], x[2]))
        by_pred, by_gt = {}, {}
        for v, i, j in pairs:
            if v < 0.5 or i in by_pred or j in by_gt:
                continue
            by_pred[i], by_gt[j] = j, i
        for j, line in enumerate(care):
            yield gt["id"], line, (preds[by_gt[j]] if j in by_gt else None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pairs", nargs="+", metavar="GT_SET PRED_DIR")
    ap.add_argument("--list", type=int, default=0, help="print the first N wrong lines of each set")
    ap.add_argument("--subset", help="only the images of this subset (clean, degraded, photo)")
    ap.add_argument("--eval", default=os.path.join(ROOT, "..", "shared", "eval"))
    a = ap.parse_args()
    if len(a.pairs) % 2:
        ap.error("give GT_SET PRED_DIR pairs")
    scorer = runpy.run_path(os.path.join(a.eval, "score.py"))
    norm = scorer["norm"]
    edges = collections.defaultdict(lambda: [0, 0])
    for gt_set, pred_dir in zip(a.pairs[::2], a.pairs[1::2]):
        counts, wrong, total = collections.Counter(), [], 0
        for image, line, found in matched_lines(scorer, gt_set, pred_dir, a.subset):
            total += 1
            g = norm(line["text"])
            p = norm(found[1]) if found else None
            k = "not found" if found is None else kind(g, p)
            if k:
                counts[k] += 1
                wrong.append((image, line.get("size_px"), g, p))
            if found is not None and g and g[-1] in THIN_END:
                off = found[0].bb[2] - max(x for x, _ in line["box"])
                cell = edges[max(-EDGE_CLAMP, min(EDGE_CLAMP, round(off)))]
                cell[0] += 1
                cell[1] += p.endswith(g[-1])
        print("%s: %d lines, %d wrong: %s" % (gt_set, total, len(wrong),
              ", ".join("%s %d" % (k, counts[k]) for k in KINDS if counts[k])))
        for image, size, g, p in wrong[:a.list]:
            print("  %s %s px | %r -> %s" % (image, size, g, "not found" if p is None else repr(p)))
    print("lines ending in a thin glyph, by the found box's right edge against the ink:")
    for off in sorted(edges):
        n, kept = edges[off]
        print("  %+d px: %5d lines, end glyph read %.3f" % (off, n, kept / n))


if __name__ == "__main__":
    main()

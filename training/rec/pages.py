"""Recogniser checkpoints read through the real worker on our own validation pages: each one is
exported to a candidate model folder, every page set is run through ketrun-ocr with it, and the
pages are scored with the evaluation's scorer (bench/evaluate.py's line counts).

  /usr/bin/python3 -m rec.pages CKPT|MODEL_DIR [...] [--sets /tmp/ketrun-val,/tmp/ketrun-val-doc,...]
                                [--cjk] [--det DET_DIR] [--out /tmp/ketrun-cand] [--jobs 4]
                                                                                  (run from training/)

The page sets are det.valpages's (and rec_cjk.valpages's with --cjk) folders; the detector (unless
--det names an exported one, which then reads with each recogniser given) and the rest are the
bundled ones. Prints, per checkpoint and set, the share of lines read exactly and
the line CER, the sum of the exact shares over the sets (what a release is chosen on), the sets'
mean F1, and the share found of the lines under 3:1 contrast and under 14 px over all the sets
(what a tighter or looser detector may trade away).
"""
import argparse
import os
import runpy
import subprocess
import sys
import types

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
EVAL = os.path.abspath(os.path.join(REPO, "..", "shared", "eval"))
BIN = os.path.join(REPO, "build", "bin")
LATIN_SETS = "/tmp/ketrun-val,/tmp/ketrun-val-doc,/tmp/ketrun-val-photo"
CJK_SETS = "/tmp/ketrun-val-cjk"
#: The scorer's line groups whose share found is pooled over the sets: faint and small lines.
RECALL_GROUPS = (("<3:1", "contrast:<3"), ("<14 px", "size:<14px"))


def read_set(bench, folder, cjk, page_set, out, jobs, det=None):
    """(share of lines exact, line CER, the scorer's scores) of the page set read by ketrun-ocr with
    the recogniser in folder (and the detector in det, if given), predictions in out
    (bench/evaluate.py's run and scoring)."""
    flags = ["--quiet", "--jobs", str(jobs), "--rec_model_dir=" + folder]
    if det:
        flags.append("--det_model_dir=" + os.path.abspath(det))
    a = types.SimpleNamespace(eval=EVAL, gt=page_set, lang="cjk" if cjk else "latin", flags=flags)
    _, scores, exact = bench.predict(a, BIN, [os.path.join(page_set, "images")], out)
    overall = scores.get("groups", scores.get("scores", {})).get("overall", {})
    return exact["overall"]["exact"], overall.get("cer"), scores


def pooled_recall(scores, group):
    """(lines, lines found) of the scorer's line group in the sets' scores; groups a set lacks
    count nothing."""
    lines = found = 0.0
    for s in scores:
        g = s.get("line_attributes", {}).get(group)
        if g:
            lines += g["lines"]
            found += g["lines"] * g["recall"]
    return lines, found


def summary(scores):
    """The sets' mean F1 and the pooled share found of each of RECALL_GROUPS, as printed."""
    f1 = [s.get("groups", {}).get("overall", {}).get("f1", 0.0) for s in scores]
    cells = ["mean F1 %.4f" % (sum(f1) / max(len(f1), 1))]
    for label, group in RECALL_GROUPS:
        lines, found = pooled_recall(scores, group)
        if lines:
            cells.append("found %s %.4f of %d" % (label, found / lines, lines))
    return " | ".join(cells)


def candidate(ckpt, cjk, out):
    """Exports ckpt to out/<name>/ unless it is already there; the folder. A model folder (one
    that holds inference.pdmodel, a shipped one say) is read as it is."""
    if os.path.isdir(ckpt) and os.path.exists(os.path.join(ckpt, "inference.pdmodel")):
        return os.path.abspath(ckpt)
    name = os.path.splitext(os.path.basename(ckpt))[0]
    if os.path.basename(os.path.dirname(os.path.abspath(ckpt))) not in ("checkpoints", ""):
        name = os.path.basename(os.path.dirname(os.path.abspath(ckpt))) + "-" + name
    folder = os.path.join(out, name)
    if not os.path.exists(os.path.join(folder, "inference.pdmodel")):
        module = "rec_cjk.export" if cjk else "rec.export"
        r = subprocess.run([sys.executable, "-m", module, "--ckpt", ckpt, "--out", folder],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode:   # the exporter's own warnings are only shown when it fails
            sys.exit("%s failed on %s:\n%s" % (module, ckpt, r.stderr))
    return folder


def out_dir(out, folder, det=None):
    """Where a model folder's predictions go: beside an exported candidate, else under out; read
    with the detector folder det, under out/<det's name>+<folder's name>."""
    if det:
        return os.path.join(out, os.path.basename(os.path.abspath(det)) + "+" + os.path.basename(folder))
    if os.path.dirname(folder) == os.path.abspath(out):
        return folder
    return os.path.join(out, "shipped-" + os.path.basename(folder))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("ckpts", nargs="+")
    ap.add_argument("--cjk", action="store_true")
    ap.add_argument("--sets")
    ap.add_argument("--out", default="/tmp/ketrun-cand")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--det", help="exported detector folder to read with instead of the bundled one")
    a = ap.parse_args()
    sets = (a.sets or (CJK_SETS if a.cjk else LATIN_SETS)).split(",")
    bench = types.SimpleNamespace(**runpy.run_path(os.path.join(REPO, "bench", "evaluate.py")))
    for ckpt in a.ckpts:
        folder = candidate(ckpt, a.cjk, a.out)
        cells, total, all_scores = [], 0.0, []
        where = out_dir(a.out, folder, a.det)
        name = os.path.basename(where) if a.det else os.path.basename(folder)
        for s in sets:
            out = os.path.join(where, "set-" + os.path.basename(s))
            exact, c, scores = read_set(bench, folder, a.cjk, s, out, a.jobs, a.det)
            total += exact
            all_scores.append(scores)
            cells.append("%s %.3f / %.4f" % (os.path.basename(s), exact, c if c is not None else -1))
        print("%-40s %s | sum %.3f | %s" % (name, " | ".join(cells), total, summary(all_scores)), flush=True)

if __name__ == "__main__":
    main()

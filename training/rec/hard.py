"""Near misses: the harvested lines that a checkpoint reads almost but not quite right, gathered
as one more harvest folder, so that a cycle can draw them more often than the rest.

  /usr/bin/python3 -m rec.hard --ckpt CKPT --harvest runs/harvest-a,runs/harvest-b --out runs/hard-x
                               [--cjk] [--jobs 7] [--max-wrong 0.34]        (run from training/)

A line is a near miss when it is read wrong in at least one and at most --max-wrong of its
label's characters (edit distance over label length): wrong enough to teach, not so wrong that
the crop or its label is likely at fault (a merge, a cut line). OUT/crops/ holds hard links to
the harvests' crops (copies where links cannot be made), OUT/labels.tsv their labels, in the
format rec.data.Harvest reads. Each process reads its share of the lines at one thread.
"""
import argparse
import multiprocessing
import os
import shutil
import types

import cv2
import torch

from common.metrics import edit_distance
from rec.data import Harvest
from rec.preprocess import normalize, rec_resize
from rec.validate import reader

#: Widest line read (columns after the resize to 32 rows), as the trainers' MAX_W bounds them.
MAX_COLUMNS = 2048


def _reader(ckpt, cjk):
    """read(BGR crop) -> text with the checkpoint's model in PyTorch at one thread (None for a
    line wider than the trainers take)."""
    torch.set_num_threads(1)
    cv2.setNumThreads(1)
    if cjk:
        from common.charset_cjk import decode_greedy
        from rec_cjk.train import ARCH, build
        read_line = reader(types.SimpleNamespace(ckpt=ckpt, onnx=None),
                           lambda ck: build(arch=ck.get("arch", ARCH)), decode_greedy)
    else:
        from common.charset import NUM_CLASSES, decode_greedy
        from rec.model import ARCHS
        read_line = reader(types.SimpleNamespace(ckpt=ckpt, onnx=None),
                           lambda ck: ARCHS[ck.get("arch", "v2")](NUM_CLASSES), decode_greedy)

    def read(crop):
        img = rec_resize(crop)
        if img.shape[1] > MAX_COLUMNS:
            return None
        return read_line(normalize(img))
    return read


def _near_misses(job):
    """The (path, text) items of one share that are near misses."""
    ckpt, cjk, max_wrong, items = job
    read = _reader(ckpt, cjk)
    out = []
    for path, text in items:
        crop = cv2.imread(path, cv2.IMREAD_COLOR)
        if crop is None or not text:
            continue
        got = read(crop)
        if got is None:
            continue
        e = edit_distance(got, text)
        if 0 < e <= max_wrong * len(text):
            out.append((path, text))
    return out


def gather(ckpt, folders, out, cjk=False, jobs=4, max_wrong=0.34):
    """Writes the near misses of the harvests in `folders` (comma-joined) to `out`; returns
    (lines read, near misses)."""
    items = Harvest(folders).items
    shares = [(ckpt, cjk, max_wrong, items[i::jobs]) for i in range(jobs)]
    # Each reader runs at one thread; a BLAS or OpenMP pool per process would spin beside it, and
    # at 7 processes the lines were read 3 times slower (at 14, 15 times). Spawned workers load
    # those libraries afresh, so the setting has to be in the environment they start with.
    for var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"):
        os.environ[var] = "1"
    with multiprocessing.get_context("spawn").Pool(jobs) as pool:
        misses = [m for part in pool.map(_near_misses, shares) for m in part]
    misses.sort()
    os.makedirs(os.path.join(out, "crops"), exist_ok=True)
    with open(os.path.join(out, "labels.tsv.tmp"), "w", encoding="utf-8") as f:
        for n, (path, text) in enumerate(misses):
            name = "%d.png" % n
            dest = os.path.join(out, "crops", name)
            if os.path.exists(dest):
                os.remove(dest)
            try:
                os.link(path, dest)
            except OSError:
                shutil.copyfile(path, dest)
            f.write("%s\t%s\n" % (name, text))
    os.replace(os.path.join(out, "labels.tsv.tmp"), os.path.join(out, "labels.tsv"))
    return len(items), len(misses)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", required=True)
    ap.add_argument("--harvest", required=True, help="harvest folders, joined by commas")
    ap.add_argument("--out", required=True)
    ap.add_argument("--cjk", action="store_true", help="the checkpoint is a CJK recogniser")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--max-wrong", type=float, default=0.34,
                    help="largest share of the label's characters a near miss gets wrong")
    args = ap.parse_args()
    n, m = gather(args.ckpt, args.harvest, args.out, args.cjk, args.jobs, args.max_wrong)
    print("read %d harvested lines, %d near misses (%.1f %%) in %s" % (n, m, 100.0 * m / max(1, n), args.out))


if __name__ == "__main__":
    main()

"""Export the recogniser to models/rec, check it in cv2.dnn, write the C++ test's references.

  /usr/bin/python3 -m rec.export [--ckpt runs/rec/best.pt] [--fixtures]   (run from training/)
"""
import argparse
import os
import random

import cv2
import numpy as np
import torch

from common.charset import CHARS, NUM_CLASSES, decode_greedy, read_keys
from common.export import check_cv, export, pattern, time_cv
from rec.model import ARCHS, count_macs
from rec.preprocess import normalize, rec_resize

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(REPO, "models", "rec")
FIX = os.path.join(REPO, "tests", "models", "data")
REF_WIDTHS = (320, 48, 1000, 100)       # run in this order by the C++ test
LINE_TEXT = "Export: 42 files, 3.5 MB (done)"


def load(ckpt, export_mode):
    ck = torch.load(ckpt, map_location="cpu")
    m = ARCHS[ck.get("arch", "v2")](NUM_CLASSES, export=export_mode)
    m.load_state_dict(ck["model"])
    return m.eval(), ck


def read_line(model, crop, decode=decode_greedy):
    """The text that a recogniser (of decode's dictionary) reads in a BGR line crop."""
    x = normalize(rec_resize(crop))[None]
    with torch.no_grad():
        return decode(model(torch.from_numpy(x))[0].argmax(1).tolist())


def write_references(model, path, title):
    """The C++ model test's references: the model's output on the fixed pattern input at each of
    REF_WIDTHS, per time step the best class, its score and the blank's score."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("# %s output on the fixed pattern input: per width, per time step:\n" % title)
        f.write("# best class, its score, blank score\n")
        for w in REF_WIDTHS:
            with torch.no_grad():
                y = model(torch.from_numpy(pattern(32, w)))[0].numpy()
            f.write("width %d steps %d classes %d\n" % (w, y.shape[0], y.shape[1]))
            for t in range(y.shape[0]):
                k = int(y[t].argmax())
                f.write("%d %.7g %.7g\n" % (k, y[t, k], y[t, 0]))


def line_fixture(model, path, text, render_crop, seeds, decode=decode_greedy):
    """A synthetic line that the model reads as text, for the end-to-end read check: the one at
    path when the model still reads it (-> crop, True), else the first of seeds whose
    render_crop(random.Random(seed), text=text) is at most 40 rows high and read as text, written
    to path (-> crop, False); (None, False) when no seed gives one."""
    old = cv2.imread(path, cv2.IMREAD_COLOR)
    if old is not None:
        got = read_line(model, old, decode)
        if got == text:
            print("  line fixture: kept %s, read %r" % (old.shape, got))
            return old, True
    for seed in seeds:
        crop, drawn = render_crop(random.Random(seed), text=text)
        if drawn != text or crop.shape[0] > 40:
            continue
        got = read_line(model, crop, decode)
        if got == text:
            cv2.imwrite(path, crop)
            print("  line fixture: seed %d, %s, read %r" % (seed, crop.shape, got))
            return crop, False
    return None, False


def export_checked(model, ck, title, out, widths):
    """Exports model to out and runs the file in cv2.dnn at widths in order against PyTorch,
    printing the checkpoint's step, the model's size and cost and the time at 32x320; the path."""
    print("%s step %s val_cer %s" % (title, ck.get("step"), ck.get("cer")))
    print("  params %.3f M, %.1f M MACs at 32x320" % (sum(p.numel() for p in model.parameters()) / 1e6,
                                                     count_macs(model, 32, 320) / 1e6))
    path = export(model, torch.zeros(1, 3, 32, 320), out, inputs={2: "height", 3: "width"},
                  outputs={1: "steps"})
    check_cv(model, path, [(1, 3, 32, w) for w in widths])
    print("  cv2.dnn 32x320 at 1 thread: %.1f ms" % time_cv(path, (1, 3, 32, 320), 1))
    print("  size %.2f MB -> %s" % (os.path.getsize(path) / 1e6, path))
    return path


def write_fixtures(model):
    write_references(model, os.path.join(FIX, "rec_reference.txt"), "recogniser")
    # The classifier's references are computed on the same file, so a line that the new model
    # still reads is kept.
    from rec.synth import render_crop
    crop, kept = line_fixture(model, os.path.join(FIX, "line.png"), LINE_TEXT, render_crop, range(200))
    if crop is None:
        raise RuntimeError("no readable line fixture found")
    if not kept:
        print("  the classifier's references need refreshing: cls.export --fixtures")
    return crop


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", default=os.path.join(HERE, "..", "runs", "rec", "best.pt"))
    ap.add_argument("--fixtures", action="store_true")
    ap.add_argument("--out", default=OUT, help="model folder (default models/rec)")
    args = ap.parse_args()
    assert read_keys() == CHARS, "models/ketrun_keys_v1.txt is not dictionary v1"
    model, ck = load(args.ckpt, True)
    export_checked(model, ck, "recogniser", args.out, (10, 37, 100, 320, 777, 2000, 64, 320))
    if args.fixtures:
        write_fixtures(model)


if __name__ == "__main__":
    main()

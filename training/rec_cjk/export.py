"""Export the CJK recogniser to models/rec_cjk, check it in cv2.dnn, write the C++ test's references.

  /usr/bin/python3 -m rec_cjk.export [--ckpt runs/cjk1/best.pt] [--fixtures]   (run from training/)

The check runs one loaded cv2.dnn net over widths 10 ... 2000 in order against PyTorch (OpenCV
re-allocates the net at every new size, and a wrongly folded layer shows only from the second
size on). --fixtures rewrites tests/models_cjk/data: the pattern outputs at several widths and a
synthetic CJK line that the model reads correctly.
"""
import argparse
import os
import random

import cv2
import torch

from common.charset_cjk import CHARS, KEYS_PATH, decode_greedy, read_keys
from common.export import check_cv, export, pattern, time_cv
from rec.model import count_macs
from rec.preprocess import normalize, rec_resize
from rec_cjk.train import build

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(REPO, "models", "rec_cjk")
FIX = os.path.join(REPO, "tests", "models_cjk", "data")
REF_WIDTHS = (320, 48, 1000, 100)       # run in this order by the C++ test
LINE_TEXT = "设置：已保存 3 个文件 (OK)"


def load(ckpt, export_mode):
    ck = torch.load(ckpt, map_location="cpu")
    m = build(export=export_mode)
    m.load_state_dict(ck["model"])
    return m.eval(), ck


def read_line(model, crop):
    x = normalize(rec_resize(crop))[None]
    with torch.no_grad():
        return decode_greedy(model(torch.from_numpy(x))[0].argmax(1).tolist())


def write_fixtures(model):
    os.makedirs(FIX, exist_ok=True)
    with open(os.path.join(FIX, "rec_cjk_reference.txt"), "w") as f:
        f.write("# CJK recogniser output on the fixed pattern input: per width, per time step:\n")
        f.write("# best class, its score, blank score\n")
        for w in REF_WIDTHS:
            with torch.no_grad():
                y = model(torch.from_numpy(pattern(32, w)))[0].numpy()
            f.write("width %d steps %d classes %d\n" % (w, y.shape[0], y.shape[1]))
            for t in range(y.shape[0]):
                k = int(y[t].argmax())
                f.write("%d %.7g %.7g\n" % (k, y[t, k], y[t, 0]))
    path = os.path.join(FIX, "line_cjk.png")
    old = cv2.imread(path, cv2.IMREAD_COLOR)
    if old is not None and read_line(model, old) == LINE_TEXT:
        print("  line fixture: kept %s" % (old.shape,))
        return
    from rec_cjk.synth import render_crop
    for seed in range(300):
        crop, text = render_crop(random.Random(seed), text=LINE_TEXT)
        if text != LINE_TEXT or crop.shape[0] > 40:
            continue
        got = read_line(model, crop)
        if got == LINE_TEXT:
            cv2.imwrite(path, crop)
            print("  line fixture: seed %d, %s, read %r" % (seed, crop.shape, got))
            return
    print("  no readable line fixture found: the model does not read %r yet" % LINE_TEXT)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", default=os.path.join(HERE, "..", "runs", "cjk1", "best.pt"))
    ap.add_argument("--fixtures", action="store_true")
    args = ap.parse_args()
    assert read_keys(KEYS_PATH) == CHARS
    model, ck = load(args.ckpt, True)
    print("CJK recogniser step %s val_cer %s" % (ck.get("step"), ck.get("cer")))
    print("  params %.3f M, %.1f M MACs at 32x320" % (sum(p.numel() for p in model.parameters()) / 1e6,
                                                     count_macs(model, 32, 320) / 1e6))
    path = export(model, torch.zeros(1, 3, 32, 320), OUT, inputs={2: "height", 3: "width"},
                  outputs={1: "steps"})
    check_cv(model, path, [(1, 3, 32, w) for w in (10, 37, 100, 320, 777, 2000, 64, 320, 13)])
    print("  cv2.dnn 32x320 at 1 thread: %.1f ms" % time_cv(path, (1, 3, 32, 320), 1))
    print("  size %.2f MB -> %s" % (os.path.getsize(path) / 1e6, path))
    if args.fixtures:
        write_fixtures(model)


if __name__ == "__main__":
    main()

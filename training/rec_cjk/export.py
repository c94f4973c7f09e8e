"""Export the CJK recogniser to models/rec_cjk, check it in cv2.dnn, write the C++ test's references.

  /usr/bin/python3 -m rec_cjk.export [--ckpt runs/cjk1/best.pt] [--fixtures] [--out DIR]
  (run from training/)

The check runs one loaded cv2.dnn net over widths 10 ... 2000 in order against PyTorch (OpenCV
re-allocates the net at every new size, and a wrongly folded layer shows only from the second
size on). --fixtures rewrites tests/models_cjk/data: the pattern outputs at several widths and a
synthetic CJK line that the model reads correctly.
"""
import argparse
import os

import torch

from common.charset_cjk import CHARS, KEYS_PATH, decode_greedy, read_keys
from rec.export import export_checked, line_fixture, write_references
from rec_cjk.train import ARCH, build

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(REPO, "models", "rec_cjk")
FIX = os.path.join(REPO, "tests", "models_cjk", "data")
LINE_TEXT = "设置：已保存 3 个文件 (OK)"


def load(ckpt, export_mode):
    ck = torch.load(ckpt, map_location="cpu")
    m = build(export=export_mode, arch=ck.get("arch", ARCH))
    m.load_state_dict(ck["model"])
    return m.eval(), ck


def write_fixtures(model):
    write_references(model, os.path.join(FIX, "rec_cjk_reference.txt"), "CJK recogniser")
    from rec_cjk.synth import render_crop
    crop, _ = line_fixture(model, os.path.join(FIX, "line_cjk.png"), LINE_TEXT, render_crop, range(300),
                           decode_greedy)
    if crop is None:
        print("  no readable line fixture found: the model does not read %r yet" % LINE_TEXT)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", default=os.path.join(HERE, "..", "runs", "cjk1", "best.pt"))
    ap.add_argument("--fixtures", action="store_true")
    ap.add_argument("--out", default=OUT, help="model folder to write (a candidate's, for trying it)")
    args = ap.parse_args()
    assert read_keys(KEYS_PATH) == CHARS
    model, ck = load(args.ckpt, True)
    export_checked(model, ck, "CJK recogniser", args.out, (10, 37, 100, 320, 777, 2000, 64, 320, 13))
    if args.fixtures:
        write_fixtures(model)


if __name__ == "__main__":
    main()

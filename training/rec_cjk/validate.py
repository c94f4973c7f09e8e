"""The CJK recogniser on our own validation lines: synthetic crops from a seed that training
never uses (all faces, renderers, margins, widgets and degradations of rec_cjk.synth), read by
a checkpoint (PyTorch) or by an exported model (cv2.dnn, as the engine runs it).

  /usr/bin/python3 -m rec_cjk.validate [--ckpt runs/cjk1/best.pt | --onnx ../models/rec_cjk/inference.pdmodel]
                                       [--lines 2000] [--show 20]       (run from training/)

Prints line CER and the share of lines read exactly, overall and by script of the line
(Latin lines are those without a CJK character).
"""
import argparse
import os
import random
import re

import cv2
import numpy as np
import torch

from common.charset_cjk import decode_greedy
from rec.validate import report, reader
from rec_cjk.data import make_sample, validation_mix
from rec_cjk.train import ARCH, build

SEED = 20261223
_KANA = re.compile("[\u3041-\u30ff]")
_HAN = re.compile("[\u3400-\u9fff\uf900-\ufaff]")


def lines(n, seed=SEED):
    rng = random.Random(seed)
    np.random.seed(seed % (2 ** 31))
    with validation_mix():
        return [make_sample(rng)[::2] for _ in range(n)]


def kind(text):
    if _KANA.search(text):
        return "japanese"
    if _HAN.search(text):
        return "chinese"
    return "latin"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", default=os.path.join(os.path.dirname(__file__), "..", "runs", "cjk1", "best.pt"))
    ap.add_argument("--onnx")
    ap.add_argument("--lines", type=int, default=2000)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--show", type=int, default=0)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    cv2.setNumThreads(args.threads)
    read = reader(args, lambda ck: build(arch=ck.get("arch", ARCH)), decode_greedy)
    report(lines(args.lines), read, ("all", "chinese", "japanese", "latin"), lambda text: (kind(text),), args.show)


if __name__ == "__main__":
    main()

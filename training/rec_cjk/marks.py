"""How well the CJK recogniser tells the voiced kana marks from the half-voiced ones (バ / パ):
katakana words that hold a half-voiced kana (common.text_cjk's loanwords and katakana words), and
the same words with every half-voiced kana made voiced, rendered as training renders them (all
faces, sizes, renderers and degradations; a seed that training never uses).

  /usr/bin/python3 -m rec_cjk.marks --ckpt checkpoints/rec_cjk_v10.pt [--words 400]   (from training/)

Prints, for each half, the share of words read exactly and the share whose only errors are
marks read the other way. The voiced half is mostly not real words, so the model's sense of
words pulls it towards the half-voiced reading; compare checkpoints, not the two halves.
"""
import argparse
import collections
import random
import types

import numpy as np
import torch

from common import text_cjk
from common.charset_cjk import decode_greedy, encode
from rec import data as rec_data
from rec.validate import reader
from rec_cjk.data import TIME_STRIDE
from rec_cjk.synth import render_crop
from rec_cjk.train import ARCH, build

SEED = 4242
HALF_VOICED = "ぱぴぷぺぽパピプペポ"
VOICED = "ばびぶべぼバビブベボ"
_TO_VOICED = str.maketrans(HALF_VOICED, VOICED)


def words(n, seed=SEED):
    """n (normalised array, text, half) samples; half is "half-voiced" or "voiced", alternating."""
    rng = random.Random(seed)
    np.random.seed(seed % (2 ** 31))
    pool = text_cjk._load()["loan_marked"]
    out = []
    for i in range(n):
        w = rng.choice(pool)
        half = "voiced" if i % 2 else "half-voiced"
        if half == "voiced":
            w = w.translate(_TO_VOICED)
        arr, _, text = rec_data.line_sample(rng, lambda r: render_crop(r, text=w), encode, TIME_STRIDE)
        out.append((arr, text, half))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", required=True)
    ap.add_argument("--words", type=int, default=400)
    ap.add_argument("--threads", type=int, default=3)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    read = reader(types.SimpleNamespace(ckpt=args.ckpt, onnx=None),
                  lambda ck: build(arch=ck.get("arch", ARCH)), decode_greedy)
    count = collections.Counter()
    for arr, text, half in words(args.words):
        got = read(arr)
        count[half] += 1
        if got == text:
            count[half, "exact"] += 1
        elif got.translate(_TO_VOICED) == text.translate(_TO_VOICED):
            count[half, "marks"] += 1
    for half in ("half-voiced", "voiced"):
        n = max(1, count[half])
        print("%-11s words %4d  exact %.3f  only the marks wrong %.3f"
              % (half, count[half], count[half, "exact"] / n, count[half, "marks"] / n))


if __name__ == "__main__":
    main()

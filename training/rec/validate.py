"""The recogniser on our own validation lines: 5000 synthetic crops from a seed that training
never uses (all renderers, margins, widgets and degradations of rec.synth), read by a checkpoint
(PyTorch) or by an exported model (cv2.dnn, as the engine runs it).

  /usr/bin/python3 -m rec.validate [--ckpt runs/rec3/best.pt | --onnx models/rec/inference.pdmodel]
                                   [--lines 5000]        (run from training/)

Prints line CER, the share of lines read exactly, and both for short items (<= 3 characters) and
for lines whose text mixes case; --show N prints the first N misread lines. --screen-text reads
5000 lines of common.screen_text instead (another never-trained seed), with their own groups.
"""
import argparse
import os
import random

import cv2
import numpy as np
import torch

from common.charset import NUM_CLASSES, decode_greedy
from common.metrics import edit_distance
from rec.data import make_sample
from rec.model import ARCHS

SEED = 20261222
#: Seed of the --screen-text lines (never used in training either).
SCREEN_SEED = 20261223


def lines(n, seed=SEED, screen_share=0.0):
    rng = random.Random(seed)
    np.random.seed(seed % (2 ** 31))
    return [make_sample(rng, screen_share=screen_share)[::2] for _ in range(n)]   # (normalised array, text)


def reader(args, build, decode):
    """read(normalised 3 x 32 x W array) -> text: the exported model args.onnx in cv2.dnn when it is
    given, else the checkpoint args.ckpt in PyTorch with the model build(checkpoint) makes."""
    if args.onnx:
        net = cv2.dnn.readNetFromONNX(args.onnx)

        def read(a):
            net.setInput(a[None])
            return decode(net.forward()[0].argmax(1).tolist())
        return read
    ck = torch.load(args.ckpt, map_location="cpu")
    model = build(ck).eval()
    model.load_state_dict(ck["model"])

    def read(a):
        with torch.no_grad():
            return decode(model(torch.from_numpy(a)[None])[:, 0].argmax(1).tolist())
    return read


def report(samples, read, names, groups_of, show=0):
    """Reads each (array, text) of samples and prints, for each group in names ("all" and those
    that groups_of(text) names), its lines, the share read exactly and the CER; before that the
    first `show` misread lines."""
    groups = {k: [0, 0, 0, 0] for k in names}
    shown = 0
    for a, text in samples:
        got = read(a)
        e = edit_distance(got, text)
        for k in ["all"] + list(groups_of(text)):
            g = groups[k]
            g[0] += 1
            g[1] += e == 0
            g[2] += e
            g[3] += len(text)
        if e and shown < show:
            print("  %r -> %r" % (text, got))
            shown += 1
    width = max(len(k) for k in names) + 1
    for k, (n, ok, e, c) in groups.items():
        print("%-*s lines %5d  exact %.3f  CER %.4f" % (width, k, n, ok / max(1, n), e / max(1, c)))


def latin_groups(text):
    """Short items (at most 3 characters) and lines that mix upper and lower case."""
    if len(text) <= 3:
        yield "short"
    if any(c.isupper() for c in text) and any(c.islower() for c in text):
        yield "mixed case"


def screen_groups(text):
    """Lines that end in a period, that start with "-", "_", "#" or "*", that hold a sentence end
    followed by more text, and that hold an underscore."""
    if text.endswith("."):
        yield "ends in ."
    if text[:1] in "-_#*":
        yield "starts with - _ # *"
    if any(text[i] in ".?!" and text[i + 1] == " " for i in range(len(text) - 1)):
        yield "sentence end inside"
    if "_" in text:
        yield "underscore"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", default=os.path.join(os.path.dirname(__file__), "..", "runs", "rec3", "best.pt"))
    ap.add_argument("--onnx")
    ap.add_argument("--lines", type=int, default=5000)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--show", type=int, default=0)
    ap.add_argument("--screen-text", action="store_true",
                    help="lines of running text, options, change logs and code instead (another seed)")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    cv2.setNumThreads(args.threads)
    read = reader(args, lambda ck: ARCHS[ck.get("arch", "v2")](NUM_CLASSES), decode_greedy)
    if args.screen_text:
        report(lines(args.lines, SCREEN_SEED, screen_share=1.0), read,
               ("all", "ends in .", "starts with - _ # *", "sentence end inside", "underscore"),
               screen_groups, args.show)
    else:
        report(lines(args.lines), read, ("all", "short", "mixed case"), latin_groups, args.show)


if __name__ == "__main__":
    main()

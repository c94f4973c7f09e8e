"""How well a recogniser reads each font family: the same synthetic lines as training draws them
(rec.data.make_sample: all renderers, sizes, margins and degradations, half of them screen text),
or with --clean lines as a clean screen shows them, but every line in one family, read by a
checkpoint in PyTorch. Lines come from a seed that training never uses, the same for every
family, so families are compared on the same texts.

  /usr/bin/python3 -m rec.fontcheck --ckpt checkpoints/rec_v19.pt --out runs/fontcheck-v19.json
                                    [--lines 250] [--jobs 6] [--clean]      (run from training/)

Prints the families from the worst read to the best; --out writes
{"ckpt", "lines", "seed", "clean", "families": {family: {"exact", "cer"}}}, from which
common.fonts.family_weights gives rec.train --font-weights and rec.harvest --font-weights the
draw weights of the families.
"""
import argparse
import json
import multiprocessing
import random

import numpy as np
import torch

from common import fonts as fontlib
from common.charset import NUM_CLASSES, decode_greedy
from common.metrics import edit_distance
from common.screen_text import screen_line
from common.text import random_line
from rec import data, synth
from rec.data import MAX_W
from rec.preprocess import normalize, rec_resize
from rec.model import ARCHS

#: Seed of the lines (never used in training or in rec.validate).
SEED = 20270103
#: Share of the lines whose text is screen text (running text, options, change logs, code).
SCREEN_SHARE = 0.5

#: Text sizes (px) of the --clean lines.
CLEAN_SIZES = (10, 18)

_model = None


def _load(ckpt):
    global _model
    torch.set_num_threads(1)
    ck = torch.load(ckpt, map_location="cpu")
    _model = ARCHS[ck.get("arch", "v3")](NUM_CLASSES).eval()
    _model.load_state_dict(ck["model"])


def _clean_sample(rng, paths):
    """(normalised array, text) of one clean line (synth.render_clean) in one of paths, at a
    screen's text size, its text covered by the font."""
    while True:
        t = (screen_line(rng, max_len=rng.choice((25, 40, 60))) if rng.random() < SCREEN_SHARE
             else random_line(rng, max_len=rng.choice((12, 25, 40))))
        path = paths[rng.randrange(len(paths))]
        if not t.strip() or not fontlib.covers(path, t):
            continue
        crop = synth.render_clean(rng, path, rng.randint(*CLEAN_SIZES), t)
        if crop is None:
            continue
        img = rec_resize(crop)
        if 8 <= img.shape[1] <= MAX_W:
            return normalize(img), t


def _family(job):
    """(family, exact share, CER) of `lines` lines drawn in that family only."""
    name, paths, lines, clean = job
    synth.restrict_families([(name, paths)])
    rng = random.Random(SEED)
    np.random.seed(SEED % (2 ** 31))
    ok = errors = chars = 0
    for _ in range(lines):
        if clean:
            arr, text = _clean_sample(rng, paths)
        else:
            arr, _, text = data.make_sample(rng, screen_share=SCREEN_SHARE)
        with torch.no_grad():
            got = decode_greedy(_model(torch.from_numpy(arr)[None])[:, 0].argmax(1).tolist())
        e = edit_distance(got, text)
        ok += e == 0
        errors += e
        chars += len(text)
    return name, ok / lines, errors / max(1, chars)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", required=True)
    ap.add_argument("--lines", type=int, default=250, help="lines per family")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--clean", action="store_true",
                    help="clean lines as screens show them (rec.synth.render_clean, %d-%d px) instead of "
                         "training's mix" % CLEAN_SIZES)
    ap.add_argument("--out")
    args = ap.parse_args()
    jobs = [(name, paths, args.lines, args.clean) for name, paths in synth.families()]
    with multiprocessing.Pool(args.jobs, initializer=_load, initargs=(args.ckpt,)) as pool:
        rows = pool.map(_family, jobs, chunksize=1)
    for name, exact, cer in sorted(rows, key=lambda r: (r[1], -r[2])):
        print("%-28s exact %.3f  CER %.4f" % (name, exact, cer))
    print("mean exact %.3f over %d families" % (sum(r[1] for r in rows) / len(rows), len(rows)))
    if args.out:
        with open(args.out, "w") as f:
            json.dump({"ckpt": args.ckpt, "lines": args.lines, "seed": SEED, "clean": args.clean,
                       "families": {n: {"exact": round(e, 4), "cer": round(c, 5)} for n, e, c in rows}},
                      f, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()

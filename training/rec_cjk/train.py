"""Train the CJK recogniser (CTC, dictionary cjk_v1, Recognizer v3 with time stride 4).

Resumes from <run-dir>/last.pt when it exists; --init starts from a checkpoint's weights: a CJK
one as it is, a Latin (dictionary v1) one with its backbone and LSTM, and its output rows for
the blank, v1's entries and the space placed at their classes in cjk_v1 (v1's entries lead
the dictionary, so they keep their indices; the space moves to the end).

  OPENBLAS_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE /usr/bin/python3 -m rec_cjk.train \
      --run-dir runs/cjk1 --init ../training/runs/rec3/best.pt      (run from training/)
"""
import argparse
import functools
import os

import torch

from common import charset as v1
from common import text_cjk
from common.charset_cjk import NUM_CLASSES, SPACE_CLASS, decode_greedy
from common.runinfo import run_line
from rec import loop
from rec.model import Recognizer, widen_checked
from rec_cjk.data import TIME_STRIDE, RecBatches, fixed_set

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_DIR = os.path.join(HERE, "..", "runs", "cjk1")
#: Seed of the validation lines that checkpoints are chosen on (training seeds never reach it).
VAL_SEED = 880001
ARCH = "v3s4"
#: Shape of each architecture (rec.model.Recognizer's stage widths, stem width and residual blocks
#: at the stem's 16 rows); "v3s4w" is half as wide again, for the Han characters' strokes,
#: "v3s4x2" twice as wide, "v3s4x2h" that with a stem twice as wide and two blocks at 16 rows,
#: where the strokes of small characters are still apart.
X2 = (128, 256, 384, 512)
ARCHS = {"v3s4": dict(widths=Recognizer.WIDTHS), "v3s4w": dict(widths=(96, 192, 288, 384)),
         "v3s4x2": dict(widths=X2), "v3s4x2h": dict(widths=X2, stem=48, hires=2)}


def build(export=False, arch=ARCH):
    return Recognizer(NUM_CLASSES, export=export, time_stride=TIME_STRIDE, **ARCHS[arch])


def init_from(model, path):
    ck = torch.load(path, map_location="cpu")
    sd = ck["model"]
    own = model.state_dict()
    w, b = sd.get("fc.weight"), sd.get("fc.bias")
    if w is not None and w.shape[0] == NUM_CLASSES:
        if set(own) == set(sd) and all(own[k].shape == v.shape for k, v in sd.items()):
            model.load_state_dict(sd)
            return "all layers"
        # A wider or deeper architecture from a CJK checkpoint: it starts computing what that did.
        try:
            return widen_checked(model, build(arch=ck.get("arch", ARCH)), sd)
        except ValueError as e:
            raise SystemExit("%s: %s" % (path, e))
    for k, v in sd.items():
        if not k.startswith("fc.") and k in own:
            if own[k].shape != v.shape:   # a Latin checkpoint starts the narrow arch only
                raise SystemExit("%s: %s is %s, --arch needs %s" % (path, k, tuple(v.shape), tuple(own[k].shape)))
            own[k] = v
    if w is not None and w.shape[0] == v1.NUM_CLASSES and w.shape[1:] == own["fc.weight"].shape[1:]:
        n = v1.NUM_CLASSES - 1                      # blank + v1's entries keep their indices
        own["fc.weight"][:n] = w[:n]
        own["fc.bias"][:n] = b[:n]
        own["fc.weight"][SPACE_CLASS] = w[v1.SPACE_CLASS]
        own["fc.bias"][SPACE_CLASS] = b[v1.SPACE_CLASS]
        # New classes start no likelier than the rarest old one.
        own["fc.bias"][n:SPACE_CLASS] = b[1:n].min()
    model.load_state_dict(own)
    return "backbone, LSTM and v1's output rows"


def main():
    ap = argparse.ArgumentParser()
    loop.add_options(ap, steps=8000, batch=32, val=600, eval_every=250, run_dir=RUN_DIR, harvest_share=0.35,
                     harvest_help="folders of engine-cut CJK line crops (rec.harvest --cjk), comma-separated")
    ap.add_argument("--init", help="start from this checkpoint's weights (a fresh optimiser and schedule); "
                    "a narrower CJK checkpoint widens into --arch")
    ap.add_argument("--arch", choices=sorted(ARCHS), default=ARCH)
    ap.add_argument("--screen-text", type=float, default=0.0,
                    help="share of rendered lines whose text is a help text's or manual's "
                         "(common.text_cjk.screen_line)")
    ap.add_argument("--loanwords", type=float, default=text_cjk.LOAN_SHARE,
                    help="share of the Japanese katakana words drawn from loanwords "
                         "(common.text_cjk.LOAN_SHARE)")
    args = ap.parse_args()
    text_cjk.LOAN_SHARE = args.loanwords  # loader processes are forked after this

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    print(run_line(vars(args), classes=NUM_CLASSES), flush=True)
    loop.run(args, build(arch=args.arch), args.arch, init_from, fixed_set(args.val, seed=VAL_SEED),
             functools.partial(RecBatches, screen_share=args.screen_text), decode_greedy, time_stride=TIME_STRIDE)


if __name__ == "__main__":
    main()

"""Train the recogniser (CTC). Resumes from runs/rec/last.pt when it exists.

  /usr/bin/python3 -m rec.train --steps 12000      (run from training/)
"""
import argparse
import functools
import os

import torch

from common.charset import NUM_CLASSES, decode_greedy
from common.fonts import family_weights
from common.runinfo import run_line
from rec import loop, synth
from rec.data import RecBatches, fixed_set
from rec.model import ARCHS, narrow_lstm_into, widen_checked, widen_lstm_into

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_DIR = os.path.join(HERE, "..", "runs", "rec")


def init_from(model, path):
    ck = torch.load(path, map_location="cpu")
    own = model.state_dict()
    hh = ck["model"].get("rnn.weight_hh_l0")
    if hh is not None and hh.shape[1] > model.hidden:
        # A narrower LSTM from a wider one: the units that matter most are kept.
        try:
            return narrow_lstm_into(model, ck["model"])
        except ValueError as e:
            raise SystemExit("%s: %s" % (path, e))
    if hh is not None and hh.shape[1] < model.hidden:
        # A wider LSTM from a narrower one: the added units start silent.
        try:
            return widen_lstm_into(model, ck["model"])
        except ValueError as e:
            raise SystemExit("%s: %s" % (path, e))
    if any(k in own and own[k].shape != v.shape for k, v in ck["model"].items()):
        # A wider arch from a narrower checkpoint: it starts computing what that did.
        try:
            return widen_checked(model, ARCHS[ck.get("arch", "v3")](NUM_CLASSES), ck["model"])
        except ValueError as e:
            raise SystemExit("%s: %s" % (path, e))
    # A deeper arch starts from a shallower checkpoint: its added layers keep their own
    # initialisation (gated to zero, so the start computes what the checkpoint did).
    missing, unexpected = model.load_state_dict(ck["model"], strict=False)
    if unexpected:
        raise SystemExit("checkpoint %s has weights that this arch lacks: %s" % (path, unexpected))
    return "new: %s" % sorted({k.split(".")[0] for k in missing})


def main():
    ap = argparse.ArgumentParser()
    loop.add_options(ap, steps=12000, batch=48, val=500, eval_every=500, run_dir=RUN_DIR, harvest_share=0.4,
                     harvest_help="folder of engine-cut line crops from rec/harvest.py to mix in "
                                  "(several: comma-separated)")
    ap.add_argument("--init", help="start from this checkpoint's weights (a fresh optimiser and schedule)")
    ap.add_argument("--arch", default="v3", choices=sorted(ARCHS))
    ap.add_argument("--screen-text", type=float, default=0.0,
                    help="share of rendered lines whose text is common.screen_text's (running text, "
                         "options, change logs, code)")
    ap.add_argument("--tight-ends", type=float, default=0.0,
                    help="share of rendered lines whose box ends flush with the first or last glyph's ink "
                         "(rec.synth._engine_crop)")
    ap.add_argument("--codes", type=float, default=0.0,
                    help="share of the other rendered lines whose text holds code tokens (common.screen_text."
                         "coded_line: hashes, versions, character sets, part numbers)")
    ap.add_argument("--keep-small", type=float, default=0.0,
                    help="share of the down-scaled rendered lines left at their reduced size "
                         "(rec.synth.keep_small: a screen captured at a reduced scale)")
    ap.add_argument("--font-weights", metavar="REPORT",
                    help="draw font families by how often they are misread: a report of rec.fontcheck --out "
                         "(its checkpoint: the one trained from)")
    ap.add_argument("--font-cap", type=float, default=3.0,
                    help="with --font-weights: a family is drawn at most this many times more (or less) often "
                         "than with equal weights")
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    print(run_line(vars(args)), flush=True)
    model = ARCHS[args.arch](NUM_CLASSES)
    val = fixed_set(args.val, seed=777001)      # the same validation lines whatever the weights
    synth.keep_small(args.keep_small)
    if args.font_weights:
        weights = family_weights(args.font_weights, args.font_cap)
        synth.weight_families(weights)
        print("font families weighted from %s: %s" % (args.font_weights, ", ".join(
            "%s %.2f" % kv for kv in sorted(weights.items(), key=lambda kv: -kv[1])[:8])), flush=True)
    loop.run(args, model, args.arch, init_from, val,
             functools.partial(RecBatches, screen_share=args.screen_text, tight=args.tight_ends, codes=args.codes), decode_greedy)


if __name__ == "__main__":
    main()

"""Train the CJK recogniser (CTC, dictionary cjk_v1, Recognizer v3 with time stride 4).

Resumes from <run-dir>/last.pt when it exists; --init starts from a checkpoint's weights: a CJK
one as it is, a Latin (dictionary v1) one with its backbone and LSTM, and its output rows for
the blank, v1's entries and the space placed at their classes in cjk_v1 (v1's entries lead
the dictionary, so they keep their indices; the space moves to the end).

  OPENBLAS_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE /usr/bin/python3 -m rec_cjk.train \
      --run-dir runs/cjk1 --init ../training/runs/rec3/best.pt      (run from training/)
"""
import argparse
import os
import time

import torch
import torch.nn.functional as F

from common import charset as v1
from common.charset_cjk import NUM_CLASSES, SPACE_CLASS, decode_greedy
from common.metrics import cer
from rec.data import Harvest
from rec.model import Recognizer, out_len, widen_into
from common.runinfo import run_line
from rec.train import lr_at
from rec_cjk.data import TIME_STRIDE, RecBatches, fixed_set

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_DIR = os.path.join(HERE, "..", "runs", "cjk1")
#: Seed of the validation lines that checkpoints are chosen on (training seeds never reach it).
VAL_SEED = 880001
ARCH = "v3s4"
#: Stage widths of each architecture (rec.model.Recognizer); "v3s4w" is half as wide again, for
#: the Han characters' strokes.
ARCHS = {"v3s4": Recognizer.WIDTHS, "v3s4w": (96, 192, 288, 384)}


def build(export=False, arch=ARCH):
    return Recognizer(NUM_CLASSES, export=export, time_stride=TIME_STRIDE, widths=ARCHS[arch])


def init_from(model, path):
    ck = torch.load(path, map_location="cpu")
    sd = ck["model"]
    own = model.state_dict()
    w, b = sd.get("fc.weight"), sd.get("fc.bias")
    if w is not None and w.shape[0] == NUM_CLASSES:
        if all(own[k].shape == v.shape for k, v in sd.items() if k in own):
            model.load_state_dict(sd)
            return "all layers"
        # A wider architecture from a narrower CJK checkpoint: it starts computing what that did.
        widened = widen_into(model, sd)
        narrow = build(arch=ck.get("arch", ARCH)).eval()
        narrow.load_state_dict(sd)
        model.eval()
        with torch.no_grad():
            x = torch.randn(2, 3, 32, 96)
            diff = (model(x) - narrow(x)).abs().max().item()
        model.train()
        if diff > 1e-3:
            raise SystemExit("widening %s changed the output by %g" % (path, diff))
        return "all layers, %d widened (output unchanged within %.1e)" % (len(widened), diff)
    for k, v in sd.items():
        if not k.startswith("fc.") and k in own and own[k].shape == v.shape:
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


def evaluate(model, val):
    model.eval()
    pairs = []
    with torch.no_grad():
        for a, t in val:
            y = model(torch.from_numpy(a)[None])
            pairs.append((decode_greedy(y[:, 0].argmax(1).tolist()), t))
    model.train()
    return cer(pairs), pairs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--steps", type=int, default=8000)
    ap.add_argument("--batch", type=int, default=32)
    ap.add_argument("--lr", type=float, default=2e-3)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--val", type=int, default=600)
    ap.add_argument("--eval-every", type=int, default=250)
    ap.add_argument("--run-dir", default=RUN_DIR)
    ap.add_argument("--init", help="start from this checkpoint's weights (a fresh optimiser and schedule); "
                    "a narrower CJK checkpoint widens into --arch")
    ap.add_argument("--arch", choices=sorted(ARCHS), default=ARCH)
    ap.add_argument("--harvest", help="folders of engine-cut CJK line crops (rec.harvest --cjk), comma-separated")
    ap.add_argument("--harvest-share", type=float, default=0.35, help="share of lines drawn from --harvest")
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    print(run_line(vars(args), classes=NUM_CLASSES), flush=True)
    os.makedirs(args.run_dir, exist_ok=True)
    last = os.path.join(args.run_dir, "last.pt")

    model = build(arch=args.arch)
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=0.01)
    step, best = 0, 1e9
    if os.path.exists(last):
        ck = torch.load(last, map_location="cpu")
        if ck.get("arch", ARCH) != args.arch:
            raise SystemExit("%s holds a %s run, not --arch %s" % (last, ck.get("arch", ARCH), args.arch))
        model.load_state_dict(ck["model"])
        opt.load_state_dict(ck["opt"])
        step, best = ck["step"], ck.get("best", 1e9)
        torch.set_rng_state(ck["torch_rng"])
        print("resumed at step", step, flush=True)
    elif args.init:
        print("initialised from %s: %s" % (args.init, init_from(model, args.init)), flush=True)

    val = fixed_set(args.val, seed=VAL_SEED)
    harvest = Harvest(args.harvest) if args.harvest else None
    if harvest is not None:
        print("harvested crops: %d from %s, share %.2f" % (len(harvest.items), args.harvest,
                                                           args.harvest_share), flush=True)
    ds = RecBatches(args.batch, seed=args.seed * 100003 + step,   # a resumed run sees new lines
                    harvest=harvest, share=args.harvest_share)
    dl = torch.utils.data.DataLoader(ds, batch_size=None, num_workers=args.workers,
                                     prefetch_factor=4 if args.workers else 2,
                                     persistent_workers=bool(args.workers))
    ctc = torch.nn.CTCLoss(blank=0, zero_infinity=True)
    model.train()
    t0, lsum, n = time.time(), 0.0, 0
    for x, widths, labels, lens, _ in dl:
        if step >= args.steps:
            break
        for g in opt.param_groups:
            g["lr"] = lr_at(step, args.steps, args.lr)
        lp = F.log_softmax(model(x), dim=2)
        il = torch.clamp(out_len(widths, TIME_STRIDE), max=lp.shape[0])
        loss = ctc(lp, labels, il, lens)
        opt.zero_grad(set_to_none=True)
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)
        opt.step()
        step += 1
        lsum += loss.item()
        n += 1
        if step % 50 == 0:
            print("step %d loss %.4f lr %.2e %.2f steps/s" % (step, lsum / n, opt.param_groups[0]["lr"],
                                                              n / (time.time() - t0)), flush=True)
            t0, lsum, n = time.time(), 0.0, 0
        if step % args.eval_every == 0 or step == args.steps:
            c, pairs = evaluate(model, val)
            ck = {"model": model.state_dict(), "opt": opt.state_dict(), "step": step, "arch": args.arch,
                  "best": min(best, c), "torch_rng": torch.get_rng_state()}
            torch.save(ck, last + ".tmp")
            os.replace(last + ".tmp", last)
            if c < best:
                best = c
                torch.save({"model": model.state_dict(), "step": step, "cer": c, "arch": args.arch},
                           os.path.join(args.run_dir, "best.pt"))
            exact = sum(p == t for p, t in pairs) / max(1, len(pairs))
            print("eval step %d val_cer %.4f exact %.3f best %.4f | %r -> %r" % (
                step, c, exact, best, pairs[0][1], pairs[0][0]), flush=True)
            t0 = time.time()
    print("done at step", step, flush=True)


if __name__ == "__main__":
    main()

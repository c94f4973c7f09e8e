"""Train the recogniser (CTC). Resumes from runs/rec/last.pt when it exists.

  /usr/bin/python3 -m rec.train --steps 12000      (run from training/)
"""
import argparse
import math
import os
import time

import torch
import torch.nn.functional as F

from common.charset import NUM_CLASSES, decode_greedy
from common.metrics import cer
from common.runinfo import run_line
from rec.data import Harvest, RecBatches, fixed_set
from rec.model import ARCHS, out_len

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_DIR = os.path.join(HERE, "..", "runs", "rec")


def lr_at(step, total, base, warm=300):
    if step < warm:
        return base * (step + 1) / warm
    p = min(1.0, (step - warm) / max(1, total - warm))
    return base * (0.03 + 0.97 * 0.5 * (1 + math.cos(math.pi * p)))


def evaluate(model, val):
    model.eval()
    pairs = []
    with torch.no_grad():
        for a, t in val:
            y = model(torch.from_numpy(a)[None])          # [T,1,C]
            pairs.append((decode_greedy(y[:, 0].argmax(1).tolist()), t))
    model.train()
    return cer(pairs), pairs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--steps", type=int, default=12000)
    ap.add_argument("--batch", type=int, default=48)
    ap.add_argument("--lr", type=float, default=2e-3)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--val", type=int, default=500)
    ap.add_argument("--eval-every", type=int, default=500)
    ap.add_argument("--run-dir", default=RUN_DIR)
    ap.add_argument("--init", help="start from this checkpoint's weights (a fresh optimiser and schedule)")
    ap.add_argument("--arch", default="v3", choices=sorted(ARCHS))
    ap.add_argument("--keep", type=int, nargs="*", default=[], metavar="STEP",
                    help="evaluation steps whose checkpoint is also kept as step<STEP>.pt (weights only)")
    ap.add_argument("--stop-at", type=int, help="end the run at this step (saving last.pt there); the "
                    "schedule stays that of --steps, so a later start resumes the same cycle")
    ap.add_argument("--harvest", help="folder of engine-cut line crops from rec/harvest.py to mix in (several: comma-separated)")
    ap.add_argument("--harvest-share", type=float, default=0.4, help="share of lines drawn from --harvest")
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    print(run_line(vars(args)), flush=True)
    os.makedirs(args.run_dir, exist_ok=True)
    last = os.path.join(args.run_dir, "last.pt")

    model = ARCHS[args.arch](NUM_CLASSES)
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=0.01)
    step, best = 0, 1e9
    if os.path.exists(last):
        ck = torch.load(last, map_location="cpu")
        model.load_state_dict(ck["model"])
        opt.load_state_dict(ck["opt"])
        step, best = ck["step"], ck.get("best", 1e9)
        torch.set_rng_state(ck["torch_rng"])
        print("resumed at step", step, flush=True)
    elif args.init:
        # A deeper arch starts from a shallower checkpoint: its added layers keep their own
        # initialisation (gated to zero, so the start computes what the checkpoint did).
        missing, unexpected = model.load_state_dict(torch.load(args.init, map_location="cpu")["model"],
                                                    strict=False)
        if unexpected:
            raise SystemExit("checkpoint %s has weights that --arch %s lacks: %s" % (
                args.init, args.arch, unexpected))
        print("initialised from", args.init, "; new:", sorted({k.split(".")[0] for k in missing}),
              flush=True)

    val = fixed_set(args.val, seed=777001)
    # The loader seed depends on the resume step, so a resumed run sees new lines.
    harvest = Harvest(args.harvest) if args.harvest else None
    if harvest is not None:
        print("harvested crops: %d from %s, share %.2f" % (len(harvest.items), args.harvest,
                                                           args.harvest_share), flush=True)
    ds = RecBatches(args.batch, seed=args.seed * 100003 + step, harvest=harvest, share=args.harvest_share)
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
        logits = model(x)
        lp = F.log_softmax(logits, dim=2)
        il = torch.clamp(out_len(widths), max=lp.shape[0])
        loss = ctc(lp, labels, il, lens)
        opt.zero_grad(set_to_none=True)
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)
        opt.step()
        step += 1
        lsum += loss.item()
        n += 1
        if step % 50 == 0:
            dt = time.time() - t0
            print("step %d loss %.4f lr %.2e %.2f steps/s" % (step, lsum / n, opt.param_groups[0]["lr"],
                                                              n / dt), flush=True)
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
            if step in args.keep:
                torch.save({"model": model.state_dict(), "step": step, "cer": c, "arch": args.arch},
                           os.path.join(args.run_dir, "step%d.pt" % step))
            exact = sum(p == t for p, t in pairs) / max(1, len(pairs))
            print("eval step %d val_cer %.4f exact %.3f best %.4f | %r -> %r" % (
                step, c, exact, best, pairs[0][1], pairs[0][0]), flush=True)
            t0 = time.time()
            if args.stop_at is not None and step >= args.stop_at:
                break
    print("done at step", step, flush=True)


if __name__ == "__main__":
    main()

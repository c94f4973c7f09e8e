"""The CTC training run shared by the Latin and the CJK recognisers: options, resume, schedule,
steps, evaluation and checkpoints. Each trainer brings its model, dictionary and lines."""
import math
import os
import time

import torch
import torch.nn.functional as F

from common.metrics import cer
from rec.data import Harvest
from rec.model import out_len


def add_options(ap, steps, batch, val, eval_every, run_dir, harvest_share, harvest_help):
    """The options every recogniser run takes; the defaults that differ are the trainer's."""
    ap.add_argument("--steps", type=int, default=steps)
    ap.add_argument("--batch", type=int, default=batch)
    ap.add_argument("--lr", type=float, default=2e-3)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--val", type=int, default=val)
    ap.add_argument("--eval-every", type=int, default=eval_every)
    ap.add_argument("--run-dir", default=run_dir)
    ap.add_argument("--keep", type=int, nargs="*", default=[], metavar="STEP",
                    help="evaluation steps whose checkpoint is also kept as step<STEP>.pt (weights only)")
    ap.add_argument("--stop-at", type=int, help="end the run at this step (saving last.pt there); the "
                    "schedule stays that of --steps, so a later start resumes the same cycle")
    ap.add_argument("--harvest", help=harvest_help)
    ap.add_argument("--harvest-share", type=float, default=harvest_share,
                    help="share of lines drawn from --harvest")


def lr_at(step, total, base, warm=300):
    if step < warm:
        return base * (step + 1) / warm
    p = min(1.0, (step - warm) / max(1, total - warm))
    return base * (0.03 + 0.97 * 0.5 * (1 + math.cos(math.pi * p)))


def evaluate(model, val, decode):
    """(CER, [(read, truth)]) of model over the fixed validation lines."""
    model.eval()
    pairs = []
    with torch.no_grad():
        for a, t in val:
            y = model(torch.from_numpy(a)[None])          # [T,1,C]
            pairs.append((decode(y[:, 0].argmax(1).tolist()), t))
    model.train()
    return cer(pairs), pairs


def run(args, model, arch, init, val, batches, decode, time_stride=2):
    """Trains model for args' cycle. Resumes from <run_dir>/last.pt when it exists (a run of the
    same arch only); otherwise, with --init, init(model, path) loads the start and returns what
    it took. batches(batch, seed, harvest, share) makes the loader's dataset. Every
    --eval-every steps and at the end: the CER on val, last.pt (with the optimiser), best.pt when
    the CER is the run's lowest, step<N>.pt for the steps in --keep."""
    os.makedirs(args.run_dir, exist_ok=True)
    last = os.path.join(args.run_dir, "last.pt")
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=0.01)
    step, best = 0, 1e9
    if os.path.exists(last):
        ck = torch.load(last, map_location="cpu")
        if ck.get("arch", arch) != arch:
            raise SystemExit("%s holds a %s run, not --arch %s" % (last, ck["arch"], arch))
        model.load_state_dict(ck["model"])
        opt.load_state_dict(ck["opt"])
        step, best = ck["step"], ck.get("best", 1e9)
        torch.set_rng_state(ck["torch_rng"])
        print("resumed at step", step, flush=True)
    elif args.init:
        print("initialised from %s: %s" % (args.init, init(model, args.init)), flush=True)

    harvest = Harvest(args.harvest) if args.harvest else None
    if harvest is not None:
        print("harvested crops: %d from %s, share %.2f" % (len(harvest.items), args.harvest,
                                                           args.harvest_share), flush=True)
    # The loader seed depends on the resume step, so a resumed run sees new lines.
    ds = batches(args.batch, seed=args.seed * 100003 + step, harvest=harvest, share=args.harvest_share)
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
        il = torch.clamp(out_len(widths, time_stride), max=lp.shape[0])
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
            c, pairs = evaluate(model, val, decode)
            ck = {"model": model.state_dict(), "opt": opt.state_dict(), "step": step, "arch": arch,
                  "best": min(best, c), "torch_rng": torch.get_rng_state()}
            torch.save(ck, last + ".tmp")
            os.replace(last + ".tmp", last)
            weights = {"model": model.state_dict(), "step": step, "cer": c, "arch": arch}
            if c < best:
                best = c
                torch.save(weights, os.path.join(args.run_dir, "best.pt"))
            if step in args.keep:
                torch.save(weights, os.path.join(args.run_dir, "step%d.pt" % step))
            exact = sum(p == t for p, t in pairs) / max(1, len(pairs))
            print("eval step %d val_cer %.4f exact %.3f best %.4f | %r -> %r" % (
                step, c, exact, best, pairs[0][1], pairs[0][0]), flush=True)
            t0 = time.time()
            if args.stop_at is not None and step >= args.stop_at:
                break
    print("done at step", step, flush=True)

"""Train the direction classifier. Resumes from runs/cls/last.pt when it exists.

  /usr/bin/python3 -m cls.train --steps 4000      (run from training/)
"""
import argparse
import math
import os
import random
import time

import cv2
import numpy as np
import torch
import torch.nn.functional as F
from torch.utils.data import IterableDataset, get_worker_info

from cls.model import DirectionClassifier
from common.runinfo import run_line
from rec.preprocess import cls_resize, normalize
from rec.synth import render_crop

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_DIR = os.path.join(HERE, "..", "runs", "cls")
THRESH = 0.9


def make_sample(rng):
    crop, _ = render_crop(rng)
    turned = rng.random() < 0.5
    if turned:
        crop = cv2.rotate(crop, cv2.ROTATE_180)
    return normalize(cls_resize(crop)), int(turned)


class ClsBatches(IterableDataset):
    def __init__(self, batch_size, seed):
        self.bs, self.seed = batch_size, seed

    def __iter__(self):
        wi = get_worker_info()
        wid = wi.id if wi else 0
        rng = random.Random(self.seed * 1009 + wid)
        np.random.seed((self.seed * 1009 + wid) % (2 ** 31))
        cv2.setNumThreads(1)
        while True:
            s = [make_sample(rng) for _ in range(self.bs)]
            yield torch.from_numpy(np.stack([a for a, _ in s])), torch.tensor([b for _, b in s])


def fixed_set(n, seed):
    rng = random.Random(seed)
    np.random.seed(seed)
    s = [make_sample(rng) for _ in range(n)]
    return torch.from_numpy(np.stack([a for a, _ in s])), torch.tensor([b for _, b in s])


def evaluate(model, val):
    model.eval()
    x, y = val
    with torch.no_grad():
        p = torch.cat([torch.softmax(model(x[i:i + 100]), 1) for i in range(0, len(x), 100)])
    model.train()
    acc = ((p[:, 1] > 0.5).long() == y).float().mean().item()
    turned = p[:, 1] > THRESH
    false_turn = (turned & (y == 0)).float().sum().item() / max(1, (y == 0).sum().item())
    recall = (turned & (y == 1)).float().sum().item() / max(1, (y == 1).sum().item())
    return acc, false_turn, recall


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--steps", type=int, default=4000)
    ap.add_argument("--batch", type=int, default=64)
    ap.add_argument("--lr", type=float, default=2e-3)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--workers", type=int, default=1)
    ap.add_argument("--seed", type=int, default=2)
    ap.add_argument("--val", type=int, default=1000)
    ap.add_argument("--eval-every", type=int, default=500)
    ap.add_argument("--run-dir", default=RUN_DIR)
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    print(run_line(vars(args)), flush=True)
    os.makedirs(args.run_dir, exist_ok=True)
    last = os.path.join(args.run_dir, "last.pt")
    model = DirectionClassifier()
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=0.01)
    step = 0
    if os.path.exists(last):
        ck = torch.load(last, map_location="cpu")
        model.load_state_dict(ck["model"])
        opt.load_state_dict(ck["opt"])
        step = ck["step"]
        torch.set_rng_state(ck["torch_rng"])
        print("resumed at step", step, flush=True)
    val = fixed_set(args.val, seed=888001)
    dl = torch.utils.data.DataLoader(ClsBatches(args.batch, args.seed * 100003 + step),
                                     batch_size=None, num_workers=args.workers,
                                     persistent_workers=bool(args.workers))
    model.train()
    t0, lsum, n = time.time(), 0.0, 0
    for x, y in dl:
        if step >= args.steps:
            break
        warm = 200
        lr = args.lr * ((step + 1) / warm if step < warm else
                        0.03 + 0.97 * 0.5 * (1 + math.cos(math.pi * (step - warm) / max(1, args.steps - warm))))
        for g in opt.param_groups:
            g["lr"] = lr
        loss = F.cross_entropy(model(x), y, label_smoothing=0.05)
        opt.zero_grad(set_to_none=True)
        loss.backward()
        opt.step()
        step += 1
        lsum += loss.item()
        n += 1
        if step % 50 == 0:
            print("step %d loss %.4f lr %.2e %.2f steps/s" % (step, lsum / n, lr, n / (time.time() - t0)),
                  flush=True)
            t0, lsum, n = time.time(), 0.0, 0
        if step % args.eval_every == 0 or step == args.steps:
            acc, ft, rec = evaluate(model, val)
            ck = {"model": model.state_dict(), "opt": opt.state_dict(), "step": step,
                  "torch_rng": torch.get_rng_state(), "acc": acc}
            torch.save(ck, last + ".tmp")
            os.replace(last + ".tmp", last)
            print("eval step %d val_acc %.4f false_turn@%.1f %.4f turned_recall@%.1f %.4f" % (
                step, acc, THRESH, ft, THRESH, rec), flush=True)
            t0 = time.time()
    print("done at step", step, flush=True)


if __name__ == "__main__":
    main()

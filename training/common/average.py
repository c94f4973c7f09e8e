"""Average the weights of checkpoints of one lineage (the same shape, one started from the other or
from a common checkpoint, late in their schedules), as a checkpoint that the exporters read.

  /usr/bin/python3 -m common.average --out checkpoints/X.pt runs/A/step2000.pt runs/B/step2000.pt

Floating-point tensors (weights and normalisation statistics) are averaged with equal weight;
integer ones (step counters) are taken from the first checkpoint, as are its other fields.
"""
import argparse

import torch


def average(paths):
    ckpts = [torch.load(p, map_location="cpu") for p in paths]
    states = [c.get("model", c) for c in ckpts]
    keys = list(states[0])
    for p, s in zip(paths, states):
        if list(s) != keys or any(s[k].shape != states[0][k].shape for k in keys):
            raise SystemExit("%s: not the shape of %s" % (p, paths[0]))
    out = {}
    for k in keys:
        t = states[0][k]
        out[k] = torch.stack([s[k] for s in states]).mean(0) if t.is_floating_point() else t.clone()
    first = dict(ckpts[0]) if "model" in ckpts[0] else {}
    for k in ("opt", "torch_rng"):
        first.pop(k, None)
    first["model"] = out
    first["averaged"] = list(paths)
    return first


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("ckpts", nargs="+")
    args = ap.parse_args()
    torch.save(average(args.ckpts), args.out)


if __name__ == "__main__":
    main()

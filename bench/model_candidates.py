#!/usr/bin/python3
"""Speed of candidate model designs in both inference backends, with untrained weights.

  /usr/bin/python3 bench/model_candidates.py [--out /tmp/ketrun-candidates] [--rounds 3]
                                             [--threads 1,2] [--only det|rec]

Builds untrained ONNX files (exported the way training/ exports the shipped ones) into --out:
  recognisers: today's layout (v2, 0.2 M parameters) and v3 at LSTM widths 128, 256 and 384
               (0.8, 1.5 and 2.8 M), timed at 32x320;
  detectors:   today's layout and head variants that leave less work at full and half
               resolution, timed at 1088x1920 and 736x1280.
Then times each with ketrun-model-time of build/ (ONNX Runtime) and build-opencv/ (OpenCV DNN)
in alternating rounds, order rotated, and prints the median over rounds of the per-round
medians. Weights are random, so only the times mean anything; nothing in training/ or
models/ is changed.
"""
import argparse, os, re, statistics, subprocess, sys

import torch
import torch.nn.functional as F

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "training"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import arithmetic  # noqa: E402
from common.charset import NUM_CLASSES  # noqa: E402
from common.export import export as export_rec  # noqa: E402
from det.export import export as export_det  # noqa: E402
from det.model import Detector  # noqa: E402
from rec.model import Recognizer, RecognizerV2  # noqa: E402

BUILDS = {"onnxruntime": os.path.join(ROOT, "build", "bin", "ketrun-model-time"),
          "opencv": os.path.join(ROOT, "build-opencv", "bin", "ketrun-model-time")}
REC_SIZES = "32x320"
DET_SIZES = "1088x1920,736x1280"


class SigmoidAtHalf(Detector):
    """Today's head, with the sigmoid taken at 1/2 before the bilinear x2: one op at full size."""

    def half_logits(self, x):
        """The stem's 1/2 features and the pyramid's 1/4 level, as today."""
        f1 = self.stem(x)
        f2 = self.s2(f1)
        f3 = self.s3(f2)
        f4 = self.s4(f3)
        f5 = self.s5(f4)
        up = lambda t: F.interpolate(t, scale_factor=2.0, mode="nearest")
        p = self.l5(f5)
        p = self.l4(f4) + up(p)
        p = self.l3(f3) + up(p)
        p = F.relu(self.l2(f2) + up(p))
        p = self.p2(p)
        return f1, p

    def head(self, f1, p):
        up = lambda t: F.interpolate(t, scale_factor=2.0, mode="nearest")
        q = F.relu(self.l1(f1) + up(self.h4(p)))
        return self.out(self.h2(q))

    def forward(self, x):
        f1, p = self.half_logits(x)
        y = torch.sigmoid(self.head(f1, p))
        return F.interpolate(y, scale_factor=2.0, mode="bilinear", align_corners=False)


class LiteHalf(SigmoidAtHalf):
    """No separable block at 1/2: skip merge, 1x1 to the logit, sigmoid at 1/2, bilinear x2."""

    def head(self, f1, p):
        up = lambda t: F.interpolate(t, scale_factor=2.0, mode="nearest")
        return self.out(F.relu(self.l1(f1) + up(self.h4(p))))


class DeconvFromQuarter(SigmoidAtHalf):
    """Nothing at 1/2: the 1/4 pyramid draws 4x4 sub-pixel logits with a stride-4 transposed
    convolution to full size, then the sigmoid. (A 1x1 conv to 16 channels and DepthToSpace
    would be the same arithmetic; OpenCV 4.6 cannot import DepthToSpace.)"""

    def __init__(self):
        super().__init__()
        self.sub = torch.nn.ConvTranspose2d(24, 1, 4, stride=4)

    def forward(self, x):
        _, p = self.half_logits(x)
        return torch.sigmoid(self.sub(p))


class QuarterBilinear(SigmoidAtHalf):
    """The 1/4 head tried before (1x1 to one logit, sigmoid, bilinear x4), for reference."""

    def __init__(self):
        super().__init__()
        self.one = torch.nn.Conv2d(24, 1, 1)

    def forward(self, x):
        _, p = self.half_logits(x)
        return F.interpolate(torch.sigmoid(self.one(p)), scale_factor=4.0, mode="bilinear",
                             align_corners=False)


def build_models(out, only):
    torch.manual_seed(0)
    made = []
    if only in (None, "rec"):
        for name, model in [("rec v2 layout", RecognizerV2(NUM_CLASSES, export=True)),
                            ("rec v3 h128", Recognizer(NUM_CLASSES, export=True, hidden=128)),
                            ("rec v3 h256", Recognizer(NUM_CLASSES, export=True, hidden=256)),
                            ("rec v3 h384", Recognizer(NUM_CLASSES, export=True, hidden=384))]:
            d = os.path.join(out, name.replace(" ", "-"))
            export_rec(model.eval(), torch.zeros(1, 3, 32, 320), d, inputs={2: "height", 3: "width"},
                       outputs={1: "steps"})
            params = sum(p.numel() for p in model.parameters()) / 1e6
            macs = arithmetic.count_macs(os.path.join(d, "inference.pdmodel"), 32, 320)
            made.append((name, d, REC_SIZES, "%.2f M params, %.0f MMAC at 32x320" % (params, macs / 1e6)))
    if only in (None, "det"):
        for name, model in [("det today", Detector()), ("det sigmoid at 1/2", SigmoidAtHalf()),
                            ("det lite 1/2", LiteHalf()), ("det deconv from 1/4", DeconvFromQuarter()),
                            ("det bilinear from 1/4", QuarterBilinear())]:
            d = os.path.join(out, name.replace(" ", "-").replace("/", "_"))
            export_det(model.eval(), d)
            params = sum(p.numel() for p in model.parameters()) / 1e6
            macs = arithmetic.count_macs(os.path.join(d, "inference.pdmodel"), 1088, 1920)
            made.append((name, d, DET_SIZES, "%.3f M params, %.2f GMAC at 1088x1920" % (params, macs / 1e9)))
    return made


def time_model(binary, model_dir, sizes, threads, runs):
    out = subprocess.run([binary, f"--model_dir={model_dir}", f"--sizes={sizes}", f"--threads={threads}",
                          f"--runs={runs}"], check=True, capture_output=True, text=True).stdout
    return {m.group(1): float(m.group(2)) for m in re.finditer(r" (\d+x\d+) threads \d+ median ([\d.e+-]+)", out)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default="/tmp/ketrun-candidates")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--threads", default="1")
    ap.add_argument("--only", choices=["det", "rec"])
    a = ap.parse_args()
    torch.set_num_threads(1)
    made = build_models(a.out, a.only)
    cells = {}
    backends = list(BUILDS)
    for r in range(max(1, a.rounds)):
        order = backends[r % 2:] + backends[:r % 2]
        for name, d, sizes, _ in made:
            for t in a.threads.split(","):
                for b in order:
                    for size, ms in time_model(BUILDS[b], d, sizes, t, a.runs).items():
                        cells.setdefault((name, size, t, b), []).append(ms)
        print(f"round {r + 1} done", file=sys.stderr, flush=True)
    print("| model | size | threads | " + " | ".join(f"{b} ms" for b in backends) + " | ratio |")
    print("|---|---|---|" + "---|" * len(backends) + "---|")
    for name, d, sizes, about in made:
        for size in sizes.split(","):
            for t in a.threads.split(","):
                med = [statistics.median(cells[(name, size, t, b)]) for b in backends]
                print(f"| {name} ({about}) | {size} | {t} | " + " | ".join(f"{m:.1f}" for m in med) +
                      f" | {med[1] / med[0]:.2f} |")


if __name__ == "__main__":
    main()

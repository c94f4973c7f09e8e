"""Export the direction classifier to models/cls, check it in cv2.dnn, write test references.

  /usr/bin/python3 -m cls.export [--ckpt runs/cls/last.pt] [--fixtures]   (run from training/)
"""
import argparse
import os

import cv2
import torch

from cls.model import DirectionClassifier
from common.export import check_cv, export, pattern, time_cv
from rec.model import count_macs
from rec.preprocess import cls_resize, normalize

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(REPO, "models", "cls")
FIX = os.path.join(REPO, "tests", "models", "data")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", default=os.path.join(HERE, "..", "runs", "cls", "last.pt"))
    ap.add_argument("--fixtures", action="store_true")
    args = ap.parse_args()
    model = DirectionClassifier(export=True)
    ck = torch.load(args.ckpt, map_location="cpu")
    model.load_state_dict(ck["model"])
    model.eval()
    print("classifier step %s val_acc %s" % (ck.get("step"), ck.get("acc")))
    print("  params %.3f M, %.1f M MACs at 48x192" % (sum(p.numel() for p in model.parameters()) / 1e6,
                                                     count_macs(model, 48, 192) / 1e6))
    path = export(model, torch.zeros(1, 3, 48, 192), OUT)
    check_cv(model, path, [(1, 3, 48, 192)] * 3)
    print("  cv2.dnn 48x192 at 1 thread: %.1f ms" % time_cv(path, (1, 3, 48, 192), 1))
    print("  size %.2f MB -> %s" % (os.path.getsize(path) / 1e6, path))
    if args.fixtures:
        line = cv2.imread(os.path.join(FIX, "line.png"), cv2.IMREAD_COLOR)
        rows = [("pattern", pattern(48, 192)),
                ("line", normalize(cls_resize(line))[None]),
                ("line_turned", normalize(cls_resize(cv2.rotate(line, cv2.ROTATE_180)))[None])]
        with open(os.path.join(FIX, "cls_reference.txt"), "w") as f:
            f.write("# classifier scores (upright, turned by 180) per input\n")
            for name, x in rows:
                with torch.no_grad():
                    p = model(torch.from_numpy(x))[0].tolist()
                f.write("%s %.7g %.7g\n" % (name, p[0], p[1]))
                print("  %s: %.4f %.4f" % (name, p[0], p[1]))


if __name__ == "__main__":
    main()

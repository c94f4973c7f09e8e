"""Export a detector checkpoint to models/det and write the C++ model test's reference data.

  /usr/bin/python3 -m det.export [--ckpt det/runs/main/last.pt] [--out ../models/det]     (from training/)

Writes inference.pdmodel (ONNX, opset 14, exported at one size with symbolic declared height and width, BatchNorm folded by the exporter) and an empty
inference.pdiparams, then loads the file in OpenCV DNN and runs it at several sizes in order against
PyTorch. The reference input, reference_image(), is integer arithmetic on the pixel coordinates (a light
texture with dark text-like bars), so tests/models/det_model_test.cpp computes the same image; it is
normalised as the engine does. For each size the test data holds the output's mean and its values at a
fixed grid of points.
"""
import argparse
import os
import time

import cv2
import numpy as np
import torch

from common.export import symbolic_dims
from det import postprocess
from det.model import Detector

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

TEST_SIZES = [(64, 96), (640, 640), (1088, 1920), (96, 160)]
GRID = 9  # GRID x GRID sample points per size


def reference_image(h, w):
    """Deterministic BGR test image: a textured background with dark horizontal bars (text-like)."""
    y = np.arange(h, dtype=np.int64)[:, None, None]
    x = np.arange(w, dtype=np.int64)[None, :, None]
    c = np.arange(3, dtype=np.int64)[None, None, :]
    img = (x * 7 + y * 13 + c * 71 + (x * y) % 23) % 256
    img = (img // 4 + 160).astype(np.int64)  # light background 160..223
    # bars: rows where (y // 6) % 3 == 1, columns where (x // 5) % 7 != 0 -> dark strokes
    bar = (((y // 6) % 3) == 1) & (((x // 5) % 7) != 0) & (((x // 3) % 2) == 0)
    img = np.where(bar, 30 + c * 10, img)
    return img.astype(np.uint8)


def grid_points(h, w):
    ys = [int((i + 0.5) * h / GRID) for i in range(GRID)]
    xs = [int((j + 0.5) * w / GRID) for j in range(GRID)]
    return ys, xs


def load_model(ckpt):
    sd = torch.load(ckpt, map_location="cpu")
    m = Detector(head_kind=head_kind_of(sd), depths=depths_of(sd))
    m.load_state_dict(sd["model"] if "model" in sd else sd)
    return m.eval()


def depths_of(ckpt):
    """Blocks per stage at 1/8, 1/16 and 1/32, counted in the checkpoint's weights."""
    sd = ckpt["model"] if "model" in ckpt else ckpt
    return tuple(1 + max(int(k.split(".")[1]) for k in sd if k.startswith(stage + "."))
                 for stage in ("s3", "s4", "s5"))


def head_kind_of(ckpt):
    """The head a checkpoint was trained with (runs before the choice existed had the full one)."""
    return (ckpt.get("args") or {}).get("head", "full") if "model" in ckpt else "full"


def export(model, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, "inference.pdmodel")
    dummy = torch.zeros(1, 3, 640, 640)
    torch.onnx.export(model.eval(), dummy, path, opset_version=14, do_constant_folding=True,
                      input_names=["x"], output_names=["prob"])
    _inline_identities(path, symbolic=True)
    open(os.path.join(out_dir, "inference.pdiparams"), "wb").close()
    return path


def _inline_identities(path, symbolic=False):
    """The exporter shares equal constants (e.g. folded biases) through Identity nodes, which OpenCV 4.6
    cannot load: give every such output its own copy of the initializer."""
    import onnx
    from onnx import numpy_helper
    m = onnx.load(path)
    inits = {t.name: t for t in m.graph.initializer}
    keep = []
    for n in m.graph.node:
        if n.op_type == "Identity" and n.input[0] in inits:
            arr = numpy_helper.to_array(inits[n.input[0]])
            m.graph.initializer.append(numpy_helper.from_array(arr.copy(), n.output[0]))
        else:
            keep.append(n)
    del m.graph.node[:]
    m.graph.node.extend(keep)
    if symbolic:
        symbolic_dims(m, {2: "height", 3: "width"}, {2: "height", 3: "width"})
    onnx.checker.check_model(m)
    onnx.save(m, path)


def check(model, path, sizes=TEST_SIZES, tol=1e-4):
    net = cv2.dnn.readNetFromONNX(path)
    worst = 0.0
    refs = []
    for h, w in sizes:
        x = postprocess.normalize(reference_image(h, w))
        with torch.no_grad():
            ref = model(torch.from_numpy(x)).numpy()
        net.setInput(x)
        out = net.forward()
        assert out.shape == (1, 1, h, w), out.shape
        diff = float(np.abs(out - ref).max())
        worst = max(worst, diff)
        ys, xs = grid_points(h, w)
        refs.append({"rows": h, "cols": w, "mean": float(ref.mean()),
                     "samples": [[float(ref[0, 0, yy, xx]) for xx in xs] for yy in ys],
                     "max_diff_cv": diff})
        print(f"  {h}x{w}: max |cv - torch| = {diff:.2e}, mean {ref.mean():.4f}")
    if worst > tol:
        raise SystemExit(f"OpenCV output differs from PyTorch by {worst}")
    return refs


def write_test_data(refs, path):
    with open(path, "w") as fh:
        fh.write(f"# detector reference outputs: sizes, then per size rows cols mean and {GRID}x{GRID} samples\n")
        fh.write(f"{len(refs)} {GRID}\n")
        for r in refs:
            fh.write(f"{r['rows']} {r['cols']} {r['mean']:.7f}\n")
            for row in r["samples"]:
                fh.write(" ".join(f"{v:.7f}" for v in row) + "\n")


def bench(path, sizes=((640, 640), (1088, 1920)), threads=1, reps=3):
    cv2.setNumThreads(threads)
    net = cv2.dnn.readNetFromONNX(path)
    res = {}
    for h, w in sizes:
        x = postprocess.normalize(reference_image(h, w))
        net.setInput(x)
        net.forward()
        ts = []
        for _ in range(reps):
            t = time.perf_counter()
            net.setInput(x)
            net.forward()
            ts.append(time.perf_counter() - t)
        res[f"{h}x{w}"] = min(ts) * 1000
    return res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", default=os.path.join(HERE, "runs", "main", "last.pt"))
    bundled = os.path.join(ROOT, "models", "det")
    ap.add_argument("--out", default=bundled)
    ap.add_argument("--test-data", help="where the C++ model test's references go (default: the test's "
                    "own file for the bundled folder, OUT/reference.txt for any other)")
    ap.add_argument("--bench", action="store_true")
    args = ap.parse_args()
    torch.set_num_threads(4)
    model = load_model(args.ckpt) if args.ckpt != "random" else Detector().eval()
    path = export(model, args.out)
    print("exported", path, os.path.getsize(path), "bytes")
    refs = check(model, path)
    if args.test_data is None:
        # A candidate exported elsewhere must not change what the tests hold for the bundled model.
        same = os.path.abspath(args.out) == os.path.abspath(bundled)
        args.test_data = (os.path.join(ROOT, "tests", "models", "data", "det_reference.txt") if same
                          else os.path.join(args.out, "reference.txt"))
    os.makedirs(os.path.dirname(args.test_data), exist_ok=True)
    write_test_data(refs, args.test_data)
    print("wrote", args.test_data)
    if args.bench:
        print("cv2.dnn 1 thread ms:", bench(path))


if __name__ == "__main__":
    main()

"""Detection F1 of a detector with the engine's pre- and post-processing (default settings).

  /usr/bin/python3 -m det.validate [--ckpt CKPT | --onnx ../models/det/inference.pdmodel]     (from training/)
        [--synthetic 60] [--public /work/shared/eval/data/public]

Synthetic: fresh pages (half of them degraded) against their line quads, IoU >= 0.5, one-to-one.
Public: writes one result document per image to a temporary folder and scores it with the evaluation's
score.py (detection figures only; text is left empty). A reality check, never a training signal.
"""
import argparse
import json
import os
import subprocess
import tempfile
import time

import cv2
import numpy as np
import torch

from det import postprocess, train

HERE = os.path.dirname(os.path.abspath(__file__))


def runner(args):
    if args.onnx:
        net = cv2.dnn.readNetFromONNX(args.onnx)

        def run(x):
            net.setInput(x)
            return net.forward()[0, 0]
        return run
    from det.export import load_model
    return train.torch_runner(load_model(args.ckpt))


def holds(box, quad):
    """1 when every corner of the ink quad lies inside (or on) the predicted box."""
    c = np.asarray(box, np.float32).reshape(-1, 1, 2)
    return int(all(cv2.pointPolygonTest(c, (float(x), float(y)), False) >= 0 for x, y in quad))


def synthetic(run, n):
    pages = train.val_pages(n, seed=777)
    acc = {"clean": [0, 0, 0], "degraded": [0, 0, 0]}
    sizes = []
    held = [0, 0]    # matched lines whose grown box holds the whole ink box; matched lines
    for k, (img, quads, tiny) in enumerate(pages):
        boxes = postprocess.detect(run, img)
        t, p, g = train.match(boxes, quads, tiny)
        a = acc["degraded" if k % 2 else "clean"]
        a[0] += t
        a[1] += p
        a[2] += g
        # size bias of matched boxes: predicted height / true height
        for b in boxes:
            for q in quads:
                if train.poly_iou(b, q) >= 0.5:
                    hb = np.linalg.norm(b[3] - b[0])
                    hq = np.linalg.norm(q[3] - q[0])
                    wb = np.linalg.norm(b[1] - b[0])
                    wq = np.linalg.norm(q[1] - q[0])
                    sizes.append((hb - hq, wb - wq))
                    held[0] += holds(b, q)
                    held[1] += 1
                    break
    out = {}
    for k, (t, p, g) in acc.items():
        P, R = t / max(p, 1), t / max(g, 1)
        out[k] = {"precision": P, "recall": R, "f1": 2 * P * R / max(P + R, 1e-9)}
    out["ink_held"] = held[0] / max(1, held[1])
    if sizes:
        s = np.array(sizes)
        out["matched_size_bias_px"] = {"height": float(s[:, 0].mean()), "width": float(s[:, 1].mean())}
    return out


def public(run, gt_dir):
    man = json.load(open(os.path.join(gt_dir, "manifest.json")))
    pred = tempfile.mkdtemp(prefix="det_pred_")
    times = []
    for m in man["images"]:
        img = cv2.imread(os.path.join(gt_dir, m["image"]), cv2.IMREAD_COLOR)
        t = time.perf_counter()
        boxes = postprocess.detect(run, img)
        times.append(time.perf_counter() - t)
        res = [{"box": b.tolist(), "text": ""} for b in boxes]
        json.dump({"result": res}, open(os.path.join(pred, m["id"] + ".json"), "w"))
    score = os.path.join(os.path.dirname(os.path.dirname(gt_dir.rstrip("/"))), "score.py")
    outj = os.path.join(pred, "scores.json")
    subprocess.run(["/usr/bin/python3", score, pred, "--gt", gt_dir, "--out", outj, "--quiet"], check=True,
                   stdout=subprocess.DEVNULL)
    sc = json.load(open(outj))
    groups = sc.get("groups", sc)
    out = {}
    for k, v in groups.items():
        if k == "overall" or k.startswith("subset:"):
            d = v.get("detection", v)
            out[k] = {x: d[x] for x in ("precision", "recall", "f1") if x in d}
    out["median_s_per_image"] = float(np.median(times))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ckpt", default=os.path.join(HERE, "runs", "main", "last.pt"))
    ap.add_argument("--onnx")
    ap.add_argument("--synthetic", type=int, default=60)
    ap.add_argument("--public", default="/work/shared/eval/data/public")
    ap.add_argument("--threads", type=int, default=4)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    cv2.setNumThreads(args.threads)
    run = runner(args)
    res = {}
    if args.synthetic:
        res["synthetic"] = synthetic(run, args.synthetic)
    if args.public and os.path.isdir(args.public):
        res["public"] = public(run, args.public)
    print(json.dumps(res, indent=1))


if __name__ == "__main__":
    main()

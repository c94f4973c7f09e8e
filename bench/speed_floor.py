#!/usr/bin/python3
"""Where the time per image goes, against the runtime's floor and Tesseract, in alternating rounds.

  /usr/bin/python3 bench/speed_floor.py --eval ../shared/eval [--rounds 3] [--out /tmp/ketrun-floor]

Each round runs, one after another on the same images:
  - ketrun-bench with the bundled models,
  - ketrun-bench with a floor recogniser: the cheapest graph with the recogniser's contract
    (input 3x32xW, output [1, ceil(W/2), 360] softmax), so its figure is what one text line
    costs in the runtime before any network does real work,
  - ketrun-bench with a floor detector: one 3x3 convolution and a sigmoid at input resolution,
    with the detector's pre- and post-processing around it,
  - Tesseract psm 11 at each of --tesseract-threads (default: its default threads, then one
    thread; "2" holds it to Ketrun's default thread count), through the evaluation set's runner.
Ketrun runs at its default thread count unless worker flags say otherwise. Rounds alternate
because a shared machine's speed drifts over minutes; compare figures within a round.
"""
import argparse, json, os, statistics, subprocess, sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")
CLASSES = 360


def save_model(nodes, inits, in_shape, out_shape, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    graph = helper.make_graph(nodes, "floor", [helper.make_tensor_value_info("x", TensorProto.FLOAT, in_shape)],
                              [helper.make_tensor_value_info("y", TensorProto.FLOAT, out_shape)],
                              initializer=[numpy_helper.from_array(v, k) for k, v in inits.items()])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(out_dir, "inference.pdmodel"))
    open(os.path.join(out_dir, "inference.pdiparams"), "wb").close()


def floor_models(out):
    rng = np.random.default_rng(0)
    w = lambda *s: (rng.standard_normal(s) * 0.1).astype(np.float32)
    # Recogniser: 3x3 stride-2 conv to 4 channels, a 16-row column conv to 16, 1x1 to the classes.
    save_model([
        helper.make_node("Conv", ["x", "w1", "b1"], ["c1"], kernel_shape=[3, 3], strides=[2, 2], pads=[1, 1, 1, 1]),
        helper.make_node("Relu", ["c1"], ["r1"]),
        helper.make_node("Conv", ["r1", "w2", "b2"], ["c2"], kernel_shape=[16, 1]),
        helper.make_node("Relu", ["c2"], ["r2"]),
        helper.make_node("Conv", ["r2", "w3", "b3"], ["c3"], kernel_shape=[1, 1]),
        helper.make_node("Reshape", ["c3", "shape"], ["flat"]),
        helper.make_node("Softmax", ["flat"], ["p"], axis=1),
        helper.make_node("Transpose", ["p"], ["y"], perm=[0, 2, 1]),
    ], {"w1": w(4, 3, 3, 3), "b1": w(4), "w2": w(16, 4, 16, 1), "b2": w(16), "w3": w(CLASSES, 16, 1, 1),
        "b3": w(CLASSES), "shape": np.array([1, CLASSES, -1], np.int64)},
        [1, 3, 32, 320], [1, 160, CLASSES], os.path.join(out, "rec"))
    # Detector: one 3x3 conv to one channel and a sigmoid.
    save_model([
        helper.make_node("Conv", ["x", "w", "b"], ["c"], kernel_shape=[3, 3], pads=[1, 1, 1, 1]),
        helper.make_node("Sigmoid", ["c"], ["y"]),
    ], {"w": w(1, 3, 3, 3), "b": np.array([-4.0], np.float32)}, [1, 3, 640, 640], [1, 1, 640, 640],
        os.path.join(out, "det"))


def ketrun_bench(images, flags, report):
    cmd = [os.path.join(BIN, "ketrun-bench"), f"--images={images}", f"--json={report}"] + flags
    print("+", " ".join(cmd), file=sys.stderr, flush=True)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return json.load(open(report))


def tesseract(a, threads, out, name):
    cmd = ["/usr/bin/python3", os.path.join(a.eval, "run_tesseract.py"), "--split", a.split, "--psm", "11",
           "--threads", threads, "--data", os.path.join(a.eval, "data"), "--results", out, "--name", name,
           "--no-preds"]
    print("+", " ".join(cmd), file=sys.stderr, flush=True)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return json.load(open(os.path.join(out, f"{name}-{a.split}.json")))["timing"]["overall"]["wall_median_s"] * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--eval", required=True)
    ap.add_argument("--split", default="public")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--out", default="/tmp/ketrun-floor")
    ap.add_argument("--tesseract-threads", default="default,1", help="comma-separated: default, 1, 2, ...")
    ap.add_argument("flags", nargs="*", help="worker flags for every Ketrun run, e.g. --cpu_threads=1")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    floor_models(os.path.join(a.out, "models"))
    images = os.path.join(a.eval, "data", a.split, "images")
    configs = {"bundled": [], "floor recogniser": [f"--rec_model_dir={os.path.join(a.out, 'models', 'rec')}"],
               "floor detector": [f"--det_model_dir={os.path.join(a.out, 'models', 'det')}"]}
    threads = a.tesseract_threads.split(",")
    rounds = []
    for r in range(max(1, a.rounds)):
        row = {}
        for name, extra in configs.items():
            row[name] = ketrun_bench(images, a.flags + extra, os.path.join(a.out, f"r{r}-{name.replace(' ', '-')}.json"))
        for t in threads:
            row[f"tesseract {t}"] = tesseract(a, t, a.out, f"tess-t{t}-r{r}")
        rounds.append(row)
        b, fr, fd = row["bundled"], row["floor recogniser"], row["floor detector"]
        tess = ", ".join(f"{t} threads {row[f'tesseract {t}']:.0f}" for t in threads)
        print(f"round {r + 1}: bundled {b['median_request_ms']:.0f} ms (detect {b['median_detect_ms']:.0f}, "
              f"recognise {b['median_recognize_ms']:.0f}, {b['median_lines']:.0f} lines) | floor recogniser: "
              f"recognise {fr['median_recognize_ms']:.0f}, request {fr['median_request_ms']:.0f} | floor detector: "
              f"detect {fd['median_detect_ms']:.0f} | Tesseract psm 11: {tess} | bundled / Tesseract "
              f"{threads[0]} threads {b['median_request_ms'] / row[f'tesseract {threads[0]}']:.2f}", flush=True)
    first = f"tesseract {threads[0]}"
    ratio = statistics.median(x["bundled"]["median_request_ms"] / x[first] for x in rounds)
    print(f"median over rounds of bundled / Tesseract at {threads[0]} threads: {ratio:.2f}")
    json.dump(rounds, open(os.path.join(a.out, "rounds.json"), "w"), indent=1)


if __name__ == "__main__":
    main()

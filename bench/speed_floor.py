#!/usr/bin/python3
"""Where the time per image goes, in both inference backends, against the arithmetic floor, the
runtime's floor and Tesseract, in alternating rounds.

  /usr/bin/python3 bench/speed_floor.py --eval ../shared/eval [--rounds 3] [--out /tmp/ketrun-floor]
                                        [-- --cpu_threads=1 ...]

Each round runs, one after another on the same images, for each backend (build/: ONNX Runtime,
build-opencv/: OpenCV DNN; the order swapped every round):
  - ketrun-bench with the bundled models,
  - ketrun-bench with a floor recogniser: the cheapest graph with the recogniser's contract
    (input 3x32xW, output [1, ceil(W/2), 360] softmax), so its figure is what one text line
    costs in the runtime before any network does real work,
  - ketrun-bench with a floor detector: one 3x3 convolution and a sigmoid at input resolution,
    with the detector's pre- and post-processing around it;
then Tesseract psm 11 at each of --tesseract-threads (default: its default threads, then one
thread; "2" holds it to Ketrun's default thread count), through the evaluation set's runner.
The arithmetic floor of a request is its multiply-accumulates (detector at the image's input
size plus the recogniser at every line's width, counted from the ONNX graphs; bench/arithmetic.py)
at the rate of a float32 matrix product through numpy's BLAS at Ketrun's thread count, measured
in the same round; the median over the images is printed beside the measured median request.
Ketrun runs at its default thread count unless worker flags say otherwise. Rounds alternate
because a shared machine's speed drifts over minutes; compare figures within a round.
"""
import argparse, json, os, statistics, subprocess, sys

import numpy as np
import onnx

import arithmetic
from onnx import TensorProto, helper, numpy_helper

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BACKENDS = {"onnxruntime": os.path.join(ROOT, "build", "bin"), "opencv": os.path.join(ROOT, "build-opencv", "bin")}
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


def ketrun_bench(bin_dir, images, flags, report):
    cmd = [os.path.join(bin_dir, "ketrun-bench"), f"--images={images}", f"--json={report}"] + flags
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


def floor_ms(report, flags, rate):
    """Median over the images of a request's multiply-accumulates at `rate` GMAC/s, and the
    median GMAC."""
    det = dict(f.split("=", 1) for f in flags if f.startswith("--det_model_dir="))
    rec = dict(f.split("=", 1) for f in flags if f.startswith("--rec_model_dir="))
    det_file = os.path.join(det.get("--det_model_dir", os.path.join(BACKENDS["onnxruntime"], "models", "det")),
                            "inference.pdmodel")
    rec_file = os.path.join(rec.get("--rec_model_dir", os.path.join(BACKENDS["onnxruntime"], "models", "rec")),
                            "inference.pdmodel")
    gmac = [(arithmetic.count_macs(det_file, *x["det"]) +
             sum(arithmetic.count_macs(rec_file, 32, w) for w in x["rec_widths"] if w >= 1)) / 1e9
            for x in report["inputs"]]
    return statistics.median(g / rate * 1000 for g in gmac), statistics.median(gmac)


def threads_of(flags):
    for f in flags:
        if f.startswith("--cpu_threads="):
            return int(f.split("=", 1)[1])
    return 2  # the worker's default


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
    ketrun_threads = threads_of(a.flags)
    print(f"numpy's BLAS: {arithmetic.blas_library() or 'none found'}", flush=True)
    rounds = []
    for r in range(max(1, a.rounds)):
        row = {"sgemm_gmac_s": arithmetic.sgemm_rate(ketrun_threads)}
        order = list(BACKENDS)[r % 2:] + list(BACKENDS)[:r % 2]
        for backend in order:
            for name, extra in configs.items():
                report = os.path.join(a.out, f"r{r}-{backend}-{name.replace(' ', '-')}.json")
                row[f"{backend} {name}"] = ketrun_bench(BACKENDS[backend], images, a.flags + extra, report)
        for t in threads:
            row[f"tesseract {t}"] = tesseract(a, t, a.out, f"tess-t{t}-r{r}")
        row["floor_ms"], row["gmac"] = floor_ms(row["onnxruntime bundled"], a.flags, row["sgemm_gmac_s"])
        rounds.append(row)
        tess = ", ".join(f"{t} threads {row[f'tesseract {t}']:.0f}" for t in threads)
        print(f"round {r + 1}: arithmetic floor {row['floor_ms']:.0f} ms ({row['gmac']:.2f} GMAC at "
              f"{row['sgemm_gmac_s']:.1f} GMAC/s, {ketrun_threads} threads) | Tesseract psm 11: {tess}", flush=True)
        for backend in BACKENDS:
            b, fr, fd = (row[f"{backend} {n}"] for n in configs)
            print(f"  {backend:12s} bundled {b['median_request_ms']:.0f} ms (detect {b['median_detect_ms']:.0f}, "
                  f"read lines {b['median_read_lines_ms']:.0f}, {b['median_lines']:.0f} lines; "
                  f"{b['median_request_ms'] / row['floor_ms']:.1f}x the floor) | floor recogniser: read lines "
                  f"{fr['median_read_lines_ms']:.0f}, request {fr['median_request_ms']:.0f} | floor detector: "
                  f"detect {fd['median_detect_ms']:.0f} | / Tesseract {threads[0]} threads "
                  f"{b['median_request_ms'] / row[f'tesseract {threads[0]}']:.2f}", flush=True)
    first = f"tesseract {threads[0]}"
    print(f"median over rounds ({ketrun_threads} Ketrun threads):")
    for backend in BACKENDS:
        key = f"{backend} bundled"
        ms = statistics.median(x[key]["median_request_ms"] for x in rounds)
        tess = statistics.median(x[key]["median_request_ms"] / x[first] for x in rounds)
        floor = statistics.median(x[key]["median_request_ms"] / x["floor_ms"] for x in rounds)
        print(f"  {backend:12s} request {ms:.0f} ms, {floor:.1f}x its arithmetic floor, "
              f"{tess:.2f}x Tesseract at {threads[0]} threads")
    json.dump(rounds, open(os.path.join(a.out, "rounds.json"), "w"), indent=1)


if __name__ == "__main__":
    main()

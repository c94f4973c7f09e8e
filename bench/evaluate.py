#!/usr/bin/python3
"""Accuracy and speed of Ketrun beside Tesseract on the same images, in one run.

  /usr/bin/python3 bench/evaluate.py --eval ../shared/eval [--out /tmp/ketrun-eval]
                                     [--split public] [--skip-tesseract]

Ketrun: predictions from `ketrun-ocr --output`, scored with the evaluation
set's scorer; speed from `ketrun-bench` at one thread and at the default
thread count. Tesseract: the evaluation set's runner at psm 11 and psm 3, one
thread and default threads. Prints a Markdown table and writes summary.json.
"""
import argparse, glob, json, os, subprocess, sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")
SUBSETS = ["clean", "degraded", "photo", "cjk"]


def run(cmd, **kw):
    print("+", " ".join(cmd), file=sys.stderr, flush=True)
    return subprocess.run(cmd, check=True, **kw)


def ketrun(a, images, out):
    preds = os.path.join(out, "preds", "ketrun")
    os.makedirs(preds, exist_ok=True)
    run([os.path.join(BIN, "ketrun-ocr"), "--output", preds] + a.flags + images)
    scores = os.path.join(out, "ketrun-scores.json")
    run(["/usr/bin/python3", os.path.join(a.eval, "score.py"), preds, "--gt", a.gt, "--out", scores],
        stdout=subprocess.DEVNULL)
    exact = exact_lines(a, preds)
    speed = {}
    for threads in ["1", "default"]:
        report = os.path.join(out, f"ketrun-bench-t{threads}.json")
        flags = a.flags + ([] if threads == "default" else ["--cpu_threads=1"])
        run([os.path.join(BIN, "ketrun-bench"), f"--images={os.path.join(a.gt, 'images')}",
             f"--json={report}"] + flags, stdout=subprocess.DEVNULL)
        speed[threads] = json.load(open(report))
    return json.load(open(scores)), speed, exact


def exact_lines(a, preds):
    """Share of ground-truth lines read exactly (found, and every character right after the
    scorer's normalisation) per subset, and the recall of low-contrast (< 3:1) lines."""
    import importlib.util
    spec = importlib.util.spec_from_file_location("eval_score", os.path.join(a.eval, "score.py"))
    score = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(score)
    gt_dir = a.gt
    man = json.load(open(os.path.join(gt_dir, "manifest.json"), encoding="utf-8"))
    acc = {}
    for m in man["images"]:
        gt = json.load(open(os.path.join(gt_dir, m["gt"]), encoding="utf-8"))
        p, _ = score.load_pred(os.path.join(preds, m["id"] + ".json"))
        _, per_line = score.score_image(gt, p or [], 0.5, False)
        for l, found, edits, _ in per_line:
            for key in ("overall", "subset:" + m["subset"]):
                c = acc.setdefault(key, dict(lines=0, exact=0, low=0, low_found=0))
                c["lines"] += 1
                c["exact"] += int(found and edits == 0)
                if l.get("contrast", 21) < 3:
                    c["low"] += 1
                    c["low_found"] += int(found)
    return {k: dict(lines=c["lines"], exact=round(c["exact"] / c["lines"], 4) if c["lines"] else None,
                    low_contrast_lines=c["low"],
                    low_contrast_recall=round(c["low_found"] / c["low"], 4) if c["low"] else None)
            for k, c in acc.items()}


def tesseract(a, out):
    results = {}
    data, split = os.path.split(os.path.abspath(a.gt))
    for psm in a.psm:
        for threads in a.tesseract_threads:
            name = f"tesseract-psm{psm}-t{threads}"
            run(["/usr/bin/python3", os.path.join(a.eval, "run_tesseract.py"), "--split", split,
                 "--psm", str(psm), "--threads", threads, "--data", data,
                 "--results", out, "--name", name], stderr=subprocess.DEVNULL)
            results[name] = json.load(open(os.path.join(out, f"{name}-{split}.json")))
            results[name]["exact"] = exact_lines(a, os.path.join(out, "preds", name, split))
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--eval", required=True)
    ap.add_argument("--out", default="/tmp/ketrun-eval")
    ap.add_argument("--split", default="public")
    ap.add_argument("--data", help="score on this set instead of the evaluation's split: a folder "
                    "with images/, gt/ and manifest.json (training/det/valpages.py writes one)")
    ap.add_argument("--skip-tesseract", action="store_true")
    ap.add_argument("--psm", type=int, nargs="+", default=[11, 3], help="Tesseract page segmentation modes")
    ap.add_argument("--tesseract-threads", nargs="+", default=["1", "default"])
    ap.add_argument("flags", nargs="*", help="worker flags, e.g. --use_angle_cls")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    a.gt = a.data or os.path.join(a.eval, "data", a.split)
    images = sorted(glob.glob(os.path.join(a.gt, "images", "*")))
    k_scores, k_speed, k_exact = ketrun(a, images, a.out)
    tess = {} if a.skip_tesseract else tesseract(a, a.out)

    k_groups = k_scores.get("groups", k_scores.get("scores", {}))
    rows = [("Ketrun", k_groups,
             k_speed["1"]["median_request_ms"] / 1000, k_speed["default"]["median_request_ms"] / 1000)]
    for name, r in tess.items():
        rows.append((name, r["scores"], r["timing"]["overall"]["wall_median_s"], None))
    print("| engine | " + " | ".join(f"{s} F1 / CER / page CER" for s in SUBSETS) + " | median s/image |")
    print("|---|" + "---|" * (len(SUBSETS) + 1))
    for name, scores, t1, tdef in rows:
        cells = []
        for s in SUBSETS:
            v = scores.get(f"subset:{s}")
            cells.append(f"{v['f1']:.3f} / {v['cer']:.3f} / {v['page_cer']:.3f}" if v else "-")
        speed = f"{t1:.3f}" + (f" (default threads {tdef:.3f})" if tdef is not None else "")
        print(f"| {name} | " + " | ".join(cells) + f" | {speed} |")
    print()
    print("| engine | " + " | ".join(f"{s} lines exact" for s in SUBSETS) + " | low-contrast recall |")
    print("|---|" + "---|" * (len(SUBSETS) + 1))
    for name, exact in [("Ketrun", k_exact)] + [(n, r["exact"]) for n, r in tess.items()]:
        cells = [f"{exact[f'subset:{s}']['exact']:.3f}" if f"subset:{s}" in exact else "-" for s in SUBSETS]
        low = exact["overall"]["low_contrast_recall"]
        print(f"| {name} | " + " | ".join(cells) + f" | {'-' if low is None else f'{low:.3f}'} |")
    summary = dict(ketrun=dict(scores=k_groups, speed=k_speed, exact=k_exact),
                   tesseract={n: dict(scores=r["scores"], timing=r["timing"], exact=r["exact"])
                              for n, r in tess.items()})
    json.dump(summary, open(os.path.join(a.out, "summary.json"), "w"), indent=1)


if __name__ == "__main__":
    main()

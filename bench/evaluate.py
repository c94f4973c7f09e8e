#!/usr/bin/python3
"""Accuracy and speed of Ketrun beside Tesseract on the same images, in one run.

  /usr/bin/python3 bench/evaluate.py --eval ../shared/eval [--out /tmp/ketrun-eval]
                                     [--split public] [--skip-tesseract]
                                     [--lang cjk] [--tesseract-lang chi_sim+jpn+eng] [--subset cjk]

Ketrun: predictions from `ketrun-ocr --output`, scored with the evaluation
set's scorer; speed from `ketrun-bench` at each of --ketrun-threads (default:
one thread and the default thread count; "all" is every core). With
--compare-bin (e.g. build-opencv/bin, the other inference backend) that
build's predictions are scored too, its documents compared with --bin's image
by image, and its worker timed side by side with --bin's in the same
ketrun-bench runs. Tesseract: the evaluation set's runner at psm 11 and psm 3,
one thread and default threads. Prints Markdown tables, the ratios of Ketrun's
median time per image to Tesseract psm 11's, and writes summary.json.
--lang cjk runs Ketrun with the CJK recogniser and dictionary (ketrun-ocr --lang=cjk, and the
same two worker flags for ketrun-bench); --tesseract-lang gives Tesseract one language string
for every image (default: per image from the manifest); --subset keeps only that subset's
images (the CJK pages with the CJK pair, say), scored in OUT/subset-<name>.
"""
import argparse, glob, json, os, subprocess, sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")
OTHER_BIN = os.path.join(ROOT, "build-opencv", "bin")
SUBSETS = ["clean", "degraded", "photo", "cjk"]


def lang_flags(lang, bin_dir):
    """The worker flags that ketrun-ocr --lang passes (src/cli/languages.cpp), for ketrun-bench."""
    if lang != "cjk":
        return []
    return ["--rec_model_dir=" + os.path.join(bin_dir, "models", "rec_cjk"),
            "--char_list_file=" + os.path.join(bin_dir, "ketrun_keys_cjk_v1.txt")]


def run(cmd, **kw):
    print("+", " ".join(cmd), file=sys.stderr, flush=True)
    return subprocess.run(cmd, check=True, **kw)


def label(bin_dir):
    return "Ketrun " + os.path.basename(os.path.dirname(os.path.abspath(bin_dir)))


def predict(a, bin_dir, images, out):
    preds = os.path.join(out, "preds", label(bin_dir).replace(" ", "-"))
    os.makedirs(preds, exist_ok=True)
    run([os.path.join(bin_dir, "ketrun-ocr"), "--output", preds, "--lang=" + a.lang] + a.flags + images)
    scores = os.path.join(out, f"{label(bin_dir).replace(' ', '-')}-scores.json")
    run(["/usr/bin/python3", os.path.join(a.eval, "score.py"), preds, "--gt", a.gt, "--out", scores],
        stdout=subprocess.DEVNULL)
    return preds, json.load(open(scores)), exact_lines(a, preds)


def threads_flag(threads):
    if threads == "default":
        return []
    return [f"--cpu_threads={os.cpu_count() if threads == 'all' else int(threads)}"]


def time_workers(a, out):
    """ketrun-bench at each thread count; with --compare-bin its worker runs side by side."""
    figures = {}
    for threads in a.ketrun_threads:
        report = os.path.join(out, f"ketrun-bench-t{threads}.json")
        compare = ([f"--compare_worker={os.path.join(a.compare_bin, 'ketrun-worker')}", "--rounds=2"]
                   if a.compare_bin else [])
        run([os.path.join(a.bin, "ketrun-bench"), f"--images={os.path.join(a.gt, 'images')}",
             f"--json={report}"] + compare + lang_flags(a.lang, a.bin) + a.flags + threads_flag(threads),
            stdout=subprocess.DEVNULL)
        figures[threads] = json.load(open(report))
    return figures


def compare_documents(preds, other_preds):
    """Images whose two documents differ, with the lines whose box or text differ."""
    differ = {}
    for name in sorted(os.listdir(preds)):
        one = open(os.path.join(preds, name), "rb").read()
        other_file = os.path.join(other_preds, name)
        two = open(other_file, "rb").read() if os.path.exists(other_file) else b""
        if one == two:
            continue
        r1 = (json.loads(one).get("result") or []) if one else []
        r2 = (json.loads(two).get("result") or []) if two else []
        lines = [dict(index=i, **{"a": x, "b": y}) for i, (x, y) in enumerate(zip(r1, r2)) if x != y]
        differ[name] = dict(lines_a=len(r1), lines_b=len(r2), differing=lines)
    return differ


def exact_lines(a, preds):
    """Share of ground-truth lines read exactly (found, and every character right after the
    scorer's normalisation) per subset, and the recall of low-contrast (< 3:1) lines."""
    import runpy
    import types
    # The evaluation set's own scorer, so that "found" and the normalisation are exactly its own.
    score = types.SimpleNamespace(**runpy.run_path(os.path.join(a.eval, "score.py")))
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
                 "--results", out, "--name", name]
                + (["--lang", a.tesseract_lang] if a.tesseract_lang else []), stderr=subprocess.DEVNULL)
            results[name] = json.load(open(os.path.join(out, f"{name}-{split}.json")))
            results[name]["exact"] = exact_lines(a, os.path.join(out, "preds", name, split))
    return results


def subset_copy(gt, subset, out):
    """OUT/subset-<name>: the set's manifest, images and truth of one subset (links)."""
    dst = os.path.join(out, "subset-" + subset)
    man = json.load(open(os.path.join(gt, "manifest.json"), encoding="utf-8"))
    keep = [m for m in man["images"] if m["subset"] == subset]
    for d in ("images", "gt"):
        os.makedirs(os.path.join(dst, d), exist_ok=True)
    for m in keep:
        for rel in (m["image"], m["gt"]):
            link = os.path.join(dst, rel)
            if not os.path.lexists(link):
                os.symlink(os.path.abspath(os.path.join(gt, rel)), link)
    man = dict(man, images=keep, count=len(keep))
    json.dump(man, open(os.path.join(dst, "manifest.json"), "w", encoding="utf-8"), indent=1)
    return dst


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
    ap.add_argument("--bin", default=BIN, help="the build whose ketrun-ocr and ketrun-bench run")
    ap.add_argument("--compare-bin", help=f"another build to score and time beside it, e.g. {OTHER_BIN}")
    ap.add_argument("--ketrun-threads", nargs="+", default=["1", "default"],
                    help="Ketrun thread counts to time: numbers, default, all")
    ap.add_argument("--lang", default="latin", choices=("latin", "cjk"),
                    help="Ketrun's recogniser and dictionary (ketrun-ocr --lang)")
    ap.add_argument("--tesseract-lang", help="one Tesseract language string for all images, "
                    "e.g. chi_sim+jpn+eng (default: per image, from the manifest)")
    ap.add_argument("--subset", help="only this subset's images, e.g. cjk")
    ap.add_argument("flags", nargs="*", help="worker flags, e.g. --use_angle_cls")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    a.gt = a.data or os.path.join(a.eval, "data", a.split)
    if a.subset:
        a.gt = subset_copy(a.gt, a.subset, a.out)
    images = sorted(glob.glob(os.path.join(a.gt, "images", "*")))
    engines = [a.bin] + ([a.compare_bin] if a.compare_bin else [])
    predicted = {e: predict(a, e, images, a.out) for e in engines}
    k_speed = time_workers(a, a.out)
    tess = {} if a.skip_tesseract else tesseract(a, a.out)

    rows = []
    for e in engines:
        _, scores, _ = predicted[e]
        times = {t: (f["median_request_ms"] if e == a.bin else f["compare"]["median_request_ms"]) / 1000
                 for t, f in k_speed.items()}
        rows.append((label(e), scores.get("groups", scores.get("scores", {})), times))
    for name, r in tess.items():
        rows.append((name, r["scores"], {"": r["timing"]["overall"]["wall_median_s"]}))
    print("| engine | " + " | ".join(f"{s} F1 / CER / page CER" for s in SUBSETS) + " | median s/image |")
    print("|---|" + "---|" * (len(SUBSETS) + 1))
    for name, scores, times in rows:
        cells = []
        for s in SUBSETS:
            v = scores.get(f"subset:{s}")
            cells.append(f"{v['f1']:.3f} / {v['cer']:.3f} / {v['page_cer']:.3f}" if v else "-")
        speed = ", ".join(f"{v:.3f}" + (f" ({t} threads)" if t else "") for t, v in times.items())
        print(f"| {name} | " + " | ".join(cells) + f" | {speed} |")
    print()
    print("| engine | " + " | ".join(f"{s} lines exact" for s in SUBSETS) + " | low-contrast recall |")
    print("|---|" + "---|" * (len(SUBSETS) + 1))
    for name, exact in [(label(e), predicted[e][2]) for e in engines] + [(n, r["exact"]) for n, r in tess.items()]:
        cells = [f"{exact[f'subset:{s}']['exact']:.3f}" if f"subset:{s}" in exact else "-" for s in SUBSETS]
        low = exact["overall"]["low_contrast_recall"]
        print(f"| {name} | " + " | ".join(cells) + f" | {'-' if low is None else f'{low:.3f}'} |")
    differ = compare_documents(predicted[a.bin][0], predicted[a.compare_bin][0]) if a.compare_bin else {}
    if a.compare_bin:
        print()
        print(f"{label(a.bin)} and {label(a.compare_bin)}: {len(images) - len(differ)} of {len(images)} "
              f"documents identical" + "".join(f"; {n}: {len(d['differing'])} lines differ "
                                             f"({d['lines_a']} / {d['lines_b']} lines)" for n, d in differ.items()))
    psm11 = {n.split("-t")[1]: r["timing"]["overall"]["wall_median_s"] for n, r in tess.items()
             if n.startswith("tesseract-psm11-")}
    if psm11:
        print()
        print("Median time per image / Tesseract psm 11's (same run; Tesseract threads in brackets):")
        for name, _, times in rows[:len(engines)]:
            print(f"  {name}: " + ", ".join(f"{t} threads {v / psm11[tt]:.3f} (t{tt})"
                                            for t, v in times.items() for tt in psm11))
    summary = dict(ketrun={label(e): dict(scores=predicted[e][1], exact=predicted[e][2]) for e in engines},
                   speed=k_speed, documents_differing=differ,
                   tesseract={n: dict(scores=r["scores"], timing=r["timing"], exact=r["exact"])
                              for n, r in tess.items()})
    json.dump(summary, open(os.path.join(a.out, "summary.json"), "w"), indent=1)


if __name__ == "__main__":
    main()

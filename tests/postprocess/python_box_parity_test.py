"""The training code's box extraction (training/det/postprocess.py, through which the detector's
F1 is measured) against the worker's (ketrun_box_dump): on each fixed probability map below both
must find the same boxes, every corner within MAX_PX in map coordinates and within MAX_PX map
pixels (MAX_PX / ratio, rounded up) once mapped onto the image.
Usage: python_box_parity_test.py BOX_DUMP_TOOL   (training/ on PYTHONPATH)
Exits 77 (skipped) when this python3 lacks numpy or OpenCV."""
import math
import os
import struct
import subprocess
import sys
import tempfile

try:
    import cv2
    import numpy as np
except ImportError as e:
    print(f"skipped: {e}")
    sys.exit(77)

from det import postprocess

MAX_PX = 1  # per corner coordinate


def rect(m, x, y, w, h, p=0.9):
    m[y:y + h, x:x + w] = p


def rotated(m, cx, cy, w, h, angle, p=0.9):
    pts = cv2.boxPoints(((cx, cy), (w, h), angle))
    cv2.fillConvexPoly(m, np.round(pts).astype(np.int32), float(p))


def soft(m, sigma=1.2):
    """The detector's edges: probabilities falling off over a pixel or two."""
    m[:] = cv2.GaussianBlur(m, (0, 0), sigma)


def rectangles(m):
    rect(m, 10, 8, 120, 18)
    rect(m, 150, 8, 40, 10, 0.6)
    rect(m, 10, 40, 300, 30, 0.97)
    rect(m, 200, 80, 60, 12, 0.52)
    rect(m, 20, 80, 50, 12, 0.45)  # in the mask, scored below box_thresh


def rotated_boxes(m):
    rotated(m, 80, 40, 120, 18, 7)
    rotated(m, 230, 45, 100, 16, -15)
    rotated(m, 70, 120, 90, 20, 30)
    rotated(m, 230, 125, 70, 24, 45)
    rotated(m, 160, 90, 60, 8, -3, 0.7)


def touching(m):
    rect(m, 10, 10, 80, 14)
    rect(m, 10, 24, 80, 14, 0.8)   # shares an edge with the line above: one region
    rect(m, 110, 10, 60, 14)
    rect(m, 171, 10, 60, 14)       # one pixel apart: the dilation joins them
    rect(m, 110, 40, 60, 14)
    rect(m, 173, 40, 60, 14)       # three pixels apart: two regions
    rect(m, 10, 60, 200, 3)        # a thin rule under a line
    rect(m, 10, 64, 200, 14)


def tiny(m):
    rect(m, 5, 5, 1, 1)
    rect(m, 20, 5, 2, 2)
    rect(m, 40, 5, 3, 2)
    rect(m, 60, 5, 2, 6)
    rect(m, 80, 5, 5, 3)
    rect(m, 100, 5, 8, 4)
    rect(m, 0, 30, 6, 5)           # at the map's edges
    rect(m, 314, 60, 6, 20)
    rect(m, 150, 90, 12, 6)


def soft_lines(m):
    rect(m, 10, 8, 120, 18)
    rect(m, 160, 10, 50, 9, 0.7)
    rect(m, 10, 50, 280, 26, 0.97)
    rotated(m, 100, 105, 90, 14, 10)
    rotated(m, 250, 105, 80, 12, -25, 0.8)
    soft(m)


def soft_small(m):
    tiny(m)
    touching(m)
    soft(m, 0.8)


def clipped(m):
    rect(m, 0, 0, 60, 16)          # corners past the map once grown
    rotated(m, 300, 90, 80, 20, -20)
    rect(m, 100, 80, 120, 16, 1.0)


# name, map rows x cols, drawing, resize ratios (h, w) and the image's size
CASES = [
    ("rectangles", (96, 320), rectangles, (1.0, 1.0), (96, 320)),
    ("rotated boxes", (160, 320), rotated_boxes, (1.0, 1.0), (160, 320)),
    ("touching regions", (96, 320), touching, (1.0, 1.0), (96, 320)),
    ("tiny regions", (96, 320), tiny, (1.0, 1.0), (96, 320)),
    ("soft lines", (128, 320), soft_lines, (0.5, 0.4), (256, 800)),
    ("soft tiny and touching", (96, 320), soft_small, (1.0, 1.0), (96, 320)),
    ("clipped at the edges", (96, 320), clipped, (0.8, 0.64), (120, 500)),
]


def cpp_boxes(tool, prob, ratios, size):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "map.bin")
        with open(path, "wb") as f:
            f.write(b"KPM1" + struct.pack("<II", *prob.shape) + prob.astype("<f4").tobytes())
        run = subprocess.run([tool, path, repr(ratios[0]), repr(ratios[1]), str(size[0]), str(size[1])],
                             capture_output=True, text=True, check=True)
    out = {"map": [], "image": []}
    for line in run.stdout.splitlines():
        label, *values = line.split()
        out[label].append(np.array(values, np.int64).reshape(4, 2))
    return out


def python_boxes(prob, ratios, size):
    boxes = postprocess.extract_boxes(prob)
    mapped = postprocess.map_boxes(boxes, np.float32(ratios[0]), np.float32(ratios[1]), *size)
    return {"map": [np.asarray(b, np.int64) for b in boxes], "image": [np.asarray(b, np.int64) for b in mapped]}


def compare(cpp, py, tol=(MAX_PX, MAX_PX)):
    """(problems, largest corner difference) matching the two lists box by box, each worker box
    with the nearest unmatched Python box; tol is the allowed difference in x and in y."""
    if len(cpp) != len(py):
        return [f"{len(cpp)} boxes from the worker, {len(py)} from Python: {cpp} / {py}"], 0
    problems, left, worst = [], list(py), 0
    for c in cpp:
        k = min(range(len(left)), key=lambda i: np.abs(left[i] - c).max())
        diff = int(np.abs(left[k] - c).max())
        worst = max(worst, diff)
        if (np.abs(left[k] - c) > np.array(tol)).any():
            problems.append(f"worker box {c.tolist()} is {diff} px from Python's nearest {left[k].tolist()}")
        left.pop(k)
    return problems, worst


def main():
    tool = sys.argv[1]
    failures, worst = 0, 0
    for name, shape, draw, ratios, size in CASES:
        prob = np.zeros(shape, np.float32)
        draw(prob)
        cpp, py = cpp_boxes(tool, prob, ratios, size), python_boxes(prob, ratios, size)
        if not cpp["map"]:
            print(f"FAIL {name}: the worker found no box, the case tests nothing")
            failures += 1
            continue
        # One map pixel spans 1 / ratio image pixels.
        tols = {"map": (MAX_PX, MAX_PX),
                "image": (math.ceil(MAX_PX / ratios[1]), math.ceil(MAX_PX / ratios[0]))}
        for space in ("map", "image"):
            problems, diff = compare(cpp[space], py[space], tols[space])
            worst = max(worst, diff)
            for p in problems:
                print(f"FAIL {name} ({space} coordinates): {p}")
            failures += bool(problems)
        print(f"{name}: {len(cpp['map'])} boxes in the map, {len(cpp['image'])} in the image")
    if failures:
        sys.exit(f"{failures} comparisons failed")
    print(f"all {len(CASES)} maps agree within {MAX_PX} map px (largest difference {worst} px)")


if __name__ == "__main__":
    main()

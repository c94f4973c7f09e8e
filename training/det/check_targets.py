"""Self-check of the training targets against the engine's post-processing (numpy + OpenCV only).

  /usr/bin/python3 -m det.check_targets     (from training/)

A perfect model outputs exactly the target map. Fed through the engine's box extraction with its default
settings, that map must give back one box per line, close to the line's ink box grown by box_margin: for axis-aligned lines of
9-60 px height (below that the target region is thinner than the engine keeps on its own; the trained
model's soft edge widens it, see targets.EXTRA_SHRINK), for rotated lines, for table cells two character widths apart and for tightly spaced lines.
"""
import numpy as np

from det import postprocess, targets, train


def boxes_for(quads, h, w):
    gt, _, _ = targets.make_targets(h, w, np.asarray(quads, np.float32))
    b = postprocess.extract_boxes(gt.astype(np.float32))
    return postprocess.map_boxes(b, 1.0, 1.0, h, w)


def rect(x, y, w, h):
    return [[x, y], [x + w, y], [x + w, y + h], [x, y + h]]


def check_axis_aligned_lines_come_back():
    rng = np.random.default_rng(1)
    worst = 0.0
    errs = []
    for _ in range(300):
        h = rng.uniform(9, 60)
        w = rng.uniform(h, 20 * h)
        x, y = rng.uniform(4, 30), rng.uniform(4, 30)
        got = boxes_for([rect(x, y, w, h)], int(y + h + 40), int(x + w + 40))
        assert len(got) == 1, (x, y, w, h, got)
        b = got[0]
        m = targets.box_margin(h)
        err = np.abs([b[:, 0].min() - (x - m), b[:, 1].min() - (y - m), b[:, 0].max() - (x + w + m),
                      b[:, 1].max() - (y + h + m)])
        worst = max(worst, err.max())
        errs.append(err)
        # integer region sizes, the offsetter's integer grid and the deliberate 0.3 px inset allow a couple
        # of pixels, not more
        assert err.max() <= 3.5, (x, y, w, h, b)
    assert np.mean(errs) < 1.2, np.mean(errs)
    return worst


def check_rotated_lines_match():
    rng = np.random.default_rng(2)
    for _ in range(100):
        h = rng.uniform(10, 40)
        w = rng.uniform(2 * h, 15 * h)
        ang = np.deg2rad(rng.uniform(-4, 4))
        c, s = np.cos(ang), np.sin(ang)
        q = np.array(rect(-w / 2, -h / 2, w, h)) @ np.array([[c, s], [-s, c]]) + [w / 2 + 30, h / 2 + 40]
        got = boxes_for([q], int(h + 120 + w * 0.1), int(w + 60))
        assert len(got) == 1, got
        grown = targets.shrink_quad(q.astype(np.float32), -targets.box_margin(h))
        assert train.poly_iou(got[0], grown) > 0.65, (train.poly_iou(got[0], grown), grown, got)


def check_cells_and_lines_stay_apart():
    for size in (12, 16, 24, 40):
        h = 0.75 * size  # ink height of a line of mixed-case text
        # two table cells on one row, two character widths apart
        a, b = rect(10, 10, 6 * size, h), rect(10 + 6 * size + 1.2 * size, 10, 5 * size, h)
        assert len(boxes_for([a, b], int(h + 30), int(14 * size + 40))) == 2, size
        # three lines at 1.15 line height: ink boxes almost touching
        ls = [rect(10, 10 + i * 1.15 * size, 10 * size, h) for i in range(3)]
        got = boxes_for(ls, int(10 + 3.5 * 1.15 * size + 20), int(10 * size + 30))
        assert len(got) == 3, (size, got)


if __name__ == "__main__":
    worst = check_axis_aligned_lines_come_back()
    check_rotated_lines_match()
    check_cells_and_lines_stay_apart()
    print(f"targets ok (axis-aligned worst edge error {worst:.2f} px)")

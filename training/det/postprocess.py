"""The engine's detector pre- and post-processing, re-implemented in Python for validation."""
import math

import cv2
import numpy as np

MEAN = np.array([0.485, 0.456, 0.406], np.float32)
SCALE = np.array([1 / 0.229, 1 / 0.224, 1 / 0.225], np.float32)


def _round_half_away(v):
    return math.floor(v + 0.5) if v >= 0 else -math.floor(-v + 0.5)


def resize_for_det(img, max_side=4096):
    h, w = img.shape[:2]
    L = max(h, w)
    r = 1.0 if L <= max_side else np.float32(max_side) / np.float32(L)
    h1, w1 = int(h * r), int(w * r)
    h2 = max(32, int(_round_half_away(h1 * 0.03125) * 32))
    w2 = max(32, int(_round_half_away(w1 * 0.03125) * 32))
    out = cv2.resize(img, (w2, h2), interpolation=cv2.INTER_LINEAR)
    return out, np.float32(h2) / np.float32(h), np.float32(w2) / np.float32(w)


def normalize(img):
    """BGR uint8 HxWx3 -> float32 1x3xHxW, ((v/255) - mean) * scale per plane B, G, R."""
    x = img.astype(np.float32) * np.float32(1 / 255.0)
    x = (x - MEAN) * SCALE
    return np.ascontiguousarray(x.transpose(2, 0, 1)[None])


def _rect_corners(rect):
    w, h = rect[1]
    longer = h if h > w else w
    pts = cv2.boxPoints(rect)
    order = sorted(range(4), key=lambda i: pts[i][0])  # stable
    p = [pts[i] for i in order]
    if p[0][1] < p[1][1]:
        tl, bl = p[0], p[1]
    else:
        tl, bl = p[1], p[0]
    if p[2][1] < p[3][1]:
        tr, br = p[2], p[3]
    else:
        tr, br = p[3], p[2]
    return np.array([tl, tr, br, bl], np.float32), longer


def _score_quad(corners, prob):
    H, W = prob.shape
    xs, ys = corners[:, 0], corners[:, 1]
    xmin = int(np.clip(math.floor(xs.min()), 0, W - 1))
    xmax = int(np.clip(math.ceil(xs.max()), 0, W - 1))
    ymin = int(np.clip(math.floor(ys.min()), 0, H - 1))
    ymax = int(np.clip(math.ceil(ys.max()), 0, H - 1))
    mask = np.zeros((ymax - ymin + 1, xmax - xmin + 1), np.uint8)
    pts = np.stack([np.trunc(xs).astype(np.int32) - xmin, np.trunc(ys).astype(np.int32) - ymin], 1)
    cv2.fillPoly(mask, [pts.reshape(-1, 1, 2)], 1)
    return cv2.mean(prob[ymin:ymax + 1, xmin:xmax + 1], mask)[0]


def _expand(corners, ratio):
    area2, perim = 0.0, 0.0
    for i in range(4):
        j = (i + 1) % 4
        area2 += corners[i][0] * corners[j][1] - corners[j][0] * corners[i][1]
        perim += math.hypot(corners[i][0] - corners[j][0], corners[i][1] - corners[j][1])
    area = abs(area2 * 0.5)
    if perim <= 0:
        return ((0, 0), (1, 1), 0)
    d = area * ratio / perim
    path = np.trunc(corners).astype(np.float64)
    if d <= 0 or area <= 0:
        return ((0, 0), (1, 1), 0)
    # round-joined offset of the (convex) path: each vertex becomes an arc of radius d
    pts = []
    n = len(path)
    sgn = 1.0 if area2 > 0 else -1.0
    for i in range(n):
        p0, p1, p2 = path[i - 1], path[i], path[(i + 1) % n]
        e0, e1 = p1 - p0, p2 - p1
        a0 = math.atan2(e0[1], e0[0]) - sgn * math.pi / 2
        a1 = math.atan2(e1[1], e1[0]) - sgn * math.pi / 2
        # normals pointing outward
        da = (a1 - a0) % (2 * math.pi)
        if sgn < 0:
            da = -((a0 - a1) % (2 * math.pi))
        steps = max(1, int(abs(da) / 0.3))
        for k in range(steps + 1):
            a = a0 + da * k / steps
            pts.append((round(p1[0] + d * math.cos(a)), round(p1[1] + d * math.sin(a))))
    return cv2.minAreaRect(np.array(pts, np.float32))


def extract_boxes(prob, thresh=0.3, box_thresh=0.5, unclip=1.6):
    """prob: HxW float32 -> list of 4x2 int boxes in map coordinates."""
    H, W = prob.shape
    bitmap = ((prob * np.float32(255.0)).astype(np.int32) & 255).astype(np.uint8)
    _, mask = cv2.threshold(bitmap, thresh * 255.0, 255, cv2.THRESH_BINARY)
    mask = cv2.dilate(mask, cv2.getStructuringElement(cv2.MORPH_RECT, (2, 2)))
    contours, _ = cv2.findContours(mask, cv2.RETR_LIST, cv2.CHAIN_APPROX_SIMPLE)
    out = []
    for c in contours[:1000]:
        if len(c) < 3:
            continue
        rect = cv2.minAreaRect(c)
        corners, longer = _rect_corners(rect)
        if longer < 3.0:
            continue
        if _score_quad(corners, prob) < box_thresh:
            continue
        r2 = _expand(corners, unclip)
        if r2[1][0] < 1.001 and r2[1][1] < 1.001:
            continue
        corners2, longer2 = _rect_corners(r2)
        if longer2 < 5.0:
            continue
        b = np.array([[np.clip(_round_half_away(float(x)), 0, W), np.clip(_round_half_away(float(y)), 0, H)]
                      for x, y in corners2], np.int32)
        out.append(b)
    return out


def map_boxes(boxes, ratio_h, ratio_w, img_h, img_w):
    res = []
    for b in boxes:
        order = sorted(range(4), key=lambda i: b[i][0])
        lp = [b[order[0]], b[order[1]]]
        rp = [b[order[2]], b[order[3]]]
        if lp[1][1] < lp[0][1]:
            lp = [lp[1], lp[0]]
        if rp[1][1] < rp[0][1]:
            rp = [rp[1], rp[0]]
        q = [lp[0], rp[0], rp[1], lp[1]]
        m = []
        for x, y in q:
            xx = int(np.float32(x) / np.float32(ratio_w))
            yy = int(np.float32(y) / np.float32(ratio_h))
            m.append([min(max(xx, 0), img_w - 1), min(max(yy, 0), img_h - 1)])
        m = np.array(m, np.int32)
        bw = int(math.hypot(*(m[0] - m[1]).astype(float)))
        bh = int(math.hypot(*(m[0] - m[3]).astype(float)))
        if bw > 4 and bh > 4:
            res.append(m)
    return res


def detect(run_model, img_bgr, max_side=4096, **kw):
    """run_model: callable float32 1x3xHxW -> HxW probability map."""
    rs, rh, rw = resize_for_det(img_bgr, max_side)
    prob = run_model(normalize(rs))
    boxes = extract_boxes(prob.astype(np.float32), **kw)
    return map_boxes(boxes, rh, rw, img_bgr.shape[0], img_bgr.shape[1])

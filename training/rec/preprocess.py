"""Model-input preparation, identical to what the engine does before running a model."""
import math

import cv2
import numpy as np

REC_H = 32
CLS_H, CLS_W = 48, 192


def rec_resize(img):
    """Line crop -> 32 rows x trunc(32 * W/H) columns, bilinear, no padding."""
    h, w = img.shape[:2]
    ratio = np.float32(w) / np.float32(h)
    wt = int(np.float32(32.0) * ratio)
    return cv2.resize(img, (max(1, wt), REC_H), interpolation=cv2.INTER_LINEAR)


def cls_resize(img):
    """Line crop -> 48 rows x min(192, ceil(48 * W/H)) columns, right-padded with 0 to 192."""
    h, w = img.shape[:2]
    t = math.ceil(float(np.float32(w) / np.float32(h) * np.float32(CLS_H)))
    rw = CLS_W if t > CLS_W else int(t)
    out = cv2.resize(img, (max(1, rw), CLS_H), interpolation=cv2.INTER_LINEAR)
    if rw < CLS_W:
        out = cv2.copyMakeBorder(out, 0, 0, 0, CLS_W - rw, cv2.BORDER_CONSTANT, value=(0, 0, 0))
    return out


def normalize(img):
    """uint8 HxWx3 -> float32 3xHxW with v -> 2v/255 - 1, planes in the image's channel order."""
    x = img.astype(np.float32) * np.float32(1.0 / 255.0)
    x = (x - np.float32(0.5)) * np.float32(2.0)
    return np.ascontiguousarray(x.transpose(2, 0, 1))

"""Batches of synthetic CJK recogniser samples, generated on the fly in loader processes."""
import contextlib
import random

import cv2
import numpy as np
from torch.utils.data import IterableDataset, get_worker_info

from common.charset_cjk import encode
from rec.data import MAX_W, collate, ctc_fits
from rec.model import out_len
from rec.preprocess import normalize, rec_resize
from common import text_cjk
from rec_cjk import synth
from rec_cjk.synth import render_crop

#: Time stride of the CJK recogniser: T = ceil(W / 4).
TIME_STRIDE = 4


def make_sample(rng):
    """(normalised [3,32,w] array, label classes, text) for one synthetic line."""
    while True:
        crop, text = render_crop(rng)
        img = rec_resize(crop)
        w = img.shape[1]
        lab = encode(text)
        if 8 <= w <= MAX_W and ctc_fits(lab, out_len(w, TIME_STRIDE)):
            return normalize(img), lab, text


class RecBatches(IterableDataset):
    """Endless batches; lines of similar width are batched together (see rec.data)."""

    def __init__(self, batch_size, seed, group=4):
        self.bs, self.seed, self.group = batch_size, seed, group

    def __iter__(self):
        wi = get_worker_info()
        wid = wi.id if wi else 0
        rng = random.Random(self.seed * 1009 + wid)
        np.random.seed((self.seed * 1009 + wid) % (2 ** 31))
        cv2.setNumThreads(1)
        while True:
            samples = [make_sample(rng) for _ in range(self.bs * self.group)]
            samples.sort(key=lambda s: s[0].shape[2])
            chunks = [samples[i:i + self.bs] for i in range(0, len(samples), self.bs)]
            rng.shuffle(chunks)
            for ch in chunks:
                yield collate(ch)


#: The mix of the validation lines, kept when the training mix changes (it did at step 1250 of
#: v1: fewer Latin lines and short items), so that checkpoints stay comparable.
VAL_SCRIPTS = (("hans", 0.42), ("hant", 0.13), ("ja", 0.27), ("latin", 0.18))
VAL_SHORT_SHARE = 0.06


@contextlib.contextmanager
def validation_mix():
    saved = text_cjk.SCRIPTS, synth.SHORT_SHARE
    text_cjk.SCRIPTS, synth.SHORT_SHARE = VAL_SCRIPTS, VAL_SHORT_SHARE
    try:
        yield
    finally:
        text_cjk.SCRIPTS, synth.SHORT_SHARE = saved


def fixed_set(n, seed):
    """A reproducible held-out set of (normalised array, text), in the validation mix."""
    rng = random.Random(seed)
    np.random.seed(seed % (2 ** 31))
    with validation_mix():
        return [make_sample(rng)[::2] for _ in range(n)]

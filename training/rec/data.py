"""Batches of synthetic recogniser samples, generated on the fly in loader processes."""
import functools
import random

import cv2
import numpy as np
import torch
from torch.utils.data import IterableDataset, get_worker_info

from common.charset import encode
from common.screen_text import coded_line, screen_line
from rec.preprocess import normalize, rec_resize
from rec.synth import render_crop

#: Longest text of a screen_text line, drawn per line (documents wrap at 60-110 characters).
SCREEN_LENGTHS = (25, 40, 60, 80, 100)

MAX_W = 512


def ctc_fits(label, t):
    need = len(label) + sum(1 for a, b in zip(label, label[1:]) if a == b)
    return need <= t


class Harvest:
    """Line crops cut by the real engine (rec/harvest.py): FOLDER/labels.tsv and FOLDER/crops/,
    from one folder or several joined by commas (drawn from as one pool)."""

    def __init__(self, folders):
        self.items = []
        for folder in folders.split(","):
            with open(folder + "/labels.tsv", encoding="utf-8") as f:
                self.items += [(folder + "/crops/" + name, text) for name, text in
                               (ln.rstrip("\n").split("\t", 1) for ln in f if "\t" in ln)]

    def draw(self, rng):
        path, text = self.items[rng.randrange(len(self.items))]
        crop = cv2.imread(path, cv2.IMREAD_COLOR)
        return crop, text  # BGR, as render_crop gives


def line_sample(rng, render, encode_text, time_stride, harvest=None, share=0.0):
    """(normalised [3,32,w] array, label classes, text) for one line: a harvested crop with
    probability share, else render(rng) -> (crop, text); lines too wide, too narrow or too long
    for CTC at time_stride are drawn again. Shared by the Latin and the CJK recognisers."""
    from rec.model import out_len
    while True:
        if harvest is not None and rng.random() < share:
            crop, text = harvest.draw(rng)
        else:
            crop, text = render(rng)
        img = rec_resize(crop)
        w = img.shape[1]
        lab = encode_text(text)
        if 8 <= w <= MAX_W and ctc_fits(lab, out_len(w, time_stride)):
            return normalize(img), lab, text


def with_text(render, text_fn, share):
    """render(rng, text=None) as a renderer that draws its text with text_fn(rng) for a share of
    the lines and its own mix for the rest; at share 0 it is render itself and spends no draw,
    so fixed sets stay as they were."""
    if share <= 0:
        return render

    def mixed(r, text=None):
        if text is not None:   # an outer mix chose the text
            return render(r, text=text)
        return render(r, text=text_fn(r)) if r.random() < share else render(r)
    return mixed


def make_sample(rng, harvest=None, share=0.0, screen_share=0.0, tight=0.0, codes=0.0):
    """One Latin line (see line_sample), time stride 2. With probability screen_share a rendered
    line takes its text from common.screen_text (running text, options, change logs, code)
    instead of the general mix, with probability codes (of the rest) from its coded_line
    (hashes, versions, character sets, part numbers among words); with probability tight its box
    ends flush with the ink at one end or both (rec.synth._engine_crop)."""
    render = functools.partial(render_crop, tight=tight) if tight else render_crop
    render = with_text(render, lambda r: coded_line(r, max_len=r.choice(SCREEN_LENGTHS)), codes)
    render = with_text(render, lambda r: screen_line(r, max_len=r.choice(SCREEN_LENGTHS)), screen_share)
    return line_sample(rng, render, encode, 2, harvest, share)


class RecBatches(IterableDataset):
    """Endless batches; lines of similar width are batched together and padded by
    repeating their last column (the engine itself never pads)."""

    def __init__(self, batch_size, seed, group=4, harvest=None, share=0.0, screen_share=0.0, tight=0.0, codes=0.0):
        self.bs, self.seed, self.group = batch_size, seed, group
        self.harvest, self.share, self.screen_share, self.tight = harvest, share, screen_share, tight
        self.codes = codes

    def sample(self, rng):
        """One (array, label classes, text) sample; other recognisers' loaders override it."""
        return make_sample(rng, self.harvest, self.share, self.screen_share, self.tight, self.codes)

    def __iter__(self):
        wi = get_worker_info()
        wid = wi.id if wi else 0
        rng = random.Random(self.seed * 1009 + wid)
        np.random.seed((self.seed * 1009 + wid) % (2 ** 31))
        cv2.setNumThreads(1)
        while True:
            samples = [self.sample(rng) for _ in range(self.bs * self.group)]
            samples.sort(key=lambda s: s[0].shape[2])
            chunks = [samples[i:i + self.bs] for i in range(0, len(samples), self.bs)]
            rng.shuffle(chunks)
            for ch in chunks:
                yield collate(ch)


def collate(ch):
    wmax = max(s[0].shape[2] for s in ch)
    x = np.empty((len(ch), 3, 32, wmax), np.float32)
    for i, (a, _, _) in enumerate(ch):
        w = a.shape[2]
        x[i, :, :, :w] = a
        if w < wmax:
            x[i, :, :, w:] = a[:, :, w - 1:w]
    widths = torch.tensor([s[0].shape[2] for s in ch], dtype=torch.long)
    labels = torch.tensor([c for s in ch for c in s[1]], dtype=torch.long)
    lens = torch.tensor([len(s[1]) for s in ch], dtype=torch.long)
    return torch.from_numpy(x), widths, labels, lens, [s[2] for s in ch]


def fixed_set(n, seed):
    """A reproducible held-out set of (normalised array, text)."""
    rng = random.Random(seed)
    np.random.seed(seed)
    out = []
    for _ in range(n):
        a, _, t = make_sample(rng)
        out.append((a, t))
    return out

"""Batches of synthetic CJK recogniser samples, generated on the fly in loader processes."""
import contextlib
import random

import numpy as np

from common.charset_cjk import encode
from rec import data as rec_data
from common import text_cjk
from rec_cjk import synth
from rec_cjk.synth import render_crop

#: Time stride of the CJK recogniser: T = ceil(W / 4).
TIME_STRIDE = 4
#: Longest text of a help-text line, drawn per line.
SCREEN_LENGTHS = (20, 30, 40, 60)


def make_sample(rng, harvest=None, share=0.0, screen_share=0.0):
    """One CJK line (rec.data.line_sample): an engine-cut crop from harvest with probability
    share, else a synthetic one, whose text is with probability screen_share a help text's or
    manual's (common.text_cjk.screen_line)."""
    render = rec_data.with_text(
        render_crop, lambda r: text_cjk.screen_line(r, max_len=r.choice(SCREEN_LENGTHS))[0], screen_share)
    return rec_data.line_sample(rng, render, encode, TIME_STRIDE, harvest, share)


class RecBatches(rec_data.RecBatches):
    """Endless batches of CJK lines, batched by width as rec.data's are."""

    def sample(self, rng):
        return make_sample(rng, self.harvest, self.share, self.screen_share)


#: The mix of the validation lines, kept when the training mix changes (it did at step 1250 of
#: v1: fewer Latin lines and short items), so that checkpoints stay comparable.
VAL_SCRIPTS = (("hans", 0.42), ("hant", 0.13), ("ja", 0.27), ("latin", 0.18))
VAL_SHORT_SHARE = 0.06


@contextlib.contextmanager
def validation_mix():
    saved = text_cjk.SCRIPTS, synth.SHORT_SHARE, text_cjk.LOAN_SHARE
    text_cjk.SCRIPTS, synth.SHORT_SHARE, text_cjk.LOAN_SHARE = VAL_SCRIPTS, VAL_SHORT_SHARE, 0.0
    try:
        yield
    finally:
        text_cjk.SCRIPTS, synth.SHORT_SHARE, text_cjk.LOAN_SHARE = saved


def fixed_set(n, seed):
    """A reproducible held-out set of (normalised array, text), in the validation mix."""
    rng = random.Random(seed)
    np.random.seed(seed % (2 ** 31))
    with validation_mix():
        return [make_sample(rng)[::2] for _ in range(n)]

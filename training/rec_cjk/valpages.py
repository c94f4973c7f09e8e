"""Our own CJK validation pages, in the evaluation set's layout, for the whole engine with the
CJK pair (ketrun-ocr --lang=cjk, bench/evaluate.py --data OUT --lang cjk).

  /usr/bin/python3 -m rec_cjk.valpages --out /tmp/ketrun-val-cjk [--pages 40] [--seed 6161]
  /usr/bin/python3 -m rec_cjk.valpages --out /tmp/ketrun-val-cjkweb --browser --seed 6363

Pages are drawn by the detector's page generator (windows, menus, lists, documents, terminals,
phone screens; every second page degraded) with a seed that training never uses, as Chinese or
Japanese pages: their text lines come from common.text_cjk (a quarter stay Latin, as on such
screens), each drawn in the page's CJK face and regenerated until that face maps every
character. Lines under 5 px or 8 px fonts, or with characters outside dictionary cjk_v1, are
marked ignore. Writes OUT/images/<id>.png, OUT/gt/<id>.json and OUT/manifest.json.
"""
import argparse
import random

from common import fonts, text_cjk
from common.charset_cjk import CHARSET
from det import browser_pages, synth  # the detector's page generator and the browser's pages
from det.valpages import write_pages

SIZES = ((1280, 800), (1024, 768), (800, 600), (1366, 768), (390, 844), (1440, 900), (600, 400), (1920, 1080))
def _line_text(self, nmin=1, nmax=6, cjk=None):
    """Page.line_text for CJK pages: text_cjk lines that the page's CJK face maps entirely."""
    cjk = self.cjk if cjk is None else cjk
    if not cjk or self.cjkfont is None or self.rng.random() < 0.25:
        return _orig_line_text(self, nmin, nmax, cjk=False)
    cov = fonts.coverage(self.cjkfont["path"])
    r = random.Random(int(self.rng.integers(1 << 62)))
    script = "ja" if self.kana else ("hans" if r.random() < 0.75 else "hant")
    for _ in range(30):
        t = text_cjk.random_line(r, max_len=r.choice((8, 16, 30)), script=script)[0]
        if all(c == " " or ord(c) in cov for c in t):
            return t
    return _orig_line_text(self, nmin, nmax, cjk=False)


_orig_line_text = synth.Page.line_text
synth.Page.line_text = _line_text


def page(rng, w, h):
    while True:
        out = []
        img, quads, tiny = synth.render_page(rng, w, h, page_out=out)
        p = out[0]
        if p.cjk and p.cjkfont is not None and len(quads) and any(ord(c) >= 0x3000 for t in p.texts for c in t):
            return img, quads, tiny, p


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--pages", type=int, default=40)
    ap.add_argument("--seed", type=int, default=6161)
    ap.add_argument("--browser", action="store_true",
                    help="pages laid out and rendered by headless Chromium (det/browser_pages.py, prefix "
                         "cjkweb; give them a seed of their own)")
    a = ap.parse_args()
    page_fn = (lambda r, w, h: browser_pages.page(r, w, h, cjk=True)) if a.browser else page
    n, n_lines = write_pages(a.out, a.pages, a.seed, SIZES, page_fn, CHARSET, "cjkweb" if a.browser else "cjkval",
                             lambda p, kind: ("cjk", "ja" if p.kana else "zh"), jobs=8 if a.browser else 1)
    print("%d pages, %d scored lines -> %s" % (n, n_lines, a.out))


if __name__ == "__main__":
    main()

"""Our own validation pages, in the evaluation set's layout, for the whole engine.

  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val [--pages 100] [--seed 5151]
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-photo --photo [--pages 40]
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-doc --screen-text --seed 6161 --pages 60
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-web --browser --seed 6262 --pages 60
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-icons --browser --icons --seed 4747 --pages 60
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-marks --browser --markers-only --seed 4848 --pages 60
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-items --browser --items --seed 4949 --pages 60
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-code --browser --code --seed 5050 --pages 60
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-tags --browser --tags --seed 5252 --pages 60
  /usr/bin/python3 -m det.valpages --out /tmp/ketrun-val-shrunk --browser --shrunk --seed 4646 --pages 60

Writes OUT/images/<id>.png, OUT/gt/<id>.json (lines: text, box clockwise from top-left tight around
the ink, size_px, contrast, ignore) and OUT/manifest.json, so that the evaluation's scorer and
bench/evaluate.py --data OUT score the worker on them. Pages are drawn by the detector's page
generator with a seed that training never uses; every second page is degraded, or with --photo every
page is photographed (det/synth.py photograph(): the same pages as without it, seen through a camera,
so the two sets compare page by page). With --screen-text most text runs are running text, options,
change logs and code (common.screen_text) instead of word runs; with --browser the pages are laid
out and rendered by headless Chromium (det/browser_pages.py), with --icons also with pictograms and
list markers before labels (not text) and lines opened by a short token ("- ", "# ", "$ "), with
--markers-only with more of those icons and markers and no such tokens, with --items with the further
screen items of det/browser_pages.py (badges, list bullets, menu bars, icons in table cells, numeric
columns, terms, lone code marks) beside icons and tokens, with --code as --items with code lines and
option lists styled as editors and help texts show them (bold keywords, italic comments, options and
their descriptions on one line), with --tags as --items with most badges drawn as tinted tags (the
label in the accent on a light wash of it, often under 3:1); with --shrunk every page is shrunk to
0.45-0.65 of its size and left so, as a screen captured at a reduced scale shows it, every second one
also JPEG-compressed at that size (det/synth.py shrink()). Latin pages only; lines under 5 px (with
--shrunk: under SHRUNK_MIN_HEIGHT px once shrunk), under 8 px fonts or with characters outside
dictionary v1 are marked ignore.
"""
import argparse
import concurrent.futures
import json
import os

import cv2
import numpy as np

from common.charset import CHARSET
from det import browser_pages, synth

#: The seeds of our validation pages (det.valpages's, its --screen-text's, --browser's and --icons'; rec_cjk.valpages's
#: and its --browser's; then the seeds of a second copy of the eight Latin sets, drawn the same way): training
#: never draws pages with them.
VALIDATION_SEEDS = (5151, 6161, 6262, 6363, 4747, 4848, 4949, 5050, 5252, 4646,
                    51511, 61616, 62626, 47474, 48484, 49494, 50505)

#: Shares of lines opened by a short token and of labels given a marker or icon on --icons pages.
ICON_PAGE_LEAD_TOKENS, ICON_PAGE_MARKERS = 0.3, 0.3
#: Share of labels given a marker or icon on --markers-only pages.
MARKER_PAGE_MARKERS = 0.6
#: Share of the places given a further screen item on --items pages (with --icons' tokens and markers).
ITEM_PAGE_ITEMS = 0.5
#: Share of the code lines and term lists styled as editors and help texts show them on --code pages.
CODE_PAGE_CODE = 0.6
#: Share of the badges drawn as tinted tags on --tags pages (as --items pages otherwise).
TAG_PAGE_TINTED = 0.7
#: On --shrunk pages, lines whose box is lower than this once shrunk are marked ignore.
SHRUNK_MIN_HEIGHT = 4.0

SIZES = ((1280, 800), (1440, 900), (1024, 768), (800, 600), (1920, 1080), (1366, 768), (390, 844), (600, 400))


#: Share of text runs from common.screen_text on --screen-text pages.
SCREEN_PAGE_SHARE = 0.6


def page(rng, w, h, screen_share=0.0, thin_ends=0.0, lead_tokens=0.0):
    while True:
        out = []
        img, quads, tiny = synth.render_page(rng, w, h, page_out=out, screen_share=screen_share,
                                             thin_ends=thin_ends, lead_tokens=lead_tokens)
        p = out[0]
        if not p.cjk and len(quads):
            return img, quads, tiny, p


def draw_pages(pages, seed, sizes, page_fn, jobs=1):
    """(k, rng, image, quads, tiny, page) for pages 0 .. pages-1 in order: page k is
    page_fn(rng, w, h) with rng = default_rng([seed, k]) and (w, h) = sizes[k % len], drawn by
    `jobs` threads (a page function that waits on another process, the browser's, gains from
    more); a page whose function returns None is left out."""
    def draw(k):
        rng = np.random.default_rng([seed, k])
        w, h = sizes[k % len(sizes)]
        return k, rng, page_fn(rng, w, h)
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        for k, rng, got in pool.map(draw, range(pages)):
            if got is not None:
                yield (k, rng) + tuple(got)


def shrink_page(rng, img, quads, tiny, jpeg):
    """synth.shrink of a drawn page, with tiny (one flag per quad) also marking the lines that end
    up lower than SHRUNK_MIN_HEIGHT px: (img, quads, tiny)."""
    img, quads = synth.shrink(rng, img, quads, jpeg=jpeg)
    return img, quads, [bool(t) or float(np.ptp(np.asarray(q)[:, 1])) < SHRUNK_MIN_HEIGHT
                        for t, q in zip(tiny, quads)]


def write_pages(out, pages, seed, sizes, page_fn, charset, prefix, describe, photo=False, jobs=1,
                shrunk=False):
    """Writes pages 0 .. pages-1 to OUT in the evaluation set's layout: page k is page_fn(rng, w, h)
    (-> image, quads, tiny, page) with rng = default_rng([seed, k]) and (w, h) = sizes[k % len], every
    odd one degraded (every one photographed if photo; pages drawn by draw_pages); lines under 5 px or with characters outside
    charset are marked ignore, and describe(page, kind) gives the manifest's (subset, lang), kind being
    "clean", "degraded" or "photo". With shrunk every page is shrunk instead (synth.shrink, every
    odd one JPEG-compressed too; kind "degraded") and lines that end up under SHRUNK_MIN_HEIGHT px
    high are marked ignore as well. Returns (pages, scored lines)."""
    os.makedirs(os.path.join(out, "images"), exist_ok=True)
    os.makedirs(os.path.join(out, "gt"), exist_ok=True)
    images = []
    n_lines = 0
    for k, rng, img, quads, tiny, p in draw_pages(pages, seed, sizes, page_fn, jobs):
        kind = "photo" if photo else "degraded" if k % 2 == 1 or shrunk else "clean"
        if shrunk:
            img, quads, tiny = shrink_page(rng, img, quads, tiny, jpeg=k % 2 == 1)
        elif kind == "photo":
            img, quads = synth.photograph(rng, img, quads)
        elif kind == "degraded":
            img, quads = synth.degrade(rng, img, quads)
        pid = "%s%03d" % (prefix, k)
        cv2.imwrite(os.path.join(out, "images", pid + ".png"), img[:, :, ::-1])
        lines = []
        for q, t, small, c, size in zip(quads, p.texts, tiny, p.contrasts, p.sizes):
            ignore = bool(small) or any(ch not in charset for ch in t)
            lines.append({"text": t, "box": [[float(x), float(y)] for x, y in q], "size_px": int(size),
                          "contrast": round(c, 2), "role": "text", "ignore": ignore})
            n_lines += not ignore
        with open(os.path.join(out, "gt", pid + ".json"), "w", encoding="utf-8") as f:
            json.dump({"id": pid, "lines": lines}, f, ensure_ascii=False)
        subset, lang = describe(p, kind)
        images.append({"id": pid, "image": "images/%s.png" % pid, "gt": "gt/%s.json" % pid,
                       "width": int(img.shape[1]), "height": int(img.shape[0]),
                       "subset": subset, "layout": "synthetic", "lang": lang,
                       "degradation": ["shrunk"] if shrunk else
                       {"clean": None, "degraded": ["synthetic"], "photo": ["photo"]}[kind]})
    with open(os.path.join(out, "manifest.json"), "w") as f:
        json.dump({"images": images}, f, indent=1)
    return len(images), n_lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--seed", type=int, default=5151)
    ap.add_argument("--photo", action="store_true", help="photograph every page (prefix pho)")
    ap.add_argument("--screen-text", action="store_true",
                    help="pages of running text, options, change logs and code (prefix doc; give "
                         "them a seed of their own)")
    ap.add_argument("--browser", action="store_true",
                    help="pages laid out and rendered by headless Chromium (det/browser_pages.py, prefix web; "
                         "give them a seed of their own)")
    ap.add_argument("--icons", action="store_true",
                    help="with --browser: icons and list markers before labels, lines opened by a short token")
    ap.add_argument("--markers-only", action="store_true",
                    help="with --browser: icons and list markers before most labels, no lead tokens")
    ap.add_argument("--items", action="store_true",
                    help="with --browser: badges, list bullets, menu bars, icons in table cells, numeric columns, "
                         "terms and lone code marks, beside --icons' icons and tokens")
    ap.add_argument("--code", action="store_true",
                    help="with --browser: as --items, with code lines and option lists styled as editors show them")
    ap.add_argument("--tags", action="store_true",
                    help="with --browser: as --items, with most badges drawn as tinted tags")
    ap.add_argument("--shrunk", action="store_true",
                    help="shrink every page and leave it small, every second one JPEG-compressed too")
    ap.add_argument("--jobs", type=int, default=8, help="pages drawn at once (--browser)")
    a = ap.parse_args()
    share = SCREEN_PAGE_SHARE if a.screen_text else 0.0
    prefix = "web" if a.browser else "pho" if a.photo else "doc" if a.screen_text else "val"
    if (a.icons or a.markers_only or a.items or a.code or a.tags) and not a.browser:
        ap.error("--icons, --markers-only, --items, --code and --tags need --browser")
    page_fn = browser_pages.page if a.browser else lambda r, w, h: page(r, w, h, share)
    if a.icons:
        page_fn = lambda r, w, h: browser_pages.page(r, w, h, lead_tokens=ICON_PAGE_LEAD_TOKENS,  # noqa: E731
                                                     markers=ICON_PAGE_MARKERS)
    elif a.code:
        page_fn = lambda r, w, h: browser_pages.page(r, w, h, lead_tokens=ICON_PAGE_LEAD_TOKENS,  # noqa: E731
                                                     markers=ICON_PAGE_MARKERS, items=ITEM_PAGE_ITEMS,
                                                     code=CODE_PAGE_CODE)
    elif a.tags:
        page_fn = lambda r, w, h: browser_pages.page(r, w, h, lead_tokens=ICON_PAGE_LEAD_TOKENS,  # noqa: E731
                                                     markers=ICON_PAGE_MARKERS, items=ITEM_PAGE_ITEMS,
                                                     tinted=TAG_PAGE_TINTED)
    elif a.items:
        page_fn = lambda r, w, h: browser_pages.page(r, w, h, lead_tokens=ICON_PAGE_LEAD_TOKENS,  # noqa: E731
                                                     markers=ICON_PAGE_MARKERS, items=ITEM_PAGE_ITEMS)
    elif a.markers_only:
        page_fn = lambda r, w, h: browser_pages.page(r, w, h, markers=MARKER_PAGE_MARKERS)  # noqa: E731
    n, n_lines = write_pages(a.out, a.pages, a.seed, SIZES, page_fn, CHARSET, prefix,
                             lambda p, kind: (kind, "en"), photo=a.photo, jobs=a.jobs if a.browser else 1,
                             shrunk=a.shrunk)
    print("%d pages, %d scored lines -> %s" % (n, n_lines, a.out))


if __name__ == "__main__":
    main()

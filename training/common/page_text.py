"""Text of the detector's pages: English words from Debian's word lists and generated tokens
(identifiers, numbers, dates, prices, paths, URLs, e-mail addresses, code-like tokens, random
character runs, CJK runs). Every function takes a numpy Generator; the detector's pages (and so its
training data and the validation pages) depend on the exact sequence of draws, so a change here
changes them. common.text is the recognisers' line generator (a random.Random, more kinds of line).
"""
import os
import string

from .text import DICT_DIR, ENGLISH_LISTS

_MAX_WORD = 18
_WORDS = None


def words():
    """The English lists' words of at most _MAX_WORD characters without an apostrophe, sorted."""
    global _WORDS
    if _WORDS is None:
        ws = []
        for p in (os.path.join(DICT_DIR, n) for n in ENGLISH_LISTS):
            try:
                with open(p, encoding="utf-8") as fh:
                    ws += [w.strip() for w in fh if w.strip()]
            except OSError:
                pass
        ws = sorted(set(w for w in ws if len(w) <= _MAX_WORD and "'" not in w))
        _WORDS = ws or ["text", "line", "value", "file", "open", "save", "error", "window"]
    return _WORDS


def word(rng):
    w = words()[rng.integers(len(words()))]
    r = rng.random()
    if r < 0.08:
        return w.upper()
    if r < 0.3:
        return w.capitalize()
    return w.lower() if rng.random() < 0.7 else w


def _ident(rng):
    parts = [word(rng).lower().replace("'", "") for _ in range(rng.integers(1, 4))]
    style = rng.integers(4)
    if style == 0:
        return "_".join(parts)
    if style == 1:
        return parts[0] + "".join(p.capitalize() for p in parts[1:])
    if style == 2:
        return "-".join(parts)
    return ".".join(parts)


def number(rng):
    k = rng.integers(6)
    if k == 0:
        return str(rng.integers(0, 10 ** rng.integers(1, 7)))
    if k == 1:
        return f"{rng.random() * 10 ** rng.integers(0, 5):.{rng.integers(1, 4)}f}"
    if k == 2:
        return f"{rng.integers(1, 100)}%"
    if k == 3:
        return f"{rng.integers(0, 999):,}".replace(",", rng.choice([",", ".", " "])) + f"{rng.integers(100, 999)}"
    if k == 4:
        return f"0x{rng.integers(0, 2 ** 32):0{rng.integers(2, 9)}x}"
    return f"{rng.integers(1, 1000)} {rng.choice(['KB', 'MB', 'GB', 'ms', 's', 'px', 'items', 'files'])}"


def date(rng):
    y, m, d = rng.integers(1990, 2030), rng.integers(1, 13), rng.integers(1, 29)
    k = rng.integers(5)
    if k == 0:
        return f"{y}-{m:02d}-{d:02d}"
    if k == 1:
        return f"{d:02d}/{m:02d}/{y}"
    if k == 2:
        mon = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"][m - 1]
        return f"{mon} {d}, {y}"
    if k == 3:
        return f"{rng.integers(0, 24):02d}:{rng.integers(0, 60):02d}:{rng.integers(0, 60):02d}"
    return f"{y}-{m:02d}-{d:02d} {rng.integers(0, 24):02d}:{rng.integers(0, 60):02d}"


def price(rng):
    v = rng.random() * 10 ** rng.integers(0, 5)
    return rng.choice(["$", "€", "£", ""]) + f"{v:,.2f}" + rng.choice(["", "", " USD", " EUR"])


def _path(rng):
    n = rng.integers(1, 5)
    p = "/".join(_ident(rng) if rng.random() < 0.3 else word(rng).lower().replace("'", "") for _ in range(n))
    ext = rng.choice(["", ".txt", ".json", ".so", ".py", ".cpp", ".log", ".png", ".conf", ".h"])
    if rng.random() < 0.2:
        return "C:\\" + p.replace("/", "\\") + ext
    return rng.choice(["/", "~/", "./", "/usr/", "/var/lib/"]) + p + ext


def _url(rng):
    host = ".".join(word(rng).lower().replace("'", "") for _ in range(rng.integers(1, 3)))
    tld = rng.choice(["com", "org", "net", "io", "dev", "de", "co.uk"])
    path = "/".join(word(rng).lower().replace("'", "") for _ in range(rng.integers(0, 3)))
    return f"{rng.choice(['https://', 'http://', 'www.', ''])}{host}.{tld}" + (f"/{path}" if path else "")


def _email(rng):
    return f"{word(rng).lower().replace(chr(39), '')}{rng.choice(['.', '_', ''])}{word(rng).lower().replace(chr(39), '')}@{word(rng).lower().replace(chr(39), '')}.{rng.choice(['com', 'org', 'net'])}"


def code(rng):
    f = _ident(rng)
    k = rng.integers(6)
    if k == 0:
        return f"{f}({_ident(rng)}, {rng.integers(0, 100)});"
    if k == 1:
        return f"if ({f} != NULL) {{"
    if k == 2:
        return f"{rng.choice(['int', 'let', 'var', 'const', 'auto', 'def'])} {f} = {number(rng)}"
    if k == 3:
        return f"return {f}[{rng.integers(0, 9)}];"
    if k == 4:
        return f"#{rng.choice(['include', 'define'])} <{_ident(rng)}.h>"
    return f"{f}.{_ident(rng)}()"


def _random_run(rng):
    alpha = string.ascii_letters + string.digits + string.punctuation
    n = rng.integers(2, 16)
    return "".join(alpha[rng.integers(len(alpha))] for _ in range(n))


def _cjk(rng, kana=False):
    n = rng.integers(2, 16)
    out = []
    for _ in range(n):
        if kana and rng.random() < 0.4:
            out.append(chr(rng.integers(0x3041, 0x3097) if rng.random() < 0.6 else rng.integers(0x30A1, 0x30FB)))
        elif rng.random() < 0.8:
            out.append(chr(rng.integers(0x4E00, 0x7000)))  # denser, more common block
        else:
            out.append(chr(rng.integers(0x4E00, 0x9FA6)))
    if rng.random() < 0.3:
        out.insert(rng.integers(len(out)), rng.choice(["，", "。", "：", "（", "）", "、"]))
    return "".join(out)


def phrase(rng, nmin=1, nmax=6):
    return " ".join(word(rng) for _ in range(rng.integers(nmin, nmax + 1)))


def token(rng):
    k = rng.random()
    if k < 0.45:
        return word(rng)
    fns = [_ident, number, date, price, _path, _url, _email, code, _random_run]
    return fns[rng.integers(len(fns))](rng)


def line(rng, nmin=1, nmax=8, cjk=False, kana=False):
    """One text run: words and tokens separated by single spaces."""
    if cjk:
        s = _cjk(rng, kana)
        if rng.random() < 0.3:
            s += " " + token(rng)
        return s
    n = rng.integers(nmin, nmax + 1)
    parts = [token(rng) if rng.random() < 0.3 else word(rng) for _ in range(n)]
    s = " ".join(parts)
    if rng.random() < 0.15:
        s += rng.choice([":", ".", "…", "?", "!", " →", " ›", ")"])
    return s

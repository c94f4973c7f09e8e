"""Training text: phrases from Debian's word lists mixed with generated strings.

random_line(rng) takes a random.Random and returns one line of text over dictionary v1's
characters plus the space (never empty, no leading/trailing or double spaces).
Sources are only the word lists under /usr/share/dict and the generators below.
"""
import os
import random
import string

from .charset import CHARS, CHARSET

DICT_DIR = "/usr/share/dict"
ENGLISH_LISTS = ("american-english", "british-english")
_FOREIGN = ("french", "ngerman", "spanish", "italian", "portuguese", "dutch", "swedish",
            "danish", "polish", "catalan", "bokmaal")
_MAX_FOREIGN = 40000  # words kept per foreign list (evenly spaced), to bound memory and start-up

# Frequent English function words and short words, so that phrases have a natural rhythm.
_COMMON = ("the of and to a in is it that for on with as was be by this are or from at an not "
           "have has you your we they can will if all but one which their more no when what there "
           "so up out do its use used using new set get add file files data line lines text page "
           "each other also may must should then than into only time first two over about how "
           "any see more most some such may after before list value name type open close save "
           "edit view help run build test show hide user users list item items default option "
           "options error warning info update version select search find next back home all none").split()

_UI_WORDS = ("File Edit View Insert Format Tools Window Help Settings Preferences Options Open Save "
             "Close Cancel OK Apply Delete Remove Rename Copy Paste Cut Undo Redo Search Find Replace "
             "New Export Import Print Share Send Reply Forward Archive Inbox Drafts Sent Trash Spam "
             "Home Profile Account Sign in Log out Sign up Register Next Back Continue Finish Submit "
             "Download Upload Install Update Refresh Reload Sync Add Create Edit Upgrade Details "
             "Properties General Advanced Privacy Security Network Display Sound Notifications "
             "Dashboard Overview Reports Analytics Projects Tasks Issues Messages Contacts Calendar "
             "Documents Photos Music Videos Downloads Desktop Favorites Recent Library Store Cart "
             "Checkout Price Total Subtotal Quantity Status Name Date Size Type Modified Owner").split()

_TLDS = ("com", "org", "net", "io", "de", "fr", "co.uk", "dev", "app", "edu", "gov", "info", "eu")
_EXTS = ("txt", "py", "cpp", "h", "json", "md", "png", "jpg", "pdf", "html", "css", "js", "ts",
         "xml", "yaml", "toml", "csv", "log", "sh", "rs", "go", "java", "zip", "tar.gz", "conf")
_KEYWORDS = ("if else for while return def class import from const let var function struct enum "
             "public private static void int float double bool char auto namespace template "
             "typename async await try catch throw new delete null None True False self this "
             "switch case break continue yield lambda print println std vector string map").split()
_CMDS = ("ls cd git make cmake grep sed awk cat echo sudo apt docker npm pip python3 ssh curl "
         "tar cp mv rm mkdir chmod find ps kill top df du less vim systemctl journalctl").split()
_MONTHS = ("January February March April May June July August September October November "
           "December").split()
_DAYS = "Monday Tuesday Wednesday Thursday Friday Saturday Sunday".split()
_CURRENCY = ("$", "€", "£", "¥", "")
_TYPO = "“”‘’–—…•€£¥©®°±×÷→←™§¶«»·"

_words = None


def _read_list(name, limit=None):
    path = os.path.join(DICT_DIR, name)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="ignore") as f:
        lines = f.read().split("\n")
    if limit and len(lines) > limit:
        step = len(lines) / float(limit)
        lines = [lines[int(i * step)] for i in range(limit)]
    return [w for w in lines if w and " " not in w and all(c in CHARSET for c in w)]


def _lists():
    global _words
    if _words is None:
        eng = []
        for n in ENGLISH_LISTS:
            eng += _read_list(n)
        # Keep a tenth of the possessive forms, which fill a third of the English lists.
        eng = sorted(set(w for i, w in enumerate(eng) if not w.endswith("'s") or i % 10 == 0))
        eng = eng or list(_COMMON)
        foreign = {}
        for n in _FOREIGN:
            w = _read_list(n, _MAX_FOREIGN)
            if w:
                foreign[n] = w
        _words = (eng, foreign)
    return _words


def _case(rng, w):
    r = rng.random()
    if r < 0.08:
        return w.upper()
    if r < 0.25:
        return w[:1].upper() + w[1:]
    return w


def _eng_word(rng):
    eng, _ = _lists()
    if rng.random() < 0.35:
        return rng.choice(_COMMON)
    return rng.choice(eng)


def _sentence(rng, n_words, word_fn):
    words = [word_fn(rng) for _ in range(n_words)]
    style = rng.random()
    if style < 0.12:
        words = [w.upper() for w in words]
    elif style < 0.3:
        words = [w[:1].upper() + w[1:] for w in words]
    elif style < 0.75:
        words[0] = words[0][:1].upper() + words[0][1:]
    out = []
    for i, w in enumerate(words):
        if i < len(words) - 1 and rng.random() < 0.08:
            w += rng.choice(",,,;:")
        if rng.random() < 0.03:
            q = rng.choice(('"%s"', "'%s'", "(%s)", "“%s”", "‘%s’", "[%s]", "`%s`"))
            w = q % w
        out.append(w)
    s = " ".join(out)
    r = rng.random()
    if r < 0.3:
        s += "."
    elif r < 0.36:
        s += rng.choice(("?", "!", ":", "…", "...", ";", ")"))
    return s


def _phrase(rng):
    return _sentence(rng, rng.choice((1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10)), _eng_word)


def _foreign(rng):
    _, foreign = _lists()
    if not foreign:
        return _phrase(rng)
    words = foreign[rng.choice(sorted(foreign))]
    return _sentence(rng, rng.randint(1, 7), lambda r: r.choice(words) if r.random() < 0.85
                     else _eng_word(r))


def _ui(rng):
    r = rng.random()
    if r < 0.5:
        s = " ".join(rng.choice(_UI_WORDS) for _ in range(rng.randint(1, 3)))
    else:
        s = _sentence(rng, rng.randint(1, 4), _eng_word)
    r = rng.random()
    if r < 0.1:
        s += "…"
    elif r < 0.18:
        s += ":"
    elif r < 0.26:
        s += " (%d)" % rng.randint(0, 999)
    elif r < 0.3:
        s = rng.choice(("▶ ", "• ", "→ ", "✓ ", "★ ", "> ", "- ", "* ", "● ", "□ ")) + s
    elif r < 0.34:
        s += rng.choice((" ▼", " >", " »", " →", " ›"))
    elif r < 0.38:
        s += "  Ctrl+" + rng.choice(string.ascii_uppercase)
    return s


def _ident(rng):
    eng, _ = _lists()
    parts = [rng.choice(_COMMON + _KEYWORDS) if rng.random() < 0.4 else rng.choice(eng).lower()
             for _ in range(rng.randint(1, 3))]
    parts = ["".join(c for c in p if c.isascii() and c.isalnum()) or "x" for p in parts]
    st = rng.random()
    if st < 0.35:
        s = "_".join(parts)
    elif st < 0.7:
        s = parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])
    elif st < 0.85:
        s = "".join(p[:1].upper() + p[1:] for p in parts)
    else:
        s = "_".join(parts).upper()
    if rng.random() < 0.2:
        s += str(rng.randint(0, 99))
    return s


def _code(rng):
    a, b = _ident(rng), _ident(rng)
    forms = (
        lambda: "%s = %s(%s)" % (a, b, ", ".join(_ident(rng) for _ in range(rng.randint(0, 3)))),
        lambda: "%s %s(%s) {" % (rng.choice(_KEYWORDS), a, b),
        lambda: "if (%s %s %s) {" % (a, rng.choice(("==", "!=", "<", ">", "<=", ">=", "&&", "||")), b),
        lambda: "return %s;" % a,
        lambda: "%s.%s(%s);" % (a, b, rng.randint(0, 999)),
        lambda: "%s->%s[%d] = %s;" % (a, b, rng.randint(0, 64), _number(rng)),
        lambda: "def %s(%s):" % (a, ", ".join(_ident(rng) for _ in range(rng.randint(0, 3)))),
        lambda: "import %s" % a,
        lambda: "#include <%s.h>" % a,
        lambda: "// %s" % _phrase(rng),
        lambda: "# %s" % _phrase(rng),
        lambda: "%s: %s" % (a, _number(rng)),
        lambda: '"%s": "%s",' % (a, b),
        lambda: "<%s %s=\"%s\">" % (a, b, _ident(rng)),
        lambda: "for (int i = 0; i < %s; ++i)" % a,
        lambda: "%s += %s * %s" % (a, b, _number(rng)),
        lambda: "%s::%s<%s>" % (a, b, rng.choice(_KEYWORDS)),
        lambda: "0x%0*X" % (rng.choice((2, 4, 8)), rng.getrandbits(32)),
        lambda: "%s%s%s" % (a, rng.choice((" = ", "=", ": ")), rng.choice(
            (_path(rng), _number(rng), "true", "false", '"%s"' % b))),
    )
    return rng.choice(forms)()


def _number(rng):
    r = rng.random()
    if r < 0.3:
        return str(rng.randint(0, 10 ** rng.randint(1, 7)))
    if r < 0.5:
        return "%.*f" % (rng.randint(1, 3), rng.uniform(-1000, 10000))
    if r < 0.65:
        return "{:,}".format(rng.randint(1000, 10 ** 9))
    if r < 0.8:
        return "%d%%" % rng.randint(0, 100)
    return "%d.%d.%d" % (rng.randint(0, 20), rng.randint(0, 30), rng.randint(0, 200))


def _numeric(rng):
    r = rng.random()
    y, m, d = rng.randint(1970, 2035), rng.randint(1, 12), rng.randint(1, 28)
    if r < 0.15:
        return rng.choice(("%04d-%02d-%02d", "%04d/%02d/%02d")) % (y, m, d)
    if r < 0.25:
        return "%02d/%02d/%04d" % (d, m, y) if rng.random() < 0.5 else "%d.%d.%04d" % (d, m, y)
    if r < 0.35:
        return "%s %d, %d" % (rng.choice(_MONTHS)[:rng.choice((3, 20))], d, y)
    if r < 0.42:
        return "%s, %d %s %d" % (rng.choice(_DAYS), d, rng.choice(_MONTHS), y)
    if r < 0.52:
        return "%02d:%02d%s" % (rng.randint(0, 23), rng.randint(0, 59),
                                rng.choice(("", ":%02d" % rng.randint(0, 59), " AM", " PM")))
    if r < 0.7:
        c = rng.choice(_CURRENCY)
        v = rng.choice(("%.2f", "%d", "{:,.2f}")) 
        v = v.format(rng.uniform(0, 99999)) if "{" in v else v % (rng.uniform(0, 9999),) if "f" in v \
            else v % rng.randint(0, 9999)
        return (c + v) if rng.random() < 0.7 else (v + " " + (c or "USD"))
    if r < 0.8:
        return "+%d %d %d %d" % (rng.randint(1, 99), rng.randint(10, 999), rng.randint(100, 9999),
                                 rng.randint(100, 9999))
    if r < 0.9:
        return "%s %s" % (_number(rng), rng.choice(("KB", "MB", "GB", "ms", "s", "px", "km", "kg",
                                                      "°C", "%", "items", "files", "users", "×")))
    return " ".join(_number(rng) for _ in range(rng.randint(2, 5)))


def _path(rng):
    eng, _ = _lists()

    def seg():
        w = rng.choice(eng).lower()
        w = "".join(c for c in w if c.isascii() and (c.isalnum() or c in "-_")) or "x"
        return w

    r = rng.random()
    if r < 0.3:
        # absolute, home-relative and relative paths; dot-folders as in ~/.config/app
        parts = [seg() for _ in range(rng.randint(1, 4))]
        if rng.random() < 0.25:
            parts[0] = "." + parts[0]
        return rng.choice(("/", "/", "~/", "./", "../")) + "/".join(parts) + \
            ("." + rng.choice(_EXTS) if rng.random() < 0.6 else "/")
    if r < 0.4:
        return "C:\\" + "\\".join(seg().capitalize() for _ in range(rng.randint(1, 3))) + \
            "." + rng.choice(_EXTS)
    if r < 0.7:
        host = (rng.choice(("www.", "", "api.", "docs.")) + seg() + "." + rng.choice(_TLDS))
        s = rng.choice(("https://", "http://", "")) + host
        if rng.random() < 0.7:
            s += "/" + "/".join(seg() for _ in range(rng.randint(1, 3)))
        if rng.random() < 0.2:
            s += "?%s=%d" % (seg(), rng.randint(0, 999))
        return s
    if r < 0.85:
        return "%s%s@%s.%s" % (seg(), rng.choice((".", "_", "", str(rng.randint(1, 99)))),
                               seg(), rng.choice(_TLDS))
    return "%s.%s" % (seg(), rng.choice(_EXTS))


def _terminal(rng):
    r = rng.random()
    if r < 0.5:
        args = []
        for _ in range(rng.randint(0, 4)):
            a = rng.random()
            args.append("-" + rng.choice(string.ascii_letters) if a < 0.3 else
                        "--" + _ident(rng).replace("_", "-").lower() if a < 0.5 else
                        _path(rng) if a < 0.8 else _ident(rng))
        return rng.choice(("$ ", "# ", "> ", "", "user@host:~$ ")) + rng.choice(_CMDS) + \
            ("" if not args else " " + " ".join(args))
    if r < 0.75:
        return "%s %2d %s %s %6d %s %2d %02d:%02d %s" % (
            rng.choice(("-rw-r--r--", "drwxr-xr-x", "-rwxr-xr-x")), rng.randint(1, 9),
            _ident(rng)[:8], _ident(rng)[:8], rng.randint(0, 999999), rng.choice(_MONTHS)[:3],
            rng.randint(1, 28), rng.randint(0, 23), rng.randint(0, 59), _path(rng).split("/")[-1])
    return "[%s] %s: %s" % (rng.choice(("INFO", "WARN", "ERROR", "DEBUG", " OK ", "  OK  ")),
                            _ident(rng), _phrase(rng))


def _table(rng):
    cells = []
    for _ in range(rng.randint(2, 6)):
        r = rng.random()
        cells.append(_eng_word(rng) if r < 0.4 else _number(rng) if r < 0.7 else _numeric(rng)
                     if r < 0.85 else _ident(rng))
    sep = rng.choice((" ", "  ", " | ", " ", "   "))
    return sep.join(cells)


def _random_run(rng):
    n = rng.randint(1, 20)
    pool = CHARS if rng.random() < 0.6 else (string.ascii_letters + string.digits + string.punctuation)
    s = "".join(rng.choice(pool) for _ in range(n))
    if n > 4 and rng.random() < 0.5:
        i = rng.randint(1, n - 2)
        s = s[:i] + " " + s[i + 1:]
    return s


def _typographic(rng):
    w = _phrase(rng)
    r = rng.random()
    if r < 0.3:
        return "“" + w + "”"
    if r < 0.5:
        return w + " " + rng.choice("–—") + " " + _phrase(rng)
    if r < 0.65:
        return "© %d %s" % (rng.randint(1990, 2030), _sentence(rng, rng.randint(1, 3), _eng_word))
    return " ".join(rng.choice((_eng_word(rng), rng.choice(_TYPO))) for _ in range(rng.randint(2, 6)))


_SOURCES = (
    (0.30, _phrase), (0.12, _ui), (0.08, _foreign), (0.10, _code), (0.08, _path),
    (0.10, _numeric), (0.06, _table), (0.05, _terminal), (0.07, _random_run), (0.04, _typographic),
)


def _clean(s):
    s = "".join(c if c in CHARSET else "" for c in s)
    return " ".join(s.split())


def draw_line(rng, sources, max_len):
    """One line (1..max_len characters) from sources, (weight, fn(rng) -> text) pairs: a source
    drawn by weight, its text reduced to dictionary v1 and single spaces and, when longer than
    max_len, cut at its last space within max_len (or hard when that would halve it)."""
    total = sum(w for w, _ in sources)
    while True:
        x = rng.random() * total
        for w, fn in sources:
            x -= w
            if x <= 0:
                break
        s = _clean(fn(rng))
        if len(s) > max_len:
            cut = s.rfind(" ", 0, max_len)
            s = s[:cut] if cut > max_len // 2 else s[:max_len]
            s = s.strip()
        if s:
            return s


def random_line(rng, max_len=60):
    """One line of training text (1..max_len characters) drawn from a mix of sources."""
    return draw_line(rng, _SOURCES, max_len)


if __name__ == "__main__":
    rng = random.Random(0)
    for _ in range(40):
        print(random_line(rng))

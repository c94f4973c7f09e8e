"""Training text shaped like the lines of documents, manuals, change logs and code on screen.

screen_line(rng, max_len) takes a random.Random and returns one line over dictionary v1's
characters plus the space (never empty, no leading/trailing or double spaces), as
common.text.random_line does. Where random_line draws one phrase per line, these are the
shapes that wrapped running text and listings give a line:
- a window out of running text, so that a line starts or ends inside a sentence and holds
  sentence ends (". The", "? If") in its middle, and ends in "." as often as text does;
- command-line options ("-a, --no-architecture", "-C file, --config-file=file"), with or
  without their description;
- change-log lines: sign-offs ("-- Name <mail>  Tue, 31 Jan 2023 22:05:24 +0000"), "[ Name ]",
  bulleted entries, version headers;
- code with leading underscores and double-underscore names ("_pyio.py", "def _get(self):",
  "__init__"), comments that start with "#" and keywords at the start of the line.
lead_token(rng, body) puts a short token before a line ("- ", "# ", "$ ", "if ", "-d, ", "[ ... ]").
Words come only from the word lists (common.text) and the generators here.
"""
import string

from . import text as base
from .text import _eng_word, _ident, _number, _numeric, _path

_ABBREV = ("e.g.", "i.e.", "etc.", "vs.", "No.", "Fig.", "approx.", "Dr.", "Mr.", "cf.")
_ENDS = ".........?!:"
_MARKS = ",,,,,;:"
_QUOTES = ('"%s"', "'%s'", "(%s)", "`%s`", "«%s»", "“%s”", "‘%s’", "<%s>", "[%s]")


def _prose_word(rng):
    r = rng.random()
    if r < 0.86:
        return _eng_word(rng)
    if r < 0.9:
        return _number(rng)
    if r < 0.93:
        return _ident(rng)
    if r < 0.96:
        return _path(rng)
    if r < 0.98:
        return rng.choice(_ABBREV)
    return _numeric(rng)


def _running_text(rng, n_sentences):
    words = []
    for _ in range(n_sentences):
        s = [_prose_word(rng) for _ in range(rng.randint(2, 16))]
        s[0] = s[0][:1].upper() + s[0][1:]
        for i in range(len(s) - 1):
            if rng.random() < 0.08:
                s[i] += rng.choice(_MARKS)
            if rng.random() < 0.03:
                s[i] = rng.choice(_QUOTES) % s[i]
        if s[-1][-1:] != ".":
            s[-1] += rng.choice(_ENDS)
        words += s
    return words


def prose(rng):
    """A window of 1..18 words out of running text, cut at word boundaries."""
    words = _running_text(rng, rng.randint(1, 5))
    n = rng.randint(1, 18)
    if rng.random() < 0.3:      # a paragraph's last line: it ends where the text ends
        start = max(0, len(words) - n)
    elif rng.random() < 0.3:    # its first line
        start = 0
    else:
        start = rng.randint(0, max(0, len(words) - n))
    return " ".join(words[start:start + n])


def _long_option(rng):
    return "--" + "-".join(_ident(rng).replace("_", "-").lower().split("-")[:rng.randint(1, 3)])


def option_head(rng):
    """A command-line option as help texts and manuals list it: "-a, --long", "-C file,
    --config-file=file", "--long[=WHEN]", "-n NUM" ..."""
    short = "-" + rng.choice(string.ascii_letters + string.digits + "?")
    long_ = _long_option(rng)
    arg = rng.choice(("FILE", "file", "DIR", "dir", "N", "NUM", "WHEN", "PATTERN", "name", "SIZE",
                      "<file>", "[dir]", "[=WHEN]", "=FILE", "=file"))
    r = rng.random()
    if r < 0.3:
        return "%s, %s" % (short, long_)
    if r < 0.45:
        return "%s %s, %s%s" % (short, arg.strip("=[]<>"), long_, "=" + arg.strip("=[]<>"))
    if r < 0.6:
        return "%s%s" % (long_, arg if arg[0] in "=[" else " " + arg)
    if r < 0.75:
        return "%s, %s%s" % (short, long_, arg if arg[0] in "=[" else " " + arg)
    if r < 0.85:
        return short + ("" if rng.random() < 0.5 else " " + arg)
    return long_


def option(rng):
    """An option (option_head), sometimes with its description."""
    s = option_head(rng)
    if rng.random() < 0.45:
        d = prose(rng) if rng.random() < 0.5 else base._sentence(rng, rng.randint(1, 7), _eng_word)
        s += rng.choice((" ", "  ", "    ")) + d
    return s


def _name(rng):
    return " ".join(w[:1].upper() + w[1:].lower() for w in (
        "".join(c for c in _eng_word(rng) if c.isalpha()) or "Ann" for _ in range(rng.randint(2, 3))))


def _mail(rng):
    return "%s@%s.%s" % (_ident(rng).lower()[:12], _ident(rng).lower()[:10], rng.choice(base._TLDS))


def changelog(rng):
    """A line of a change log: sign-off, maintainer header, entry, version header."""
    r = rng.random()
    if r < 0.25:
        return " -- %s <%s>  %s, %02d %s %d %02d:%02d:%02d %s%04d" % (
            _name(rng), _mail(rng), rng.choice(base._DAYS)[:3], rng.randint(1, 31),
            rng.choice(base._MONTHS)[:3], rng.randint(1995, 2030), rng.randint(0, 23),
            rng.randint(0, 59), rng.randint(0, 59), rng.choice("+-"), rng.choice((0, 100, 200, 530, 800)))
    if r < 0.4:
        return "[ %s ]" % _name(rng)
    if r < 0.75:
        body = prose(rng) if rng.random() < 0.5 else " ".join(_running_text(rng, 1))
        if rng.random() < 0.3:
            body = "%s: %s" % (_path(rng) if rng.random() < 0.5 else "d/" + _ident(rng).lower(), body)
        return rng.choice(("* ", "- ", "+ ", "  * ", "")) + body
    if r < 0.9:
        v = "%d.%d%s-%d" % (rng.randint(0, 40), rng.randint(0, 30),
                            rng.choice(("", ".%d" % rng.randint(0, 30), "~git%d" % rng.randint(1, 99),
                                        "+dfsg", "~rc%d" % rng.randint(1, 5))), rng.randint(1, 9))
        if rng.random() < 0.3:
            v = "%d:%s" % (rng.randint(1, 3), v)
        return "%s (%s) %s; urgency=%s" % (_ident(rng).lower().replace("_", "-"), v,
                                            rng.choice(("unstable", "experimental", "stable", "testing")),
                                            rng.choice(("medium", "low", "high")))
    return "(Closes: #%d)" % rng.randint(100000, 1099999) if rng.random() < 0.5 else \
        "%s (LP: #%d)" % (" ".join(_running_text(rng, 1)), rng.randint(10000, 2000000))


def _under(rng):
    s = _ident(rng).lower()
    r = rng.random()
    if r < 0.45:
        return "_" + s
    if r < 0.7:
        return "__%s__" % s.split("_")[0]
    return s


def code(rng):
    """Code as editors show it: underscore names, comments, keywords at the start of the line."""
    a, b = _under(rng), _under(rng)
    forms = (
        lambda: "%s.%s" % (a, rng.choice(("py", "py", "c", "h", "pyi", "so", "txt"))),
        lambda: "def %s(%s):" % (a, ", ".join(["self"][:rng.randint(0, 1)] +
                                             [_under(rng) for _ in range(rng.randint(0, 3))])),
        lambda: "class %s(%s):" % (a.strip("_").title().replace("_", ""), b.strip("_").title().replace("_", "")),
        lambda: "self.%s = %s" % (a, rng.choice(("None", "[]", "{}", "0", "True", b))),
        lambda: "if %s is %s:" % (a, rng.choice(("None", "not None", "True"))),
        lambda: "if type(%s) is %s:" % (a, rng.choice(("list", "dict", "str", "int"))),
        lambda: "# %s" % prose(rng),
        lambda: "#" + rng.choice("=-#~*") * rng.randint(3, 30),
        lambda: '"""%s' % prose(rng) if rng.random() < 0.7 else '"""',
        lambda: "return %s(%s)" % (a, b),
        lambda: "from %s import %s" % (a, b),
        lambda: "import %s" % a,
        lambda: "%s %s" % (rng.choice(("def", "if", "for", "while", "return", "elif", "with", "raise",
                                       "yield", "assert", "del", "not", "and", "or", "in")), prose(rng)),
        lambda: "if __name__ == '__main__':",
        lambda: "%d %s" % (rng.randint(1, 999), code(rng)),
    )
    return rng.choice(forms)()


_SOURCES = ((0.45, prose), (0.2, option), (0.15, changelog), (0.2, code))

#: Short tokens that open a line before a space on screens: list dashes, prompts, comment marks,
#: quote marks, sign-off dashes. Boxes that start at the first letter leave them out.
LEAD_MARKS = ("-", "-", "--", "#", "#", "##", "*", "*", "+", "$", "$", ">", ">>", "//", "|", "%",
              "~$", "!", "=", "::", "...", "<", "@", "&")
#: Short words that open a line in code and shells.
LEAD_WORDS = ("if", "def", "for", "fn", "let", "var", "int", "in", "at", "to", "a", "I", "do", "is",
              "or", "sudo", "cd", "ls", "rm", "git", "pip", "go")


def lead_token(rng, body):
    """body with a short lead token in front of it, the way screens open lines: a mark and a space
    ("- ", "-- ", "# ", "$ ", "> "), a word ("if ", "def "), a short option ("-d, "), a number
    ("1. ", "12 "), an underscore or two glued on ("_", "__"), or the whole body in brackets
    ("[ Name ]")."""
    r = rng.random()
    if r < 0.45:
        return rng.choice(LEAD_MARKS) + " " + body
    if r < 0.6:
        return rng.choice(LEAD_WORDS) + " " + body
    if r < 0.72:
        return "-%s, %s" % (rng.choice(string.ascii_letters + string.digits + "?"), body)
    if r < 0.82:
        n = rng.randint(1, 120)
        return rng.choice(("%d.", "%d", "%d)", "#%d", "(%d)")) % n + " " + body
    if r < 0.9:
        return rng.choice(("_", "__", "__")) + body.lstrip()
    return rng.choice(("[ %s ]", "( %s )", "[%s]", "(%s)", "< %s >", "{ %s }")) % body


#: Items of one or two glyphs that stand alone on screens: a table's count, a term's letter, a
#: spin box's value, a bullet's number.
LONE_GLYPHS = string.digits + string.ascii_letters + "%#*+-?!@&=~<>/"


def lone_item(rng):
    """A lone item of one to three glyphs, as table cells, terms, spin boxes and key columns
    show them: a digit, a letter, a mark, a short number, "#1", "a)", "OK"."""
    r = rng.random()
    if r < 0.3:
        return rng.choice(string.digits)
    if r < 0.55:
        return rng.choice(LONE_GLYPHS)
    if r < 0.75:
        return str(rng.randrange(10, 1000))
    if r < 0.9:
        return rng.choice(("#%s", "%s)", "%s.", "(%s)", "-%s", "%s:", "x%s", "[%s]")) % rng.choice(string.ascii_letters + string.digits)
    return rng.choice(("OK", "No", "Go", "On", "Off", "ID", "px", "%", "x", "v2", "A1", "1/2"))


_HEX = "0123456789abcdef"
_CHARSETS = ("UTF-8", "UTF-16LE", "ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252", "US-ASCII", "EUC-JP")
_ARCHES = ("amd64", "arm64", "i386", "x86_64", "armhf", "ppc64el", "s390x", "riscv64", "mips64el")


def code_token(rng):
    """A token in which digits and look-alike letters stand side by side, as screens show them: a
    commit or checksum in hex, a UUID, a MAC address, a version ("python3.11", "1.0.1l"), a
    package with a numbered suffix ("libfoo-1-0"), a character set ("ISO-8859-1"), an
    architecture, a part or model number ("V850E2", "0O1lI"-dense serials), "I/O"."""
    r = rng.random()
    if r < 0.2:
        return "".join(rng.choice(_HEX) for _ in range(rng.choice((7, 8, 10, 12, 40, 40, 64))))
    if r < 0.26:
        return "-".join("".join(rng.choice(_HEX) for _ in range(n)) for n in (8, 4, 4, 4, 12))
    if r < 0.3:
        upper = rng.random() < 0.5
        mac = ":".join("%02x" % rng.randint(0, 255) for _ in range(6))
        return mac.upper() if upper else mac
    if r < 0.42:
        name = _ident(rng).lower().replace("_", "-").split(".")[0][:14] or "lib"
        v = "%d.%d" % (rng.randint(0, 12), rng.randint(0, 40))
        if rng.random() < 0.2:
            return "python3.%d%s" % (rng.randint(1, 13), rng.choice(("", "-doc", "-dev", "-minimal")))
        return rng.choice(("%s%s", "%s-%s", "lib%s%s", "%s%s-doc", "lib%s-%s", "%s_%s")) % (name, v)
    if r < 0.52:
        name = _ident(rng).lower().replace("_", "-").split(".")[0][:16] or "lib"
        return "%s-%d-%d" % (name, rng.randint(0, 2), rng.randint(0, 9)) if rng.random() < 0.5 else \
            "lib%s%d" % (name, rng.randint(0, 9))
    if r < 0.6:
        return rng.choice(_CHARSETS)
    if r < 0.66:
        return rng.choice(_ARCHES)
    if r < 0.74:
        return rng.choice(("I/O", "l10n", "i18n", "0x%X" % rng.getrandbits(16), "O(1)", "O(n)", "IPv4", "IPv6",
                           "%d.%d.%d.%d" % tuple(rng.randint(0, 255) for _ in range(4))))
    if r < 0.86:   # part and model numbers
        return "".join(rng.choice(string.ascii_uppercase) for _ in range(rng.randint(1, 3))) + \
            "".join(rng.choice(string.digits + "OEBSIZ" if rng.random() < 0.3 else string.digits)
                    for _ in range(rng.randint(2, 5))) + rng.choice(("", "E2", "A", "-X", "B1", "L"))
    # serials and keys dense in 0/O, 1/l/I, 5/S, 8/B
    pool = "0O1lI5S8B2Z6G" if rng.random() < 0.5 else string.ascii_letters + string.digits
    return "".join(rng.choice(pool) for _ in range(rng.randint(4, 16)))


def coded_line(rng, max_len=80):
    """A line that holds code tokens (code_token) among words, labels and punctuation:
    "Commit: 65727574dfcd...", "V850E2 ARCHITECTURE", "Charset: ISO-8859-1 (UTF-8)"."""
    toks = []
    for _ in range(rng.randint(1, 4)):
        k = rng.random()
        toks.append(code_token(rng) if k < 0.55 else _eng_word(rng) if k < 0.85 else
                    rng.choice(("Commit:", "Version:", "Arch:", "SHA256:", "ID", "Package:", "Charset:", "Serial:",
                                "MD5", "Key:", "Build", "Model", "Part No.", "Rev.", "--", "=", "(", ")")))
    if not any(any(c.isdigit() for c in t) for t in toks):
        toks.append(code_token(rng))
    s = " ".join(toks)
    if rng.random() < 0.2:
        s = rng.choice(('"%s"', "(%s)", "[%s]", "%s.", "%s,", "'%s'")) % s
    return base._clean(s)[:max_len].strip() or code_token(rng)


def screen_line(rng, max_len=80):
    """One line of document, manual, change-log or code text (1..max_len characters)."""
    return base.draw_line(rng, _SOURCES, max_len)


if __name__ == "__main__":
    import random
    r = random.Random(0)
    for _ in range(60):
        print(screen_line(r))

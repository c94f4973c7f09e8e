"""Dictionary cjk_v1 of the Chinese/Japanese recogniser: the characters and the file that lists them.

File order: every entry of dictionary v1 in its order (so classes 1..358 mean what they mean
to the Latin recogniser), then full-width ASCII forms and full-width signs, CJK punctuation
and symbols, hiragana, katakana, and the Han characters that Simplified Chinese, Traditional
Chinese and Japanese screens use, in code-point order.

The Han set is read from the Unihan database of Debian's unicode-data package
(/usr/share/unicode/Unihan_*.txt.bz2), fields:
  kGB0        GB 2312 membership: all 6763 (levels 1 and 2)             -> Simplified Chinese
  kJis0       JIS X 0208 membership, level 1 (rows 16-47, 2966)         -> Japanese
  kJoyoKanji  the Joyo kanji list (2140)                                -> Japanese
  kBigFive    Big5 membership, level 1 ("frequently used", A440-C67E), -> Traditional Chinese
  kFrequency  kept when its frequency class is 1-4 (of 5)
The written file is the reference: the build installs it and the tests compare against it;
this module rebuilds the same list from the same Debian data.

Class 0 of the recogniser is the CTC blank, classes 1..N the entries, class N+1 the space.
"""
import bz2
import os

from . import charset as v1

UNIHAN_DIR = "/usr/share/unicode"
JIS_LEVEL1_LAST_ROW = 47
BIG5_LEVEL1_LAST = 0xC67E
MAX_FREQUENCY_CLASS = 4

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
KEYS_PATH = os.path.join(REPO, "models", "rec_cjk", "ketrun_keys_cjk_v1.txt")

# Signs of CJK text beyond the full-width block: ※ ‥ ℃ № ◎ △ ▽ ◆ ◇ ☆ ♪, and the
# ideographic punctuation and signs of U+3001..U+301F and 〰 (the ideographic space U+3000
# is a space; 〄 and 〓 are left out).
_CJK_SIGNS = "\u203b\u2025\u2103\u2116\u25ce\u25b3\u25bd\u25c6\u25c7\u2606\u266a"
_CJK_PUNCT = [chr(c) for c in range(0x3001, 0x3020) if c not in (0x3004, 0x3013)] + ["\u3030"]


def _unihan(fields):
    out = {f: {} for f in fields}
    for name in ("OtherMappings", "DictionaryLikeData"):
        path = os.path.join(UNIHAN_DIR, "Unihan_%s.txt.bz2" % name)
        with bz2.open(path, "rt", encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or "\t" not in line:
                    continue
                cp, key, value = line.rstrip("\n").split("\t", 2)
                if key in out:
                    out[key][int(cp[2:], 16)] = value
    return out


def han_set():
    u = _unihan(("kGB0", "kJis0", "kJoyoKanji", "kBigFive", "kFrequency"))
    gb = set(u["kGB0"])
    jis1 = {c for c, v in u["kJis0"].items() if int(v[:2]) <= JIS_LEVEL1_LAST_ROW}
    joyo = set(u["kJoyoKanji"])
    freq = {c for c, v in u["kFrequency"].items() if int(v) <= MAX_FREQUENCY_CLASS}
    big5 = {c for c, v in u["kBigFive"].items() if int(v, 16) <= BIG5_LEVEL1_LAST} & freq
    return sorted(gb | jis1 | joyo | big5)


def _build():
    chars = list(v1.CHARS)
    seen = set(chars)

    def add(seq):
        for ch in seq:
            if ch not in seen:
                seen.add(ch)
                chars.append(ch)

    add(chr(c) for c in range(0xFF01, 0xFF5F))           # full-width ASCII ！ .. ～
    add(chr(c) for c in range(0xFFE0, 0xFFE7))           # ￠ ￡ ￢ ￣ ￤ ￥ ￦
    add(_CJK_PUNCT)
    add(_CJK_SIGNS)
    add(chr(c) for c in range(0x3041, 0x3097))           # hiragana ぁ .. ゖ
    add(chr(c) for c in range(0x309B, 0x309F))           # ゛ ゜ ゝ ゞ
    add(chr(c) for c in range(0x30A1, 0x30FB))           # katakana ァ .. ヺ
    add(chr(c) for c in range(0x30FB, 0x30FF))           # ・ ー ヽ ヾ
    add(chr(c) for c in han_set())
    return chars


def read_keys(path=KEYS_PATH):
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    if data.endswith("\n"):
        data = data[:-1]
    return data.split("\n")


def _load():
    """Entries from the written file when it exists (the reference), else built from Unihan."""
    if os.path.exists(KEYS_PATH):
        return read_keys()
    return _build()


#: Dictionary entries in file order (class i+1 of the recogniser is CHARS[i]).
CHARS = _load()
NUM_CLASSES = len(CHARS) + 2
SPACE_CLASS = len(CHARS) + 1
_INDEX = {c: i + 1 for i, c in enumerate(CHARS)}
_INDEX[" "] = SPACE_CLASS
CHARSET = frozenset(_INDEX)


def encode(text):
    """Text -> list of class indices. Characters outside the dictionary raise KeyError."""
    return [_INDEX[c] for c in text]


def decode_greedy(classes):
    """Best class per time step -> text: drop blanks, collapse repeats (as the engine does)."""
    out, last = [], 0
    for k in classes:
        k = int(k)
        if k > 0 and k != last:
            out.append(" " if k == SPACE_CLASS else CHARS[k - 1])
        last = k
    return "".join(out)


def write_keys(chars, path=KEYS_PATH):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for c in chars:
            f.write(c + "\n")


if __name__ == "__main__":
    built = _build()
    write_keys(built)
    assert read_keys() == built and built[:len(v1.CHARS)] == v1.CHARS
    n_han = sum(1 for c in built if 0x4E00 <= ord(c) <= 0x9FFF or 0x3400 <= ord(c) <= 0x4DBF
                or 0xF900 <= ord(c) <= 0xFAFF or ord(c) >= 0x20000)
    print(KEYS_PATH, len(built), "entries (%d Han)," % n_han, len(built) + 2, "classes")

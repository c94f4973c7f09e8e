"""Dictionary v1 of the recogniser: the characters and the file that lists them.

Class 0 of the recogniser is the CTC blank, classes 1..N are the entries of the
dictionary file in file order, class N+1 is the space.
"""
import os

_TYPOGRAPHIC = (
    "\u201c\u201d\u2018\u2019\u201a\u201e"      # “ ” ‘ ’ ‚ „
    "\u2013\u2014\u2026\u2022\u2039\u203a"      # – — … • ‹ ›
    "\u20ac\u2122\u2020\u2021\u2030\u2032\u2033"  # € ™ † ‡ ‰ ′ ″
    "\u2190\u2191\u2192\u2193\u2194\u21d2"      # ← ↑ → ↓ ↔ ⇒
    "\u2212\u2264\u2265\u2260\u2248\u221e\u221a"  # − ≤ ≥ ≠ ≈ ∞ √
    "\u2713\u2717\u2605\u25b6\u25b2\u25bc\u25a0\u25a1\u25cf\u25cb"  # ✓ ✗ ★ ▶ ▲ ▼ ■ □ ● ○
)


def _build():
    chars = [chr(c) for c in range(0x21, 0x7F)]                 # printable ASCII, no space
    chars += [chr(c) for c in range(0xA1, 0x100) if c != 0xAD]  # Latin-1 supplement, no soft hyphen
    chars += [chr(c) for c in range(0x100, 0x180)]              # Latin Extended-A
    for ch in _TYPOGRAPHIC:
        if ch not in chars:
            chars.append(ch)
    return chars


#: Dictionary entries in file order (class i+1 of the recogniser is CHARS[i]).
CHARS = _build()
#: Number of recogniser classes: blank + entries + space.
NUM_CLASSES = len(CHARS) + 2
SPACE_CLASS = len(CHARS) + 1
_INDEX = {c: i + 1 for i, c in enumerate(CHARS)}
_INDEX[" "] = SPACE_CLASS
CHARSET = frozenset(_INDEX)  # every character a label may hold (entries + space)

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
KEYS_PATH = os.path.join(REPO, "models", "ketrun_keys_v1.txt")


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


def write_keys(path=KEYS_PATH):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for c in CHARS:
            f.write(c + "\n")


def read_keys(path=KEYS_PATH):
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    if data.endswith("\n"):
        data = data[:-1]
    return data.split("\n")


if __name__ == "__main__":
    write_keys()
    assert read_keys() == CHARS
    print(KEYS_PATH, len(CHARS), "entries,", NUM_CLASSES, "classes")

"""Character error rate."""


def edit_distance(a, b):
    if len(a) < len(b):
        a, b = b, a
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def cer(pairs):
    """pairs of (prediction, truth) -> total edits / total truth characters."""
    e = sum(edit_distance(p, t) for p, t in pairs)
    n = sum(len(t) for _, t in pairs)
    return e / max(1, n)

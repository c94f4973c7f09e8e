"""The project's Markdown pages against the checkout they describe.
Usage: pages_test.py SOURCE_DIR links|sample|layout
  links   every relative link in every page names a file that exists, and its
          #anchor a heading of that page
  sample  the README's sample output is what the bundled models print for the
          sample (samples/sample.expected.txt, which a test of the models checks)
  layout  the README's layout table names every folder of the checkout"""
import os, re, sys
import urllib.parse

SOURCE, CHECK = sys.argv[1], sys.argv[2]
README = os.path.join(SOURCE, "README.md")
# Trees a build or a tool makes inside the checkout, not part of it.
NOT_PAGES = re.compile(r"^(build[^/]*|\.git|node_modules)(/|$)")
SAMPLE_INTRO = "The first prints the sample's lines of text"

FENCE = re.compile(r"^\s*```")
LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def prose_lines(text):
    """The lines outside fenced code blocks, with their line numbers."""
    inside = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            inside = not inside
            continue
        if not inside:
            yield number, line


def anchors(text):
    """The anchors a Markdown renderer gives the headings of a page: lower
    case, punctuation dropped, spaces as hyphens, repeats numbered -1, -2."""
    seen, result = {}, set()
    for _, line in prose_lines(text):
        m = HEADING.match(line)
        if not m:
            continue
        title = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", m.group(2)).replace("`", "")
        slug = re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else f"{slug}-{count}")
    return result


def pages():
    for root, dirs, files in os.walk(SOURCE):
        rel_root = os.path.relpath(root, SOURCE)
        dirs[:] = [d for d in dirs if not NOT_PAGES.match(os.path.normpath(os.path.join(rel_root, d)))]
        for name in files:
            if name.endswith(".md"):
                yield os.path.join(root, name)


def check_links():
    problems, checked = [], 0
    for page in sorted(pages()):
        text = read(page)
        for number, line in prose_lines(text):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue  # a URL
                checked += 1
                path, _, anchor = target.partition("#")
                where = f"{os.path.relpath(page, SOURCE)}:{number}: {target}"
                file = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(path))) if path else page
                if not os.path.exists(file):
                    problems.append(f"{where}: no such file")
                elif anchor and file.endswith(".md") and anchor not in anchors(read(file)):
                    problems.append(f"{where}: no heading with that anchor")
    return problems, f"{checked} links resolve"


def check_sample():
    lines = read(README).splitlines()
    start = next((i for i, l in enumerate(lines) if l.startswith(SAMPLE_INTRO)), None)
    if start is None:
        return [f"README.md: no paragraph beginning {SAMPLE_INTRO!r}"], ""
    fence = next((i for i in range(start, len(lines)) if FENCE.match(lines[i])), None)
    end = next((i for i in range(fence + 1, len(lines)) if FENCE.match(lines[i])), None) if fence is not None else None
    if end is None:
        return ["README.md: the sample paragraph is not followed by a code block"], ""
    shown = lines[fence + 1:end]
    expected = read(os.path.join(SOURCE, "samples", "sample.expected.txt")).splitlines()
    if shown != expected:
        return [f"README.md's sample output differs from samples/sample.expected.txt:\n"
                f"  README   {shown}\n  expected {expected}"], ""
    return [], f"the README shows the sample's {len(shown)} lines"


def check_layout():
    text = read(README)
    section = text.split("\n## Layout\n", 1)
    if len(section) != 2:
        return ["README.md: no Layout section"], ""
    table = section[1].split("\n## ", 1)[0]
    named = set()
    for row in table.splitlines():
        cells = row.split("|")
        if len(cells) > 2:
            named.update(n.rstrip("/") for n in re.findall(r"`([^`]+)`", cells[1]))
    folders = [d for d in os.listdir(SOURCE)
               if os.path.isdir(os.path.join(SOURCE, d)) and not NOT_PAGES.match(d)]
    folders += ["src/" + d for d in os.listdir(os.path.join(SOURCE, "src"))
                if os.path.isdir(os.path.join(SOURCE, "src", d))]
    folders = [f for f in folders if f != "src"]
    missing = sorted(f for f in folders if f not in named)
    if missing:
        return [f"README.md's layout table does not name: {', '.join(missing)}"], ""
    return [], f"the layout names all {len(folders)} folders"


problems, summary = {"links": check_links, "sample": check_sample, "layout": check_layout}[CHECK]()
if problems:
    sys.exit("\n".join(problems))
print(summary)

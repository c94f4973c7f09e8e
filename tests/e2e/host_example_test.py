"""examples/host.py against the built worker: its status document says the
worker is ready and its result document holds the lines that ketrun-ocr
prints for the sample (samples/sample.expected.txt).
Usage: host_example_test.py HOST_PY WORKER IMAGE EXPECTED_TEXT"""
import json, subprocess, sys

HOST, WORKER, IMAGE, EXPECTED = sys.argv[1:5]
TIMEOUT_S = 120  # the models load at the first request

run = subprocess.run([sys.executable, HOST, WORKER, IMAGE], capture_output=True, timeout=TIMEOUT_S)
if run.returncode != 0:
    sys.exit(f"host.py ended with status {run.returncode}: {run.stderr.decode(errors='replace')}")
out = run.stdout.decode("ascii")  # the documents hold ASCII bytes only

# Two documents one after the other: the status, then the result.
decoder = json.JSONDecoder()
status, end = decoder.raw_decode(out)
rest = out[end:].lstrip()
result, end = decoder.raw_decode(rest)
if rest[end:] != "\n":
    sys.exit(f"host.py printed more than the two documents: {rest[end:]!r}")

problems = []
if status.get("errorCode") != 0 or status.get("errorMessage") != "Ketrun process is ready":
    problems.append(f"status document is not the ready status: {status}")
if status.get("engine") != 0:
    problems.append(f"status document names engine {status.get('engine')}, not 0")
if result.get("errorCode") != 0 or result.get("errorMessage") != "":
    problems.append(f"result document failed: {result.get('errorCode')} {result.get('errorMessage')!r}")
entries = result.get("result") or []
if any(len(e.get("box", [])) != 4 for e in entries):
    problems.append("an entry has not four corners")
texts = [e.get("text") for e in entries]
with open(EXPECTED, encoding="utf-8") as f:
    expected = f.read().splitlines()
if texts != expected:
    problems.append(f"texts differ from {EXPECTED}:\n  got      {texts}\n  expected {expected}")
if problems:
    sys.exit("\n".join(problems))
print(f"host.py: ready status, {len(texts)} lines as expected")

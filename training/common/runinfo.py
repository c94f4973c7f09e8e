"""What a training log records about the run itself: the first line of every trainer's log."""
import importlib
import os
import platform
import subprocess

_HERE = os.path.dirname(os.path.abspath(__file__))
# The libraries whose versions decide what a run computes, by import name and as logged.
_LIBRARIES = (("torch", "torch"), ("numpy", "numpy"), ("cv2", "opencv"), ("PIL", "pillow"))


def commit():
    """The checkout's short commit id, or "unknown" outside a git checkout."""
    try:
        return subprocess.run(["git", "-C", _HERE, "rev-parse", "--short", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def versions():
    """[(name, version)] of Python and of the libraries in _LIBRARIES ("missing" when one is not
    installed)."""
    out = [("python", platform.python_version())]
    for module, name in _LIBRARIES:
        try:
            out.append((name, getattr(importlib.import_module(module), "__version__", "unknown")))
        except ImportError:
            out.append((name, "missing"))
    return out


def run_line(settings, **facts):
    """The log's first line: "run: commit C, python V, torch V, ..., FACT V, settings {...}", with
    settings a dict (a trainer's vars(args)) and facts any further name=value the run depends on."""
    parts = ["commit %s" % commit()] + ["%s %s" % nv for nv in versions()]
    parts += ["%s %s" % nv for nv in facts.items()]
    return "run: %s, settings %s" % (", ".join(parts), settings)

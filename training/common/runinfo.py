"""What a training log records about the run itself."""
import os
import subprocess

_HERE = os.path.dirname(os.path.abspath(__file__))


def commit():
    """The checkout's short commit id, or "unknown" outside a git checkout."""
    try:
        return subprocess.run(["git", "-C", _HERE, "rev-parse", "--short", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"

#!/usr/bin/env bash
# Sets everything up, builds, and OCRs the bundled sample image through a
# worker process; the result document goes to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --build build -j"$(nproc)" --target ketrun-worker ketrun-ocr ketrun_assets
build/bin/ketrun-ocr "${@}" samples/sample.png

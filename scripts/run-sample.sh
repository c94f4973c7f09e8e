#!/usr/bin/env bash
# Sets everything up, builds, and OCRs the bundled sample image through a
# worker process; its lines of text go to standard output (other formats:
# scripts/run-sample.sh --format json, tsv, jsonl, hocr or html).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --build build -j"$(nproc)" --target ketrun-worker ketrun-ocr ketrun_assets
build/bin/ketrun-ocr --format text "${@}" samples/sample.png

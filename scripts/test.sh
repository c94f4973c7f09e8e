#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite, once with each
# inference backend: build/ (ONNX Runtime) and build-opencv/ (OpenCV DNN).
# JOBS (default: nproc) sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
scripts/setup.sh
for dir in build build-opencv; do
  echo "== $dir"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done

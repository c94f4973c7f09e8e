#!/usr/bin/env bash
# Runs every fuzz target of a KETRUN_FUZZ build for SECONDS each, starting from
# a copy of its seed corpus in fuzz/corpus/<name> (the committed corpus is
# left as it is). A crash, sanitizer report or failed check fails the run; the
# input that caused it is left in the working directory as crash-*, leak-*,
# timeout-* or oom-*. Usage: scripts/fuzz.sh [BUILD_DIR [SECONDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-san}
seconds=${2:-60}
# ONNX Runtime's own process-lifetime allocations are no leak of ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan-suppressions.txt}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  mkdir -p "$work/$name"
  cp "$corpus"* "$work/$name/"
  # Each input is served well under a second; 10 s means a hang.
  if "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
       -print_final_stats=1 "$work/$name" >"$work/$name.log" 2>&1; then
    echo "fuzz: $name: $(grep -E '^stat::number_of_executed_units' "$work/$name.log" | awk '{print $2}') runs in $seconds s, no crash"
  else
    echo "fuzz: $name FAILED"
    grep -v -E '^#[0-9]+' "$work/$name.log" | tail -60
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# The sanitizer build: everything built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (the first report fails the run) in build-san/,
# the whole test suite run on it, then each fuzz target for FUZZ_SECONDS
# (default 60) from its committed seed corpus (scripts/fuzz.sh).
# JOBS (default: nproc) sets the parallel jobs; KETRUN_WERROR=ON makes warnings
# errors.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

scripts/setup.sh >/dev/null
packages=(clang libclang-rt-14-dev llvm)  # llvm: the symbolizer that names report frames
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then apt_get=(apt-get); else apt_get=(sudo apt-get); fi
  export DEBIAN_FRONTEND=noninteractive
  "${apt_get[@]}" update -qq
  "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

start=$SECONDS
# The default backend, ONNX Runtime (its library is not instrumented; our
# calls into it and everything of ours are).
ort_prefix=$(scripts/provision-onnxruntime.sh | tail -n 1)
CC=clang CXX=clang++ cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKETRUN_SANITIZE=address,undefined -DKETRUN_FUZZ=ON -DKETRUN_BUILD_BENCH=OFF \
  ${KETRUN_WERROR:+-DKETRUN_WERROR="$KETRUN_WERROR"} \
  -DKETRUN_INFERENCE=onnxruntime -DKETRUN_ONNXRUNTIME_ROOT="$ort_prefix" >/dev/null
cmake --build build-san -j"$jobs"
echo "sanitize-test: build: $((SECONDS - start)) s"

tests_start=$SECONDS
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions=$(pwd)/scripts/lsan-suppressions.txt
ctest --test-dir build-san --output-on-failure -j"$jobs"
echo "sanitize-test: tests: $((SECONDS - tests_start)) s"

scripts/fuzz.sh build-san "${FUZZ_SECONDS:-60}"
echo "sanitize-test: done in $((SECONDS - start)) s"

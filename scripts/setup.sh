#!/usr/bin/env bash
# Installs what the build needs (when missing) and configures build/.
# Safe to run any number of times.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config
          libopencv-dev libgflags-dev libjsoncpp-dev libpolyclipping-dev
          libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
          libxml2-dev chromium   # the tests of ketrun-ocr's hOCR and html output
          python3                # the test of examples/host.py
          python3-numpy python3-opencv)  # the test of the training code's box extraction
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

# build/ runs the models on ONNX Runtime (fetched and cached outside the
# checkout by provision-onnxruntime.sh); build-opencv/ on OpenCV's DNN module,
# the other backend, which the tests and the benches also cover.
# KETRUN_WERROR=ON (as CI sets it) makes warnings errors; unset, the builds
# keep what they were configured with.
ort_prefix=$(scripts/provision-onnxruntime.sh | tail -n 1)
options=(-DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Release}" ${KETRUN_WERROR:+-DKETRUN_WERROR="$KETRUN_WERROR"})
cmake -S . -B build "${options[@]}" \
      -DKETRUN_INFERENCE=onnxruntime -DKETRUN_ONNXRUNTIME_ROOT="$ort_prefix" >/dev/null
echo "Configured build/ (ONNX Runtime)"
cmake -S . -B build-opencv "${options[@]}" -DKETRUN_INFERENCE=opencv >/dev/null
echo "Configured build-opencv/ (OpenCV DNN)"

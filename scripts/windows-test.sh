#!/usr/bin/env bash
# The Windows build and its tests under wine:
#  1. the cross-built dependencies (scripts/cross-deps.sh, cached outside the clone),
#  2. the Linux build's documents for the requests that the Windows suite
#     compares (from the native ketrun-ocr in $NATIVE_BUILD_DIR, default build/),
#  3. the cross build in $WIN_BUILD_DIR (default build-win), checked for its
#     imports (system DLLs only) and the worker's subsystem,
#  4. every test of the cross build through wine.
# JOBS (default: nproc) sets the parallel jobs; KETRUN_WERROR=ON makes warnings
# errors.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
jobs=${JOBS:-$(nproc)}
native=${NATIVE_BUILD_DIR:-build}
build=${WIN_BUILD_DIR:-build-win}

start=$SECONDS
prefix=$(scripts/cross-deps.sh -j"$jobs" | tail -1)
echo "windows-test: dependencies ready after $((SECONDS - start)) s: $prefix"

scripts/wine-setup.sh
trap 'scripts/wine-setup.sh --stop' EXIT

reference=$repo/$build/reference
mkdir -p "$reference"
rm -f "$reference"/*.json
if [ -x "$native/bin/ketrun-ocr" ]; then
  models=$repo/tests/data/models
  "$native/bin/ketrun-ocr" --det_model_dir="$models/det" --cls_model_dir="$models/cls" \
    --rec_model_dir="$models/rec" --char_list_file="$models/keys.txt" samples/sample.png \
    >"$reference/sample-test-models.json"
  if [ -f "$native/bin/models/det/inference.pdmodel" ] && [ -f "$native/bin/models/rec/inference.pdmodel" ]; then
    "$native/bin/ketrun-ocr" samples/sample.png >"$reference/sample-bundled-models.json" ||
      rm -f "$reference/sample-bundled-models.json"
  fi
else
  echo "windows-test: no native build in $native: the comparisons with Linux are skipped" >&2
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DKETRUN_MINGW_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DKETRUN_BUILD_BENCH=OFF \
  -DKETRUN_REFERENCE_DIR="$reference" ${KETRUN_WERROR:+-DKETRUN_WERROR="$KETRUN_WERROR"} >/dev/null
cmake --build "$build" -j"$jobs"

# Fully static: nothing but the system's DLLs; the worker has no console.
for exe in "$build"/bin/*.exe "$build"/tests/*.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z')
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL|USER32.DLL|MSVCRT.DLL|SHLWAPI.DLL|ADVAPI32.DLL|WS2_32.DLL|OLE32.DLL|SHELL32.DLL|GDI32.DLL|COMDLG32.DLL|OLEAUT32.DLL|API-MS-WIN-*) ;;
      *) echo "windows-test: $exe imports $dll" >&2; exit 1 ;;
    esac
  done
done
headers=$(x86_64-w64-mingw32-objdump -p "$build/bin/ketrun-worker.exe")
grep -q 'Subsystem.*Windows GUI' <<<"$headers" ||
  { echo "windows-test: ketrun-worker.exe is not built for the windowed subsystem" >&2; exit 1; }

# wine now and then fails to start a process while several start at once (a
# test binary printing nothing, or a child a test spawns: seen in about one
# run of five at -j4 on a loaded machine, each time on a different test), so a
# failed test runs once more; one that fails twice fails the run.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --repeat until-pass:2
echo "windows-test: done in $((SECONDS - start)) s"

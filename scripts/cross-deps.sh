#!/usr/bin/env bash
# Cross-builds the worker's dependencies for 64-bit Windows from Debian's source
# packages, statically, with Debian's MinGW-w64 (posix threads flavour):
# jsoncpp, gflags, Clipper, libpng, libjpeg-turbo, protobuf, OpenCV (core,
# imgproc, imgcodecs, dnn) and GoogleTest. zlib is Debian's own mingw build.
#
# The result lives outside the clone, in $KETRUN_MINGW_CACHE (default
# /var/cache/ketrun-mingw)/<key>/prefix, where <key> is a hash of the Debian
# versions of every source, the compiler and this script with the toolchain
# file. A complete prefix is reused as it is; a missing or incomplete one is
# (re)built, library by library. Prints the prefix on its last line.
#
# Usage: scripts/cross-deps.sh [-jN]      (default: -j$(nproc))
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
jobs=$(nproc)
for arg in "$@"; do
  case $arg in
    -j*) jobs=${arg#-j} ;;
    *) echo "usage: $0 [-jN]" >&2; exit 2 ;;
  esac
done

log() { echo "cross-deps: $*" >&2; }
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

# --- Tools -------------------------------------------------------------------
tools=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev nasm
       protobuf-compiler dpkg-dev cmake pkg-config googletest)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
updated=false
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  updated=true
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# --- Source packages ---------------------------------------------------------
# Binary package names; apt-get source finds their source packages.
sources=(libjsoncpp-dev libgflags-dev libpolyclipping-dev libpng-dev libjpeg62-turbo-dev
         libprotobuf-dev libopencv-dev)
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
   ! grep -qs '^deb-src' /etc/apt/sources.list; then
  # The main archive's stanzas of the system's sources, as deb-src (the
  # security archive's sources cannot always be fetched; its fixes reach the
  # main archive's point releases).
  log "adding deb-src entries"
  awk -v RS= -v ORS='\n\n' '!/security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      /etc/apt/sources.list.d/debian.sources |
    "${sudo[@]}" tee /etc/apt/sources.list.d/ketrun-deb-src.sources >/dev/null
  updated=false
fi
if ! apt-cache showsrc libjsoncpp >/dev/null 2>&1 || [ -z "$(apt-cache showsrc libjsoncpp 2>/dev/null)" ]; then
  $updated || "${sudo[@]}" apt-get update -qq
fi

# The exact source versions (from the .dsc names apt-get would fetch), the
# zlib and GoogleTest packages and the compilers.
versions=""
for p in "${sources[@]}"; do
  dsc=$(apt-get source --print-uris -qq "$p" 2>/dev/null | grep -o "[^/']*\.dsc'" | tr -d "'" | head -1)
  [ -n "$dsc" ] || { log "no source package for $p"; exit 1; }
  versions+="$p=${dsc%.dsc}"$'\n'
done
for p in libz-mingw-w64-dev googletest g++-mingw-w64-x86-64-posix protobuf-compiler nasm; do
  versions+="$p=$(dpkg-query -W -f='${Version}' "$p")"$'\n'
done
# KETRUN_MINGW_KEY overrides the key (for work on this script itself).
key=${KETRUN_MINGW_KEY:-$( { printf '%s' "$versions"; cat scripts/cross-deps.sh cmake/mingw-w64-x86_64.cmake cmake/mingw-static.cmake; } |
      sha256sum | cut -c1-16)}
cache_root=${KETRUN_MINGW_CACHE:-/var/cache/ketrun-mingw}
root=$cache_root/$key
prefix=$root/prefix
if [ -f "$root/complete" ]; then
  log "cached: $prefix"
  echo "$prefix"
  exit 0
fi
"${sudo[@]}" mkdir -p "$root/stamps" "$prefix" "$root/src"
[ -w "$root" ] || "${sudo[@]}" chown -R "$(id -u):$(id -g)" "$cache_root"
printf '%s' "$versions" > "$root/versions"
log "building into $prefix (-j$jobs)"

export KETRUN_MINGW_PREFIX=$prefix
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
work=$root/work
mkdir -p "$work"

# Unpacks the source package of binary package $1 (with Debian's patches) and
# prints its directory.
unpack() {
  local binary=$1 dir
  dir=$(find "$root/src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -1)
  if [ -z "$dir" ]; then
    (cd "$root/src" && apt-get source -qq "$binary" >/dev/null 2>"$root/src/$binary.log")
    dir=$(find "$root/src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -1)
  fi
  [ -n "$dir" ] || { log "cannot unpack $binary"; cat "$root/src/$binary.log" >&2; exit 1; }
  echo "$dir"
}

cmake_build() {  # name source-dir cmake-args...
  local name=$1 src=$2; shift 2
  local build=$work/$name
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$build.configure.log" 2>&1 || { tail -40 "$build.configure.log" >&2; exit 1; }
  cmake --build "$build" -j"$jobs" >"$build.build.log" 2>&1 || { tail -40 "$build.build.log" >&2; exit 1; }
  cmake --install "$build" >"$build.install.log" 2>&1 || { tail -40 "$build.install.log" >&2; exit 1; }
  rm -rf "$build"
}

step() {  # name function
  if [ -f "$root/stamps/$1" ]; then return; fi
  local start=$SECONDS
  log "$1 ..."
  "$2"
  touch "$root/stamps/$1"
  log "$1 done in $((SECONDS - start)) s"
}

build_jsoncpp() {
  cmake_build jsoncpp "$(unpack libjsoncpp-dev libjsoncpp-)" -DBUILD_STATIC_LIBS=ON \
    -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DJSONCPP_WITH_PKGCONFIG_SUPPORT=ON -DJSONCPP_WITH_CMAKE_PACKAGE=ON
}

build_gflags() {
  cmake_build gflags "$(unpack libgflags-dev gflags-)" -DBUILD_STATIC_LIBS=ON \
    -DBUILD_gflags_LIB=ON -DBUILD_gflags_nothreads_LIB=OFF -DBUILD_TESTING=OFF \
    -DREGISTER_INSTALL_PREFIX=OFF -DINSTALL_HEADERS=ON
}

build_clipper() {
  # One source file; its CMake project builds a shared library only.
  local src
  src=$(unpack libpolyclipping-dev libpolyclipping-)
  mkdir -p "$prefix/include/polyclipping" "$prefix/lib/pkgconfig"
  ${KETRUN_MINGW_TRIPLE:-x86_64-w64-mingw32}-g++-posix -O2 -c "$src/cpp/clipper.cpp" -o "$work/clipper.o"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libpolyclipping.a" "$work/clipper.o"
  cp "$src/cpp/clipper.hpp" "$prefix/include/polyclipping/"
  cat >"$prefix/lib/pkgconfig/polyclipping.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include/polyclipping

Name: polyclipping
Description: polygon clipping library
Version: $(sed -n 's/^libpolyclipping-dev=libpolyclipping_//p' "$root/versions")
Libs: -L\${libdir} -lpolyclipping
Cflags: -I\${prefix}/include -I\${includedir}
EOF
}

build_png() {
  cmake_build libpng "$(unpack libpng-dev libpng1.6-)" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

build_jpeg() {
  cmake_build libjpeg-turbo "$(unpack libjpeg62-turbo-dev libjpeg-turbo-)" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
}

build_protobuf() {
  local src
  src=$(unpack libprotobuf-dev protobuf-)
  cmake_build protobuf "$src" -Dprotobuf_BUILD_TESTS=OFF -Dprotobuf_BUILD_PROTOC_BINARIES=OFF \
    -Dprotobuf_BUILD_SHARED_LIBS=OFF -Dprotobuf_WITH_ZLIB=OFF -Dprotobuf_BUILD_LIBPROTOC=OFF \
    -Dprotobuf_BUILD_EXAMPLES=OFF
}

build_opencv() {
  local src
  src=$(unpack libopencv-dev opencv-)
  cmake_build opencv "$src" \
    -DBUILD_LIST=core,imgproc,imgcodecs,dnn -DBUILD_opencv_world=OFF \
    -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_opencv_apps=OFF \
    -DBUILD_DOCS=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python2=OFF -DBUILD_opencv_python3=OFF \
    -DBUILD_ZLIB=OFF -DBUILD_PNG=OFF -DBUILD_JPEG=OFF -DBUILD_TIFF=OFF -DBUILD_WEBP=OFF \
    -DBUILD_OPENJPEG=OFF -DBUILD_JASPER=OFF -DBUILD_OPENEXR=OFF -DBUILD_PROTOBUF=OFF \
    -DBUILD_ITT=OFF -DBUILD_IPP_IW=OFF \
    -DWITH_PNG=ON -DWITH_JPEG=ON -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF \
    -DWITH_JASPER=OFF -DWITH_OPENEXR=OFF -DWITH_IMGCODEC_HDR=ON -DWITH_IMGCODEC_PXM=ON \
    -DWITH_IMGCODEC_PFM=ON -DWITH_IMGCODEC_SUNRASTER=ON \
    -DWITH_PROTOBUF=ON -DPROTOBUF_UPDATE_FILES=ON -DProtobuf_PROTOC_EXECUTABLE=/usr/bin/protoc \
    -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_OPENCL=OFF -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF \
    -DWITH_CUDA=OFF -DWITH_VULKAN=OFF -DWITH_INF_ENGINE=OFF -DWITH_NGRAPH=OFF \
    -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF -DWITH_MSMF=OFF -DWITH_DSHOW=OFF -DWITH_WIN32UI=OFF \
    -DWITH_GTK=OFF -DWITH_QT=OFF -DWITH_OPENGL=OFF -DWITH_VTK=OFF -DWITH_ADE=OFF \
    -DWITH_DIRECTX=OFF -DWITH_QUIRC=OFF -DWITH_OBSENSOR=OFF -DWITH_1394=OFF \
    -DWITH_PTHREADS_PF=ON -DHAVE_PTHREAD=1 \
    -DENABLE_PRECOMPILED_HEADERS=OFF -DOPENCV_GENERATE_PKGCONFIG=OFF \
    -DOPENCV_LIB_INSTALL_PATH=lib -DOPENCV_3P_LIB_INSTALL_PATH=lib \
    -DOPENCV_CONFIG_INSTALL_PATH=lib/cmake/opencv4 -DOpenCV_INSTALL_BINARIES_PREFIX= \
    -DOPENCV_BIN_INSTALL_PATH=bin -DOPENCV_INCLUDE_INSTALL_PATH=include/opencv4 \
    -DOPENCV_OTHER_INSTALL_PATH=share/opencv4 -DOPENCV_LICENSES_INSTALL_PATH=share/licenses/opencv4
}

build_gtest() {
  cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF
}

total=$SECONDS
step jsoncpp build_jsoncpp
step gflags build_gflags
step clipper build_clipper
step libpng build_png
step libjpeg-turbo build_jpeg
step protobuf build_protobuf
step opencv build_opencv
step googletest build_gtest
rm -rf "$work"
touch "$root/complete"
log "complete in $((SECONDS - total)) s: $prefix"
echo "$prefix"

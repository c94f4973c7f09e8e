#!/usr/bin/env bash
# Fetches ONNX Runtime for the native build and prints its prefix (last line
# of standard output): <prefix>/lib/libonnxruntime.so.1 and
# <prefix>/include/onnxruntime/*.h.
#  - the CPU library from the npm package onnxruntime-node (pinned version and
#    checksum; fetched with `npm pack`, so none of its scripts run; nothing
#    else of the package is kept);
#  - the C/C++ API headers, unmodified, from Debian 13's libonnxruntime-dev,
#    fetched with `apt-get download` through a private apt configuration (the
#    system's sources are not touched).
# Everything is cached outside the checkout, under $KETRUN_CACHE (default
# ~/.cache/ketrun); a complete prefix is reused. Installs npm via apt when
# it is missing.
set -euo pipefail

ORT_NPM_VERSION=1.30.0
ORT_NPM_SHA256=6e3390d6b783e7be946fad629292799da28d0b42f84856e50d2c1b0383291e75
ORT_NPM_LIBRARY=package/bin/napi-v6/linux/x64/libonnxruntime.so.1
ORT_DEB_SUITE=trixie
ORT_DEB_VERSION=1.21.0+dfsg-1
ORT_DEB_SHA256=14f7d959d5deacbcf1504830d4189f91fc67382b399ed9ae9d3aa9c4050ced08
DEBIAN_MIRROR=${KETRUN_DEBIAN_MIRROR:-http://deb.debian.org/debian}

cache=${KETRUN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ketrun}
prefix=$cache/onnxruntime-$ORT_NPM_VERSION-headers-${ORT_DEB_VERSION%%+*}
downloads=$cache/downloads
log() { echo "provision-onnxruntime: $*" >&2; }

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
if [ "$(uname -m)" != x86_64 ]; then
  log "only x86-64 Linux is provided for (the npm package's linux/x64 library)"
  exit 1
fi

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
if ! command -v npm >/dev/null; then
  log "installing npm"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends npm >/dev/null
fi

mkdir -p "$downloads"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check_sha256() {  # file expected
  echo "$2  $1" | sha256sum --check --status || {
    log "checksum mismatch: $1"
    rm -f "$1"
    return 1
  }
}

# The library, from the npm tarball.
tarball=$downloads/onnxruntime-node-$ORT_NPM_VERSION.tgz
if [ ! -f "$tarball" ] || ! check_sha256 "$tarball" "$ORT_NPM_SHA256"; then
  log "fetching onnxruntime-node@$ORT_NPM_VERSION (113 MB)"
  (cd "$work" && npm pack --silent --ignore-scripts "onnxruntime-node@$ORT_NPM_VERSION" >/dev/null)
  mv "$work/onnxruntime-node-$ORT_NPM_VERSION.tgz" "$tarball"
  check_sha256 "$tarball" "$ORT_NPM_SHA256"
fi
tar -xzf "$tarball" -C "$work" "$ORT_NPM_LIBRARY"

# The headers, from the Debian package.
deb=$downloads/libonnxruntime-dev_${ORT_DEB_VERSION}_amd64.deb
if [ ! -f "$deb" ] || ! check_sha256 "$deb" "$ORT_DEB_SHA256"; then
  log "fetching libonnxruntime-dev $ORT_DEB_VERSION from Debian $ORT_DEB_SUITE"
  apt_dir=$cache/apt-$ORT_DEB_SUITE
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $DEBIAN_MIRROR $ORT_DEB_SUITE main" \
    >"$apt_dir/sources.list"
  : >"$apt_dir/status"
  apt_options=(-q -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
               -o Dir::State::Status="$apt_dir/status" -o APT::Architectures::=amd64)
  # The private directories are the caller's own: no download sandbox.
  [ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update >/dev/null
  (cd "$work" && apt-get "${apt_options[@]}" download "libonnxruntime-dev=$ORT_DEB_VERSION" >/dev/null)
  mv "$work"/libonnxruntime-dev_*_amd64.deb "$deb"
  check_sha256 "$deb" "$ORT_DEB_SHA256"
fi
dpkg-deb -x "$deb" "$work/deb"

rm -rf "$prefix"
mkdir -p "$prefix/lib" "$prefix/include" "$prefix/share"
cp "$work/$ORT_NPM_LIBRARY" "$prefix/lib/"
cp -r "$work/deb/usr/include/onnxruntime" "$prefix/include/"
cp "$work/deb/usr/share/doc/libonnxruntime-dev/copyright" "$prefix/share/copyright"
touch "$prefix/.complete"
log "ONNX Runtime $ORT_NPM_VERSION (headers of $ORT_DEB_VERSION) in $prefix"
echo "$prefix"

#!/usr/bin/env bash
# Prepares headless wine for the Windows tests: installs wine when missing,
# makes the 64-bit prefix once (~11 s), starts a persistent wineserver and
# lets wine start its helper processes now, detached from the caller's pipes
# (otherwise they inherit a test runner's pipes and keep it waiting).
# `scripts/wine-setup.sh --stop` ends that wineserver.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-/var/tmp/ketrun-wine-$(id -u)}
export WINEARCH=win64 WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
if [ "${1:-}" = --stop ]; then
  wineserver -k 2>/dev/null || true
  exit 0
fi
if ! command -v wine >/dev/null || ! dpkg-query -W -f='${Status}' wine64 2>/dev/null | grep -q "ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends wine wine64 >&2
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-setup: creating $WINEPREFIX" >&2
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
wineserver -p 2>/dev/null || true  # one may be running already
wine cmd /c exit </dev/null >/dev/null 2>&1

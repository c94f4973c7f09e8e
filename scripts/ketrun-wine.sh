#!/usr/bin/env bash
# Runs a Windows program under wine, headless, in the project's wine prefix
# (scripts/wine-setup.sh makes it). The cross build's tests run through this
# (CMAKE_CROSSCOMPILING_EMULATOR). Exit codes seen through wine are cut to 8
# bits; the Windows suites read full ones inside wine.
export WINEPREFIX=${WINEPREFIX:-/var/tmp/ketrun-wine-$(id -u)}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"

#!/bin/sh
# Runs one Windows program under Wine for ctest. A project-local prefix keeps
# test runs away from the user's own Wine setup; it is created on first use.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/dorvaneu-wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine is needed; without this a first boot may try to
# install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The prefix is ready once its first boot has ended and the Wine server has
# written the registry out: only then is the marker written. (The registry
# files themselves appear early in the boot, so a test that took them for
# the sign would start a program in a half-made prefix.)
if [ ! -f "$WINEPREFIX/.dorvaneu-booted" ]; then
  mkdir -p "$WINEPREFIX"
  # Serialise the first boot of the prefix between tests that start together.
  flock "$WINEPREFIX/.boot-lock" sh -c '
    [ -f "$WINEPREFIX/.dorvaneu-booted" ] && exit 0
    wineboot -i >/dev/null 2>&1 && wineserver -w && touch "$WINEPREFIX/.dorvaneu-booted"'
fi
exec wine "$@"

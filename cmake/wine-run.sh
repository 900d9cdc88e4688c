#!/bin/sh
# Runs one Windows program under Wine for ctest. A project-local prefix keeps
# test runs away from the user's own Wine setup; it is created on first use.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/dorvaneu-wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine is needed; without this a first boot may try to
# install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Serialise the first boot of the prefix between tests that start together.
  flock "$WINEPREFIX/.boot-lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1'
fi
exec wine "$@"

#!/usr/bin/env bash
# One game of velmo.exe, from the Windows zip of scripts/package, under wine
# in UCI mode behind polyglot, under a headless xboard against another
# engine: the front-end test's "uci" run (tests/frontend/xboard_games.sh)
# with the Windows engine in place of the Linux one.
#
#   xboard_uci_wine.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/../package/common.sh" "$1"
need_package "$zip"
need_wine
work=$(mktemp -d /tmp/velmo-wine-game-XXXXXX)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$work/prefix}
unzip -q "$zip" -d "$work"
wineboot -i >/dev/null 2>&1
# The front-end test copies "the engine" into a folder of its own: here a
# script that starts velmo.exe under wine in that folder.
printf '#!/bin/sh\nexec wine "%s"\n' "$work/velmo-${version}-windows-x86_64/velmo.exe" >"$work/velmo"
chmod +x "$work/velmo"
"$source_dir/tests/frontend/xboard_games.sh" "$work/velmo" "$source_dir" uci

#!/usr/bin/env bash
# velmo.exe from the Windows zip of scripts/package, run under wine: a UCI
# session with "go infinite" and "stop", an XBoard game fragment with a book
# move and a searched move sent with CRLF line ends, "save" (twice, over the
# first file) and "open", and two engines started in the same second in one
# folder, whose logs must not write over each other.
#
#   wine_test.sh SOURCE_DIR     (the zip is dist/velmo-VERSION-windows-x86_64.zip)
# WINEPREFIX is kept between runs when set; each run otherwise makes its own.
set -uo pipefail
source "$(dirname "$0")/../package/common.sh" "$1"
need_package "$zip"
need_wine
work=$(mktemp -d /tmp/velmo-wine-XXXXXX)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$work/prefix}
unzip -q "$zip" -d "$work"
engine_dir="$work/velmo-${version}-windows-x86_64"
exe="$engine_dir/velmo.exe"
wineboot -i >/dev/null 2>&1  # a new prefix takes a while once

# A fresh folder with the zip's book in it.
folder() {
  mkdir -p "$work/$1"
  cp "$engine_dir/velmo.bk" "$work/$1/"
  echo "$work/$1"
}

# ---------------------------------------------------------------- UCI, go and stop
# The engine runs as a coprocess; each line it prints is shown as "< line",
# each one sent as "> line".
dir=$(folder uci)
cd "$dir" || exit 1
coproc ENGINE { wine "$exe" 2>&1; }
send() {
  echo "> $1"
  printf '%s\n' "$1" >&"${ENGINE[1]}"
}
# expect PREFIX SECONDS: reads until a line starting with PREFIX.
expect() {
  local line
  while IFS= read -r -t "$2" line <&"${ENGINE[0]}"; do
    echo "< $line"
    [[ $line == "$1"* ]] && return 0
  done
  return 1
}
echo "== UCI session under wine"
send uci
expect uciok 30 || fail "uci: no uciok"
send isready
expect readyok 10 || fail "uci: no readyok"
send "position startpos moves e2e4 e7e5 g1f3"
send "go infinite"
expect "info depth 3" 30 || fail "uci: no third iteration of an infinite search"
send isready
expect readyok 10 || fail "uci: no readyok during the search"
send stop
expect bestmove 10 || fail "uci: no bestmove after stop"
send quit
pid=$ENGINE_PID
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  fail "uci: the engine did not end after quit"
  kill "$pid"
fi

# ---------------------------------------------------------------- XBoard with CRLF
echo "== XBoard fragment under wine, CRLF line ends"
dir=$(folder xboard)
cd "$dir" || exit 1
# White plays 1. e4 (a book reply comes), then 2. a3, out of the book: a search.
printf 'xboard\r\nprotover 2\r\nnew\r\nlevel 40 0:20 0\r\npost\r\ne2e4\r\nping 7\r\n' >script.txt
timeout 60 wine "$exe" <script.txt >out.txt 2>&1
first=$(sed -n 's/^move //p' out.txt | head -1 | tr -d '\r')
replies=$(awk '$1 == "e2e4" { print $2 }' velmo.bk | sort -u | tr '\n' ' ')
[[ -n $first && " $replies" == *" $first "* ]] || fail "xboard: no book move after e2e4 (got \"$first\")"
{
  printf 'xboard\r\nprotover 2\r\nnew\r\nlevel 40 0:20 0\r\npost\r\ne2e4\r\n'
  sleep 2
  printf 'a2a3\r\nping 7\r\n'
  sleep 5
  printf 'quit\r\n'
} | timeout 60 wine "$exe" >out.txt 2>&1
status=$?
sed 's/^/  /' out.txt | grep -E '^  (feature done|move|pong|[0-9]+ )' | head -20
[ $status -eq 0 ] || fail "xboard: exit status $status"
[ "$(grep -c '^move ' out.txt)" -eq 2 ] || fail "xboard: not two moves"
grep -qE '^[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ [a-h][1-8][a-h][1-8]' out.txt || fail "xboard: no thinking line"
grep -q '^pong 7$' out.txt || fail "xboard: no pong 7"
grep -q $'\r' out.txt && fail "xboard: the engine printed carriage returns"
grep -q '# Unknown command' out.txt && fail "xboard: $(grep '# Unknown command' out.txt | head -1)"

# ---------------------------------------------------------------- save and open
echo "== save and open under wine"
dir=$(folder files)
cd "$dir" || exit 1
printf 'force\ne2e4\nsave\ngame.txt\ne7e5\nsave\ngame.txt\nnew\nopen\ngame.txt\nhist\nopen\nmissing.txt\nquit\n' |
  timeout 60 wine "$exe" >out.txt 2>err.txt
[ "$(tr -d '\r' <game.txt)" = $'2\n1 e2e4\n2 e7e5' ] || fail "files: game.txt holds: $(cat -v game.txt)"
grep -q "# game.txt opened." out.txt || fail "files: game.txt was not opened"
grep -q "1. e2-e4  e7-e5" out.txt || fail "files: the opened game's history is not 1. e2-e4 e7-e5"
grep -q "^Error opening file: the file or its folder does not exist" err.txt ||
  fail "files: a missing file is not reported (stderr: $(cat err.txt))"
[ "$(ls | grep -c velmo-save)" -eq 0 ] || fail "files: a scratch file was left: $(ls)"

# ---------------------------------------------------------------- two engines, one second
echo "== two engines started in the same second under wine"
dir=$(folder twins)
cd "$dir" || exit 1
for i in 1 2 3; do
  for engine in a b; do
    rm -f ./*.log
    printf 'ping 1\nsay-%s\nquit\n' "$engine" >"in-$engine.txt"
  done
  wine "$exe" <in-a.txt >out-a.txt 2>&1 &
  wine "$exe" <in-b.txt >out-b.txt 2>&1 &
  wait
  stems=$(ls ./*-1.log 2>/dev/null | sed 's/-1\.log$//' | sort -u | wc -l)
  seconds=$(ls ./*-1.log 2>/dev/null | sed 's/.*\/\([0-9]\{14\}\).*/\1/' | sort -u | wc -l)
  [ "$seconds" -eq 1 ] && break  # both started in the same second: that is the case wanted
done
echo "  logs: $(ls ./*.log | xargs -n1 basename | tr '\n' ' ')"
[ "$(ls ./*-1.log | wc -l)" -eq 2 ] && [ "$(ls ./*-2.log | wc -l)" -eq 2 ] ||
  fail "twins: not two pairs of logs"
[ "$stems" -eq 2 ] || fail "twins: the two engines share a log name"
for engine in a b; do
  [ "$(grep -l "say-$engine" ./*-1.log | wc -l)" -eq 1 ] || fail "twins: engine $engine's lines are not in one log"
done
for log in ./*-1.log; do
  [ "$(grep -c 'say-' "$log")" -eq 1 ] || fail "twins: $log mixes both engines"
done

cd "$work" || exit 1
if [ $failures -ne 0 ]; then
  echo "== $failures failure(s)"
  exit 1
fi
echo "== velmo.exe passes under wine"

#!/usr/bin/env bash
# Whole games of the real engine under a real xboard, headless under Xvfb,
# against another engine (phalanx, else hoichess), in xboard's match mode.
#
#   xboard_games.sh VELMO_BINARY SOURCE_DIR match   two games with velmo.bk beside
#                                                   the engine (on two threads), two
#                                                   without it
#   xboard_games.sh VELMO_BINARY SOURCE_DIR setup   one game from a loaded position
#   xboard_games.sh VELMO_BINARY SOURCE_DIR uci     one game with the engine in UCI
#                                                   mode (on two threads) behind
#                                                   polyglot, the adapter that speaks
#                                                   xboard to xboard
#   xboard_games.sh VELMO_BINARY SOURCE_DIR ponder  one game with both engines pondering
#   xboard_games.sh VELMO_BINARY SOURCE_DIR uciponder  the uci game, pondering
#   xboard_games.sh VELMO_BINARY SOURCE_DIR analysis   xboard analysing a loaded
#                                                   position with the engine
#
# A run fails on an illegal move, a refused command, an engine that crashes
# or hangs, a time forfeit, or a game that did not end with a proper result;
# a loss is fine. It prints what xboard sent to the engine and the results.
# FRONTEND_KEEP=DIR keeps the PGNs, xboard's debug logs and the engine
# folders in DIR.
set -uo pipefail

velmo=$(realpath "$1")
source_dir=$(realpath "$2")
mode=$3

"$source_dir/scripts/install-frontend-deps" || {
  echo "FAIL: could not install xboard, xvfb, xauth, polyglot and an opponent engine"
  exit 1
}
export PATH="$PATH:/usr/games"
opponent=phalanx
command -v phalanx >/dev/null 2>&1 || opponent=hoichess

work=$(mktemp -d /tmp/velmo-frontend-XXXXXX)
trap 'if [ -n "${FRONTEND_KEEP:-}" ]; then mkdir -p "$FRONTEND_KEEP" && cp -r "$work"/. "$FRONTEND_KEEP"; fi; rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A conventional control (40 moves in 20 seconds each), games capped at 120
# moves and ended by xboard's own draw rules, so a run takes a minute or two.
# xboard calls a fallen flag itself (-autoCallFlag) and checks every move.
# It reads the user's saved settings (~/.xboardrc of the account, whatever
# HOME says) before these options, so every saved setting that could change
# the games is given here, and nothing is saved back; sounds are off.
common_options=(
  -noGUI -xexit -saveSettingsOnExit false -soundProgram "" -soundMove ""
  -variant normal -testLegality true -clockMode true
  -tc 0:20 -mps 40 -inc -1 -timeOddsMode 0 -autoCallFlag true -xponder -matchPause 500
  -sameColorGames 0 -usePolyglotBook false -featureDefaults ""
  -adjudicateDrawMoves 120 -adjudicateLossThreshold 0 -ruleMoves 50 -repeatsToDraw 3
  -materialDraws true -trivialDraws false -testClaims true -checkMates true
)

# run_games NAME GAMES BOOK [more xboard options]: plays GAMES games with the
# engine as xboard's first program, in a folder of its own that holds the
# shipped book when BOOK is "book". first_program is the command xboard
# starts in that folder (the engine itself, or polyglot in front of it).
first_program=./velmo
run_games() {
  local name=$1 games=$2 book=$3
  shift 3
  local dir="$work/$name"
  mkdir -p "$dir/velmo" "$dir/opponent"
  cp "$velmo" "$dir/velmo/velmo"
  [ "$book" = book ] && cp "$source_dir/velmo.bk" "$dir/velmo/"
  local started=$SECONDS status
  (cd "$dir" && timeout -k 10 $((games * 150)) \
    xvfb-run -a xboard "${common_options[@]}" \
    -fcp "$first_program" -fd "$dir/velmo" -scp "$opponent" -sd "$dir/opponent" \
    -mg "$games" -sgf "$dir/games.pgn" -debug -nameOfDebugFile "$dir/debug.log" "$@" \
    >"$dir/xboard.out" 2>&1)
  status=$?
  echo "== $name: $games game(s) in $((SECONDS - started)) s, xboard exit status $status"
  [ $status -eq 124 ] && fail "$name: xboard did not finish in time (a hung engine?)"
  [ $status -ne 0 ] && [ $status -ne 124 ] && fail "$name: xboard ended with status $status"
  check_run "$name" "$games" "$book"
}

# The lines the engine sent, and the lines xboard sent to it, from the debug log.
from_engine() { sed -n 's/^[0-9]* <first : //p' "$work/$1/debug.log"; }
to_engine() { sed -n 's/^[0-9]* >first : //p' "$work/$1/debug.log"; }
# Whether one of those streams has a line matching a pattern (grep reads to
# the end, so the pipeline's status is grep's).
engine_said() { from_engine "$1" | grep -E "$2" >/dev/null; }
engine_got() { to_engine "$1" | grep -E "$2" >/dev/null; }

# One line per game of the PGN: white, black, result tag, last comment (the
# termination), whether the move text ends with the result, moves played,
# and the FEN tag.
pgn_games() {
  awk '
    function flush() {
      if (!n) return
      sub(/[ \t]+$/, "", text)
      last = ""; t = text
      while (match(t, /\{[^}]*\}/)) { last = substr(t, RSTART + 1, RLENGTH - 2); t = substr(t, RSTART + RLENGTH) }
      gsub(/\t|\n/, " ", last)
      ends = (length(text) >= length(result) && substr(text, length(text) - length(result) + 1) == result) ? "ends" : "open"
      moves = 0; t = text
      gsub(/\{[^}]*\}/, "", t)
      while (match(t, /[0-9]+\./)) { moves = substr(t, RSTART, RLENGTH - 1) + 0; t = substr(t, RSTART + RLENGTH) }
      printf "%s\t%s\t%s\t%s\t%s\t%d\t%s\n", white, black, result, last, ends, moves, fen
    }
    /^\[Event / { flush(); n++; white = black = result = fen = text = ""; next }
    /^\[White "/ { white = $0; sub(/^\[White "/, "", white); sub(/"\]$/, "", white); next }
    /^\[Black "/ { black = $0; sub(/^\[Black "/, "", black); sub(/"\]$/, "", black); next }
    /^\[Result "/ { result = $0; sub(/^\[Result "/, "", result); sub(/"\]$/, "", result); next }
    /^\[FEN "/ { fen = $0; sub(/^\[FEN "/, "", fen); sub(/"\]$/, "", fen); next }
    /^\[/ { next }
    { text = text " " $0 }
    END { flush() }
  ' "$1"
}

# The commands the engine does not know and may ignore: "computer" (the
# opponent is a program) and "easy" (no pondering).
harmless_unknown='^(computer|easy)$'

check_run() {
  local name=$1 games=$2 book=$3 dir="$work/$1"
  [ -s "$dir/debug.log" ] || {
    fail "$name: xboard wrote no debug log"
    return
  }

  # What xboard sent: every command word with its count, moves counted apart.
  echo "xboard sent to the engine:"
  to_engine "$name" | awk '
    $1 ~ /^[a-h][1-8][a-h][1-8][qrbn]?$/ { moves++; next }
    { count[$1]++; if (!($1 in first)) { first[$1] = $0; order[++k] = $1 } }
    END {
      for (i = 1; i <= k; i++) printf "  %-9s x%-3d e.g. %s\n", order[i], count[order[i]], first[order[i]]
      printf "  and %d moves\n", moves
    }'
  local unknown
  unknown=$(from_engine "$name" | sed -n 's/^# Unknown command: //p' | sort | uniq -c |
    awk '{ printf "%s%s (%d)", (NR > 1 ? ", " : ""), $2, $1 }')
  echo "the engine answered \"# Unknown command\" to: ${unknown:-nothing}"
  local unexpected
  unexpected=$(from_engine "$name" | sed -n 's/^# Unknown command: //p' | grep -Ev "$harmless_unknown" |
    sort -u | tr '\n' ' ')
  [ -n "$unexpected" ] && fail "$name: the engine does not know the commands: $unexpected"

  # The engine's refusals and errors, and the texts that make xboard drop an engine.
  local engine_errors='^# (Error|Illegal move|Internal error|Line too long|Move history full)|^Internal error|No such file|not found|Permission denied'
  while read -r line; do
    fail "$name: the engine said: $line"
  done < <(from_engine "$name" | grep -E "$engine_errors" | sort | uniq -c)
  # xboard's own complaints, outside the engines' lines, and on its output.
  local complaints='Illegal move|[Ff]orfeit|exited|on time|rror'
  while read -r line; do
    fail "$name: xboard: $line"
  done < <({ grep -Ev '^[0-9]+ [<>](first|second)' "$dir/debug.log"; cat "$dir/xboard.out"; } |
    grep -E "$complaints" | sort -u | head -5)

  local warning='^# Warning: error reading opening book'
  if [ "$book" = uci ]; then
    : # polyglot keeps the engine's start-up lines to itself
  elif [ "$book" = book ]; then
    engine_said "$name" "$warning" && fail "$name: the engine did not find velmo.bk in its folder"
  else
    engine_said "$name" "$warning" || fail "$name: the engine found a book it should not have"
  fi

  if [ ! -s "$dir/games.pgn" ]; then
    fail "$name: xboard saved no game"
    return
  fi
  local abnormal='on time|flag|forfeit|illegal|exited|crash|disconnect|false|abort|unexpected'
  local played=0 white black result comment ends moves velmo_colours=""
  while IFS=$'\t' read -r white black result comment ends moves _; do
    played=$((played + 1))
    echo "game $played: $white - $black $result after $moves moves {$comment}"
    case "$result" in 1-0 | 0-1 | 1/2-1/2) ;; *) fail "$name game $played: no result ($result)" ;; esac
    [ "$ends" = ends ] || fail "$name game $played: the move text does not end with the result"
    [[ ${comment,,} =~ $abnormal ]] && fail "$name game $played: ended abnormally: $comment"
    [[ $white == Velmo* ]] && velmo_colours+=W
    [[ $black == Velmo* ]] && velmo_colours+=B
  done < <(pgn_games "$dir/games.pgn")
  [ $played -eq "$games" ] || fail "$name: $played game(s) saved, $games expected"
  # The engine's name comes from its own feature line; in a match the colours alternate.
  local expected_colours=WBWBWB
  [ "$velmo_colours" = "${expected_colours:0:$games}" ] ||
    fail "$name: the engine played colours \"$velmo_colours\", not ${expected_colours:0:$games}"
}

# run_uci NAME [more xboard options]: one game with the engine behind
# polyglot; xboard starts polyglot in the engine's folder, and polyglot starts
# the engine there, speaks UCI to it and logs every line both ways.
run_uci() {
  local name=$1
  shift
  log="$work/$name/polyglot.log"
  first_program="polyglot -noini -log true -lf $log -ec ./velmo -ed ."
  run_games "$name" 1 uci "$@"
  echo "polyglot sent to the engine:"
  sed -n 's/^.*Adapter->Engine: //p' "$log" | awk '
    { key = ($1 == "position" || $1 == "go") ? $1 : $0; count[key]++
      if (!(key in first)) { first[key] = $0; order[++k] = key } }
    END { for (i = 1; i <= k; i++) printf "  %-12s x%-3d e.g. %s\n", order[i], count[order[i]], first[order[i]] }'
  # The start-up lines before "uci" are the engine's usual ones; after
  # "uciok" only UCI may come.
  grep -q 'Engine->Adapter: uciok' "$log" || fail "$name: the engine never said uciok"
  grep -q 'Engine->Adapter: bestmove' "$log" || fail "$name: the engine never played"
  while read -r line; do
    fail "$name: the engine said: $line"
  done < <(sed -n 's/^.*Engine->Adapter: //p' "$log" | sed '1,/^uciok$/d' |
    grep -E '^info string|^#|bestmove 0000' |
    sort | uniq -c)
}

case "$mode" in
  match)
    # Velmo announces smp=1, so xboard's -smpCores reaches it as "cores 2";
    # the opponent, announcing nothing, is left alone.
    run_games with-book 2 book -smpCores 2
    run_games without-book 2 nobook
    engine_got with-book '^cores 2$' || fail "with-book: xboard never sent \"cores 2\""
    ;;
  setup)
    # White to move with an en-passant capture open, so every FEN field
    # matters; the engine plays White and moves first, straight after
    # "setboard". A move from any other position would be refused by xboard.
    position="rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"
    echo "$position" >"$work/position.fen"
    # The book is there: a loaded position must leave it.
    run_games setup 1 book -lpf "$work/position.fen"
    wanted=$(echo "$position" | cut -d' ' -f1-4)
    sent=$(to_engine setup | sed -n 's/^setboard //p')
    echo "setboard sent: ${sent:-none}"
    [ "$(echo "$sent" | cut -d' ' -f1-4)" = "$wanted" ] ||
      fail "setup: the engine was not sent \"setboard $wanted ...\""
    engine_got setup '^edit' && fail "setup: xboard fell back to \"edit\""
    if [ -s "$work/setup/games.pgn" ]; then
      pgn_fen=$(pgn_games "$work/setup/games.pgn" | cut -f7)
      [ "$(echo "$pgn_fen" | cut -d' ' -f1-4)" = "$wanted" ] ||
        fail "setup: the game was not played from the loaded position (FEN tag: $pgn_fen)"
    fi
    ;;
  uci)
    # polyglot answers xboard's "cores 2" with the engine's Threads option.
    run_uci uci -smpCores 2
    grep -q 'Adapter->Engine: setoption name Threads value 2$' "$work/uci/polyglot.log" ||
      fail "uci: polyglot never set Threads to 2"
    ;;
  uciponder)
    # xboard's "hard" reaches the engine as the Ponder option and "go ponder".
    run_uci uciponder -ponder
    log="$work/uciponder/polyglot.log"
    grep -Eq 'Adapter->Engine: go( .*)? ponder' "$log" || fail "uciponder: the engine was never asked to ponder"
    grep -Eq 'Adapter->Engine: (ponderhit|stop)' "$log" ||
      fail "uciponder: no pondering was ended by ponderhit or stop"
    echo "ponder hits: $(grep -c 'Adapter->Engine: ponderhit' "$log")," \
      "go ponder: $(grep -Ec 'Adapter->Engine: go( .*)? ponder' "$log")"
    ;;
  ponder)
    # Both engines think on their opponent's time.
    run_games ponder 1 nobook -ponder
    engine_got ponder '^hard$' || fail "ponder: xboard never sent hard"
    engine_said ponder '^Hint: ' || fail "ponder: the engine never pondered"
    echo "the engine pondered $(from_engine ponder | grep -c '^Hint: ') time(s)"
    ;;
  analysis)
    # xboard analyses a loaded position until it is interrupted, as a user
    # closing it would, and then sends "exit" and "quit".
    position="r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
    echo "$position" >"$work/position.fen"
    dir="$work/analysis"
    mkdir -p "$dir/velmo"
    cp "$velmo" "$dir/velmo/velmo"
    (cd "$dir" && timeout -s INT -k 10 8 xvfb-run -a xboard -noGUI -saveSettingsOnExit false \
      -soundProgram "" -fcp ./velmo -fd "$dir/velmo" -lpf "$work/position.fen" -mode Analysis \
      -debug -nameOfDebugFile "$dir/debug.log" >"$dir/xboard.out" 2>&1)
    echo "== analysis: xboard sent to the engine:"
    to_engine analysis | grep -Ev '^accepted' | sort | uniq -c | sort -rn | head -12
    engine_got analysis '^analyze$' || fail "analysis: xboard never sent analyze"
    engine_got analysis '^exit$' || fail "analysis: xboard never sent exit"
    thinking=$(from_engine analysis | grep -cE '^[0-9]+ -?[0-9]+ [0-9]+ 27 [a-h][1-8][a-h][1-8]$')
    echo "thinking lines on the loaded position: $thinking"
    [ "$thinking" -ge 3 ] || fail "analysis: fewer than three thinking lines"
    engine_said analysis '^move ' && fail "analysis: the engine played a move"
    engine_said analysis '^# Unknown command' && fail "analysis: the engine refused a command"
    if engine_got analysis '^\.$'; then
      engine_said analysis '^stat01: ' || fail "analysis: no stat01 answer to ."
    fi
    ;;
  *)
    echo "usage: $0 VELMO_BINARY SOURCE_DIR match|setup|uci|uciponder|ponder|analysis"
    exit 2
    ;;
esac

if [ $failures -ne 0 ]; then
  echo "== $failures failure(s)"
  exit 1
fi
echo "== all games complete"

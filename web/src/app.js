// The page: a game against Velmo (or Velmo against itself, or endless
// analysis) on a cm-chessboard board, with chess.js for the page's own rules,
// clocks, the engine's thinking, the move list and PGN.
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from "cm-chessboard/src/Chessboard.js";
import { Markers, MARKER_TYPE } from "cm-chessboard/src/extensions/markers/Markers.js";
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from "cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { Chess, DEFAULT_POSITION, validateFen } from "chess.js";
import { Engine, parseInfo } from "./engine.js";

const $ = (id) => document.getElementById(id);

// ---------------------------------------------------------------- the game

const state = {
  startFen: null,   // null: the standard start position
  moves: [],        // {san, uci, from, to, fen (after the move)}
  ply: 0,           // the position shown: after this many moves
  mode: "w",        // "w" or "b": the person's side; "watch"; "analysis"
  control: { base: 180000, inc: 2000 },  // or {depth}
  clocks: { w: 180000, b: 180000 },
  running: null,    // the side whose clock runs
  tickAt: 0,
  over: null,       // {result, reason}
  hint: null,       // {from, to, ply}
  lines: [],        // the thinking lines of the search shown
};
let chess = new Chess();  // the whole game, with its history (for repetitions)

const fenAt = (ply) => (ply === 0 ? state.startFen || DEFAULT_POSITION : state.moves[ply - 1].fen);
const atEnd = () => state.ply === state.moves.length;
const timed = () => state.control.depth === undefined;
const playing = () => state.mode === "w" || state.mode === "b" || state.mode === "watch";

function engineMoves(color) {
  return state.mode === "watch" || (state.mode === "w" && color === "b") || (state.mode === "b" && color === "w");
}

function rebuild() {
  chess = new Chess(state.startFen || DEFAULT_POSITION);
  for (const move of state.moves) chess.move(move.san);
}

function readControl() {
  const value = $("control").value;
  if (value === "depth") return { depth: Math.min(12, Math.max(1, Number($("depth").value) || 5)) };
  const [base, inc] = value.split("+").map(Number);
  return { base: base * 1000, inc: inc * 1000 };
}

function resetClocks() {
  state.control = readControl();
  const base = timed() ? state.control.base : 0;
  state.clocks = { w: base, b: base };
  state.running = null;
}

// The end of the game by the rules, or null.
function endByRules() {
  if (chess.isCheckmate()) return { result: chess.turn() === "w" ? "0-1" : "1-0", reason: "checkmate" };
  if (chess.isStalemate()) return { result: "1/2-1/2", reason: "stalemate" };
  if (chess.isInsufficientMaterial()) return { result: "1/2-1/2", reason: "insufficient material" };
  if (chess.isThreefoldRepetition()) return { result: "1/2-1/2", reason: "threefold repetition" };
  if (chess.isDrawByFiftyMoves()) return { result: "1/2-1/2", reason: "the 50-move rule" };
  return null;
}

function applyMove(move) {
  if (!atEnd()) {  // a move from an earlier position (analysis) starts a new line there
    state.moves.length = state.ply;
    rebuild();
  }
  let played;
  try {
    played = chess.move(move);
  } catch {
    return false;
  }
  const mover = played.color;
  state.moves.push({ san: played.san, uci: played.lan, from: played.from, to: played.to, fen: chess.fen() });
  state.ply = state.moves.length;
  state.hint = null;
  if (playing() && timed() && state.running) {
    settleClock();
    state.clocks[mover] += state.control.inc;
  }
  state.over = playing() ? endByRules() : null;
  update(true);
  next();
  return true;
}

// ---------------------------------------------------------------- clocks

function settleClock() {
  const now = performance.now();
  if (state.running) state.clocks[state.running] = Math.max(0, state.clocks[state.running] - (now - state.tickAt));
  state.tickAt = now;
}

function tick() {
  if (!state.running) return;
  settleClock();
  const side = state.running;
  if (state.clocks[side] <= 0) {
    state.over = { result: side === "w" ? "0-1" : "1-0", reason: `${side === "w" ? "White" : "Black"} lost on time` };
    state.running = null;
    engine.cancel();
    update(false);
  }
  drawClocks();
}

function runClock() {
  settleClock();
  const ready = document.body.dataset.engine === "ready";
  const run = ready && playing() && timed() && !state.over ? chess.turn() : null;
  state.running = run;
  state.tickAt = performance.now();
}

function formatClock(ms) {
  const tenths = Math.floor(ms / 100);
  const seconds = Math.floor(tenths / 10);
  const text = `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
  return seconds < 20 ? `${text}.${tenths % 10}` : text;
}

function drawClocks() {
  const bottom = bottomSide === COLOR.white ? "w" : "b";
  $("evalbar").style.transform = bottom === "w" ? "" : "rotate(180deg)";
  for (const [id, side] of [["clock-bottom", bottom], ["clock-top", bottom === "w" ? "b" : "w"]]) {
    const clock = $(id);
    const name = side === "w" ? "White" : "Black";
    const who = playing() ? (engineMoves(side) ? "Velmo" : "You") : "";
    clock.querySelector(".who").textContent = who ? `${name} · ${who}` : name;
    clock.querySelector(".time").textContent = timed() ? formatClock(state.clocks[side]) : `depth ${state.control.depth}`;
    clock.dataset.side = side;
    clock.dataset.ms = String(Math.round(state.clocks[side]));
    clock.classList.toggle("running", state.running === side);
    clock.classList.toggle("flagged", timed() && state.clocks[side] <= 0);
  }
}

// ---------------------------------------------------------------- the engine

const engine = new Engine({
  onReady() {
    window.velmoReadyMs = Math.round(performance.now());  // since the page's navigation began
    document.body.dataset.engine = "ready";
    const how = engine.threaded ? `${engine.cores} cores available` : "one thread";
    if (engine.restarts > 0) setEngineState(`Engine restarted after it stopped, ready (${how})`, true);
    else setEngineState(`Engine ready (${how})`, false);
    runClock();
  },
  onProblem(text, fatal) {
    if (fatal) document.body.dataset.engine = "failed";
    setEngineState(text, true);
  },
  onRestart() {
    document.body.dataset.restarts = String(engine.restarts);
  },
  onInfo(line, search) {
    const info = parseInfo(line);
    if (!info) return;
    const fenNow = search.fenNow;
    state.lines.unshift({ ...info, fenNow, san: sanLine(fenNow, info.pv), whiteToMove: fenNow.split(" ")[1] === "w" });
    state.lines.length = Math.min(state.lines.length, 30);
    drawThinking();
  },
  onBestMove(move, search) {
    if (search.purpose === "hint") {
      if (search.key === positionKey() && move && move !== "0000") {
        state.hint = { from: move.slice(0, 2), to: move.slice(2, 4), ply: state.ply };
        setStatus(`Hint: ${sanLine(search.fenNow, [move])[0] || move}`);
        drawMarkers();
      }
      return;
    }
    if (search.purpose !== "move" || search.key !== positionKey() || state.over) return;
    if (!applyMove({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] })) {
      setStatus(`The engine's move ${move} is not legal here.`);
    }
  },
});

window.velmoEngineLog = () => engine.log.join("\n");

const positionKey = () => `${state.moves.length}:${state.ply}:${fenAt(state.ply)}:${state.mode}`;

function setEngineState(text, problem) {
  $("engine-state").textContent = text;
  $("engine-state").classList.toggle("problem", problem);
}

// The moves of a line in SAN, from fen, as far as they are legal.
function sanLine(fen, uciMoves) {
  const game = new Chess(fen);
  const sans = [];
  for (const uci of uciMoves) {
    try {
      sans.push(game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }).san);
    } catch {
      break;
    }
  }
  return sans;
}

function engineSearch(purpose, limits) {
  state.lines = [];
  drawThinking();
  const upTo = state.moves.slice(0, state.ply);
  engine.go({ purpose, fen: state.startFen, moves: upTo.map((m) => m.uci), limits, key: positionKey(), fenNow: fenAt(state.ply) });
}

// What comes next: the engine's move, the analysis of the shown position, or nothing.
function next() {
  runClock();
  drawClocks();
  if (state.mode === "analysis") {
    engineSearch("analysis", "infinite");
  } else if (!state.over && atEnd() && engineMoves(chess.turn())) {
    const limits = timed()
      ? `wtime ${Math.round(state.clocks.w)} btime ${Math.round(state.clocks.b)} winc ${state.control.inc} binc ${state.control.inc}`
      : `depth ${state.control.depth}`;
    engineSearch("move", limits);
  } else {
    engine.cancel();
  }
  drawState();
}

// ---------------------------------------------------------------- the board

const board = new Chessboard($("board"), {
  position: DEFAULT_POSITION,
  assetsUrl: "assets/",
  style: { pieces: { file: "pieces/standard.svg" }, animationDuration: 150 },
  extensions: [{ class: Markers, props: { autoMarkers: MARKER_TYPE.frame } }, { class: PromotionDialog }],
});

// The board draws its changes one after another, some over several frames;
// body[data-board] is "moving" until the last one asked for is drawn, so a
// look at the page can tell a board still being redrawn from an idle one.
let boardChanges = 0;

function drawBoard(change) {
  boardChanges++;
  document.body.dataset.board = "moving";
  Promise.resolve(change).finally(() => {
    if (--boardChanges === 0) document.body.dataset.board = "idle";
  });
}

// The side at the bottom as last asked for: the board takes a turn only once
// the one before it is done (it refuses a second), and turning redraws all
// its squares, so it turns only when the side at the bottom changes.
let bottomSide = COLOR.white;
let turning = Promise.resolve();

function turnBoard(color) {
  if (color === bottomSide) return;
  bottomSide = color;
  turning = turning.then(() => (board.getOrientation() === bottomSide ? undefined : board.setOrientation(bottomSide)));
  drawBoard(turning);
}

function shownGame() {
  return new Chess(fenAt(state.ply));
}

function personMayMove(color) {
  if (state.mode === "analysis") return true;
  return !state.over && atEnd() && !engineMoves(color) && playing();
}

function onInput(event) {
  const game = shownGame();
  if (event.type === INPUT_EVENT_TYPE.moveInputStarted) {
    const piece = game.get(event.squareFrom);
    if (!piece || piece.color !== game.turn() || !personMayMove(game.turn())) return false;
    const moves = game.moves({ square: event.squareFrom, verbose: true });
    if (moves.length === 0) return false;
    event.chessboard.addLegalMovesMarkers(moves);
    return true;
  }
  if (event.type === INPUT_EVENT_TYPE.validateMoveInput) {
    event.chessboard.removeLegalMovesMarkers();
    const moves = game.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
    if (moves.length === 0) return false;
    if (moves[0].promotion) {
      event.chessboard.showPromotionDialog(event.squareTo, game.turn() === "w" ? COLOR.white : COLOR.black, (result) => {
        if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
          applyMove({ from: event.squareFrom, to: event.squareTo, promotion: result.piece.charAt(1) });
        } else {
          drawBoard(board.setPosition(fenAt(state.ply), true));
        }
      });
      return true;
    }
    event.chessboard.state.moveInputProcess.then(() => applyMove({ from: event.squareFrom, to: event.squareTo }));
    return true;
  }
  if (event.type === INPUT_EVENT_TYPE.moveInputCanceled) event.chessboard.removeLegalMovesMarkers();
}
board.enableMoveInput(onInput);

function drawMarkers() {
  board.removeMarkers(MARKER_TYPE.square);
  board.removeMarkers(MARKER_TYPE.circleDanger);
  board.removeMarkers(MARKER_TYPE.circlePrimary);
  if (state.ply > 0) {
    const last = state.moves[state.ply - 1];
    board.addMarker(MARKER_TYPE.square, last.from);
    board.addMarker(MARKER_TYPE.square, last.to);
  }
  const game = shownGame();
  if (game.inCheck()) {
    const king = game.findPiece({ type: "k", color: game.turn() })[0];
    if (king) board.addMarker(MARKER_TYPE.circleDanger, king);
  }
  if (state.hint && state.hint.ply === state.ply) {
    board.addMarker(MARKER_TYPE.circlePrimary, state.hint.from);
    board.addMarker(MARKER_TYPE.circlePrimary, state.hint.to);
  }
}

// ---------------------------------------------------------------- drawing

function setStatus(text) {
  $("status").textContent = text;
}

function statusText() {
  if (state.over) return `${state.over.result}: ${state.over.reason}.`;
  const game = shownGame();
  const side = game.turn() === "w" ? "White" : "Black";
  if (state.mode === "analysis") return `Analysis: ${side} to move.`;
  if (!atEnd()) return "Viewing an earlier position (→ or End to return).";
  if (engineMoves(game.turn())) return `Velmo (${side}) is thinking…`;
  return `Your move (${side}).`;
}

function update(animate) {
  drawBoard(board.setPosition(fenAt(state.ply), animate));
  drawMarkers();
  drawMoves();
  drawState();
}

// Everything but the board and the move list.
function drawState() {
  const fen = fenAt(state.ply);
  drawClocks();
  setStatus(statusText());
  document.body.dataset.fen = fen;
  document.body.dataset.turn = state.over || state.mode === "analysis" ? "none"
    : engineMoves(chess.turn()) ? "engine" : atEnd() ? "human" : "none";
  document.body.dataset.over = state.over ? state.over.result : "";
  $("takeback").disabled = state.moves.length === 0;
  $("hint").disabled = !(playing() && state.mode !== "watch" && atEnd() && !state.over && !engineMoves(chess.turn()));
  $("pgn").textContent = pgn();
}

function drawMoves() {
  const list = $("moves");
  list.textContent = "";
  const blackFirst = (state.startFen || DEFAULT_POSITION).split(" ")[1] === "b";
  const firstNumber = Number((state.startFen || DEFAULT_POSITION).split(" ")[5]) || 1;
  const cells = [];
  if (blackFirst) cells.push(null);
  state.moves.forEach((move, index) => cells.push({ move, ply: index + 1 }));
  for (let i = 0; i < cells.length; i += 2) {
    const number = document.createElement("li");
    number.className = "number";
    number.textContent = `${firstNumber + i / 2}.`;
    list.append(number);
    for (const cell of [cells[i], cells[i + 1]]) {
      const item = document.createElement("li");
      if (cell) {
        const button = document.createElement("button");
        button.textContent = cell.move.san;
        button.dataset.ply = String(cell.ply);
        button.className = "move" + (cell.ply === state.ply ? " current" : "");
        button.addEventListener("click", () => show(cell.ply));
        item.append(button);
      } else if (i === 0 && blackFirst) {
        item.textContent = "…";
      }
      list.append(item);
    }
  }
  const current = list.querySelector(".current");
  if (current) current.scrollIntoView({ block: "nearest" });
}

function scoreText(info) {
  // The engine scores for the side to move; the page shows White's view.
  const sign = info.whiteToMove ? 1 : -1;
  if (info.score.kind === "mate") {
    const n = info.score.value * sign;
    return n > 0 ? `#${n}` : `#-${-n}`;
  }
  const pawns = (info.score.value * sign) / 100;
  return `${pawns > 0 ? "+" : ""}${pawns.toFixed(2)}`;
}

function whiteShare(info) {
  const sign = info.whiteToMove ? 1 : -1;
  if (info.score.kind === "mate") return info.score.value * sign > 0 ? 100 : 0;
  return 100 / (1 + Math.pow(10, (-info.score.value * sign) / 400));
}

function numbered(fen, sans) {
  let [, turn, , , , number] = fen.split(" ");
  number = Number(number) || 1;
  const words = [];
  sans.forEach((san, i) => {
    if (turn === "w") words.push(`${number}.`);
    else if (i === 0) words.push(`${number}…`);
    words.push(san);
    if (turn === "b") number++;
    turn = turn === "w" ? "b" : "w";
  });
  return words.join(" ");
}

function drawThinking() {
  const summary = $("thinking-summary");
  const list = $("thinking-lines");
  list.textContent = "";
  const top = state.lines[0];
  if (!top) {
    summary.textContent = engine.busy() ? "Thinking…" : "";
    return;
  }
  const speed = top.nps >= 1e6 ? `${(top.nps / 1e6).toFixed(1)} Mn/s` : `${Math.round(top.nps / 1000)} kn/s`;
  summary.textContent = `depth ${top.depth} · ${scoreText(top)} · ${top.nodes.toLocaleString("en")} nodes · ${speed}`;
  for (const info of state.lines) {
    const item = document.createElement("li");
    item.dataset.depth = String(info.depth);
    item.dataset.fen = info.fenNow;
    item.dataset.pv = info.pv.join(" ");
    const score = document.createElement("span");
    score.className = "score";
    score.textContent = scoreText(info);
    item.append(`${info.depth} `, score, " ", info.san.length ? numbered(info.fenNow, info.san) : info.pv.join(" "));
    list.append(item);
  }
  $("evalbar-white").style.height = `${whiteShare(top)}%`;
}

// ---------------------------------------------------------------- PGN

function pgn() {
  const date = new Date();
  const day = `${date.getFullYear()}.${String(date.getMonth() + 1).padStart(2, "0")}.${String(date.getDate()).padStart(2, "0")}`;
  const name = (color) => (state.mode === "analysis" ? "?" : engineMoves(color) ? "Velmo" : "You");
  const result = state.over ? state.over.result : "*";
  const headers = [["Event", state.mode === "analysis" ? "Analysis" : "Game against Velmo"], ["Site", "Velmo in the browser"],
    ["Date", day], ["Round", "-"], ["White", name("w")], ["Black", name("b")], ["Result", result],
    ["TimeControl", timed() ? `${state.control.base / 1000}+${state.control.inc / 1000}` : "-"]];
  if (state.startFen) headers.push(["SetUp", "1"], ["FEN", state.startFen]);
  if (state.over) headers.push(["Termination", state.over.reason]);
  const text = numbered(state.startFen || DEFAULT_POSITION, state.moves.map((m) => m.san)).replace(/…/g, "...");
  const lines = [];
  let line = "";
  for (const word of `${text} ${result}`.trim().split(" ")) {
    if (line && line.length + word.length + 1 > 79) {
      lines.push(line);
      line = word;
    } else line = line ? `${line} ${word}` : word;
  }
  lines.push(line);
  return headers.map(([key, value]) => `[${key} "${value.replace(/"/g, "'")}"]`).join("\n") + "\n\n" + lines.join("\n") + "\n";
}

// ---------------------------------------------------------------- commands

function show(ply) {
  state.ply = Math.max(0, Math.min(state.moves.length, ply));
  update(true);
  if (state.mode === "analysis") next();
  else drawClocks();
}

function newGame() {
  engine.cancel();
  engine.send("ucinewgame");
  state.startFen = null;
  startFrom();
}

function startFrom() {
  state.moves = [];
  state.ply = 0;
  state.over = null;
  state.hint = null;
  state.lines = [];
  rebuild();
  resetClocks();
  if (playing()) state.over = endByRules();
  drawThinking();
  update(false);
  next();
}

function takeBack() {
  if (state.moves.length === 0) return;
  engine.cancel();
  state.moves.pop();
  if (state.mode === "w" || state.mode === "b") {
    rebuild();
    while (state.moves.length > 0 && engineMoves(chess.turn())) {
      state.moves.pop();
      rebuild();
    }
  }
  rebuild();
  state.ply = state.moves.length;
  state.over = null;
  state.hint = null;
  update(true);
  next();
}

function setUpFen(event) {
  event.preventDefault();
  const fen = $("fen").value.trim().replace(/\s+/g, " ");
  const check = validateFen(fen);
  let refused = check.ok ? null : check.error;
  if (!refused) {
    try {
      new Chess(fen);
    } catch (error) {
      refused = error.message;
    }
  }
  if (refused) {
    $("fen-message").textContent = `FEN refused: ${refused}`;
    return;
  }
  $("fen-message").textContent = "";
  engine.cancel();
  engine.send("ucinewgame");
  state.startFen = fen;
  startFrom();
}

function changeMode() {
  state.mode = $("mode").value;
  if (state.mode === "b") turnBoard(COLOR.black);
  if (state.mode === "w") turnBoard(COLOR.white);
  state.hint = null;
  if (state.mode !== "analysis") {
    state.ply = state.moves.length;
    state.over = endByRules();
  } else {
    state.over = null;
  }
  update(false);
  next();
}

function changeControl() {
  $("depth-label").hidden = $("control").value !== "depth";
  if (state.moves.length === 0) {
    resetClocks();
    next();
  } else {
    setStatus("The new time control starts with the next game.");
  }
}

function download() {
  const blob = new Blob([pgn()], { type: "application/x-chess-pgn" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "velmo-game.pgn";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

async function copyPgn() {
  try {
    await navigator.clipboard.writeText(pgn());
    setStatus("PGN copied.");
  } catch {
    setStatus("The browser did not allow copying; the PGN is shown below.");
    $("setup").open = true;
  }
}

$("new-game").addEventListener("click", newGame);
$("takeback").addEventListener("click", takeBack);
$("flip").addEventListener("click", () => {
  turnBoard(bottomSide === COLOR.white ? COLOR.black : COLOR.white);
  drawClocks();
});
$("hint").addEventListener("click", () => engineSearch("hint", "movetime 1000"));
$("fen-form").addEventListener("submit", setUpFen);
$("mode").addEventListener("change", changeMode);
$("control").addEventListener("change", changeControl);
$("depth").addEventListener("change", changeControl);
$("pgn-copy").addEventListener("click", copyPgn);
$("pgn-download").addEventListener("click", download);
$("nav-first").addEventListener("click", () => show(0));
$("nav-back").addEventListener("click", () => show(state.ply - 1));
$("nav-forward").addEventListener("click", () => show(state.ply + 1));
$("nav-last").addEventListener("click", () => show(state.moves.length));
document.addEventListener("keydown", (event) => {
  if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
  const to = { ArrowLeft: state.ply - 1, ArrowRight: state.ply + 1, Home: 0, End: state.moves.length }[event.key];
  if (to === undefined) return;
  event.preventDefault();
  show(to);
});

if (engine.threaded) {
  const select = $("threads");
  for (let n = 1; n <= engine.cores; n++) select.append(new Option(String(n), String(n)));
  $("threads-label").hidden = false;
  select.addEventListener("change", () => engine.setThreads(Number(select.value)));
}
$("build-info").textContent = engine.threaded ? "Threads available (cross-origin isolated page)." : "One thread.";
document.body.dataset.engine = "loading";
setInterval(tick, 100);
state.control = readControl();
resetClocks();
update(false);
next();

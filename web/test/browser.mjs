// The page in a real browser (Debian's chromium, headless, driven by
// puppeteer-core): a whole game against the engine played with mouse clicks
// on the board's squares, every engine move checked with chess.js, the move
// list, the clocks and the PGN; then analysis, navigation, take back, new
// game, a refused FEN and a game on two threads; then the same page from a
// server without the isolation headers, on one thread. No console error and
// no failed request anywhere. Prints the bytes the page loaded and the time
// to the engine's "readyok"; leaves a screenshot of the finished game.
// Usage: node browser.mjs DIST OUTPUT_FOLDER
import puppeteer from "puppeteer-core";
import { Chess } from "chess.js";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";

const [distArg, outArg] = process.argv.slice(2);
const dist = resolve(distArg);
const out = resolve(outArg);
mkdirSync(out, { recursive: true });
const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const failures = [];
let passed = 0;

async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    passed++;
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failures.push(name);
    console.log(`FAIL ${name}: ${error.stack || error}`);
    const log = await page?.evaluate(() => window.velmoEngineLog()).catch(() => "");
    if (log) console.log(`     the engine's last lines:\n${log.split("\n").slice(-30).join("\n")}`);
    const shown = await page?.evaluate(() => [document.getElementById("moves").textContent,
      document.getElementById("status").textContent, JSON.stringify(document.body.dataset)]).catch(() => null);
    if (shown) console.log(`     the page: ${shown.join(" | ")}`);
    await page?.screenshot({ path: join(out, `failed-${failures.length}.png`) }).catch(() => {});
  }
}

// ---------------------------------------------------------------- server

// Starts serve.mjs on a free port; resolves to {url, requests, stop}.
function serve(plain) {
  const args = [join(here, "..", "serve.mjs"), dist, "0", "--log", ...(plain ? ["--plain"] : [])];
  const child = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "inherit"] });
  const requests = [];
  return new Promise((ready, fail) => {
    let buffer = "";
    child.stdout.on("data", (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        const address = line.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
        if (address) ready({ url: address[1], requests, stop: () => child.kill() });
        const request = line.match(/^(\w+) (\S+) (\d+) (\d+)$/);
        if (request) requests.push({ path: request[2], status: Number(request[3]), bytes: Number(request[4]) });
      }
    });
    child.on("exit", (code) => fail(new Error(`the server stopped (${code})`)));
  });
}

// ---------------------------------------------------------------- browser

const profile = mkdtempSync(join(tmpdir(), "velmo-chromium-"));
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`],
});

// Opens the page and waits for the engine; records every console error,
// page error and failed request in problems.
async function open(server, problems) {
  const page = await browser.newPage();
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`));
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  await page.setViewport({ width: 1100, height: 900 });
  await page.goto(server.url, { waitUntil: "load" });
  await page.waitForFunction(() => document.body.dataset.engine !== "loading", { timeout: 60000 });
  assert.equal(await page.evaluate(() => document.body.dataset.engine), "ready", "the engine did not load");
  return page;
}

const body = (page, key) => page.evaluate((name) => document.body.dataset[name] || "", key);
const moveList = (page) => page.$$eval("#moves button.move", (buttons) => buttons.map((b) => b.textContent));
const clockMs = (page) => page.$$eval(".clock", (clocks) => Object.fromEntries(clocks.map((c) => [c.dataset.side, Number(c.dataset.ms)])));

// Clicks the middle of the element selector picks once the board has drawn
// everything asked of it. The board replaces its squares when it redraws
// (turned, resized), so the element is looked up and measured in one step in
// the page, never through a handle that a redraw may have detached.
async function clickOnBoard(page, selector) {
  const found = await page.waitForFunction((wanted) => {
    if (document.body.dataset.board !== "idle") return null;
    const element = document.querySelector(wanted);
    const box = element?.getBoundingClientRect();
    return box && box.width > 0 && box.height > 0 ? { x: box.x + box.width / 2, y: box.y + box.height / 2 } : null;
  }, { timeout: 10000 }, selector).catch(() => {
    throw new Error(`${selector} was not shown on an idle board`);
  });
  const { x, y } = await found.jsonValue();
  await page.mouse.click(x, y);
}

const clickSquare = (page, square) => clickOnBoard(page, `#board rect[data-square="${square}"]`);

// Plays move (from chess.js) by clicking its two squares, and its promotion
// piece in the board's dialog.
// The first click, on an idle board, must show the piece's legal targets as
// dots (or rings on captures).
async function clickMove(page, move) {
  await clickSquare(page, move.from);
  await page.waitForFunction(() => document.querySelectorAll("#board use.marker-dot, #board use.marker-bevel").length,
    { timeout: 5000 }).catch(() => assert.fail(`clicking ${move.from} showed no legal targets`));
  await clickSquare(page, move.to);
  if (move.promotion) {
    await clickOnBoard(page, `.promotion-dialog-button[data-piece="${move.color}${move.promotion}"]`);
  }
}

async function choose(page, mode, control) {
  await page.select("#control", control);
  await page.select("#mode", mode);
}

// Checks the page's move list against game and takes the engine's new moves
// from it, each checked with chess.js; returns how many were new.
async function followMoves(page, game) {
  const list = await moveList(page);
  const known = game.history();
  assert.deepEqual(list.slice(0, known.length), known, "the move list changed its past");
  for (const san of list.slice(known.length)) {
    assert.doesNotThrow(() => game.move(san), `the engine's move ${san} is not legal after ${known.join(" ")}`);
  }
  return list.length - known.length;
}

// A small fixed generator, so that a failing game can be played again.
let seed = 12345;
const random = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};

// The lines of the thinking panel: depth, the position searched, the line's
// moves in SAN.
const thinkingLines = (page) => page.$$eval("#thinking-lines li", (items) =>
  items.map((item) => ({ depth: Number(item.dataset.depth), fen: item.dataset.fen, pv: item.dataset.pv, text: item.textContent })));

// Waits for lines of at least three depths on the shown position and checks
// that each line's SAN is the engine's line played from that position.
async function checkAnalysis(page) {
  const fen = await body(page, "fen");
  await page.waitForFunction((shown) => {
    const depths = new Set([...document.querySelectorAll("#thinking-lines li")]
      .filter((item) => item.dataset.fen === shown).map((item) => item.dataset.depth));
    return depths.size >= 3;
  }, { timeout: 30000 }, fen);
  for (const line of await thinkingLines(page)) {
    if (line.fen !== fen) continue;
    const game = new Chess(fen);
    const sans = line.pv.split(" ").map((uci) => game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }).san);
    const shown = line.text.split(" ").filter((word) => !/^\d+(\.|…)$/.test(word)).slice(2);
    assert.deepEqual(shown, sans, `the line at depth ${line.depth} is not in SAN`);
  }
}

// A game watched at a fixed depth, every move checked, for plies moves.
async function watchGame(page, depth, plies) {
  await page.select("#control", "depth");
  await page.$eval("#depth", (input, value) => { input.value = value; input.dispatchEvent(new Event("change")); }, String(depth));
  await page.select("#mode", "watch");
  await page.click("#new-game");
  const game = new Chess();
  while (game.history().length < plies && !game.isGameOver()) {
    const before = game.history().length;
    await page.waitForFunction((n) => document.querySelectorAll("#moves button.move").length > n || document.body.dataset.over,
      { timeout: 30000 }, before);
    await followMoves(page, game);
    if (await body(page, "over")) break;
  }
  await page.select("#mode", "analysis");
  await page.select("#mode", "w");
  return game;
}

// ---------------------------------------------------------------- the isolated page

const isolated = await serve(false);
const problems = [];
let page;
const figures = {};

await check("page loads, cross-origin isolated, engine ready", async () => {
  page = await open(isolated, problems);
  assert.equal(await page.evaluate(() => crossOriginIsolated), true);
  figures.readyMs = await page.evaluate(() => window.velmoReadyMs);
  figures.bytes = isolated.requests.reduce((sum, request) => sum + request.bytes, 0);
  figures.files = isolated.requests.length;
  const threads = await page.$$eval("#threads option", (options) => options.map((o) => Number(o.value)));
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  assert.deepEqual(threads, Array.from({ length: cores }, (_, i) => i + 1), "the thread choice is not 1 to the cores");
});

let finished = null;
await check("a whole game by mouse clicks at 1+0, checked move by move", async () => {
  await choose(page, "w", "60+0");
  await page.click("#new-game");
  const game = new Chess();
  let clocksChecked = false;
  let personMoves = 0;
  for (;;) {
    await page.waitForFunction(() => document.body.dataset.turn === "human" || document.body.dataset.over,
      { timeout: 90000 });
    await followMoves(page, game);
    if (await body(page, "over")) break;
    assert.equal(await body(page, "fen"), game.fen(), "the board does not show the game");
    if (personMoves >= 60) break;
    if (!clocksChecked && personMoves === 3) {
      // The person's clock runs while it is their turn, the engine's stands.
      const first = await clockMs(page);
      await sleep(600);
      const second = await clockMs(page);
      assert.ok(first.w - second.w >= 300, `White's clock did not run: ${first.w} then ${second.w}`);
      assert.equal(second.b, first.b, "Black's clock ran on White's turn");
      assert.ok(second.b < 60000 && second.b > 0, `Black's clock is ${second.b} after its moves`);
      clocksChecked = true;
    }
    const moves = game.moves({ verbose: true });
    const promotions = moves.filter((move) => move.promotion);
    const move = promotions.length ? promotions[random(promotions.length)] : moves[random(moves.length)];
    await clickMove(page, move);
    await page.waitForFunction((n) => document.querySelectorAll("#moves button.move").length > n,
      { timeout: 10000 }, game.history().length);
    game.move(move.san);
    personMoves++;
  }
  await followMoves(page, game);
  const over = await body(page, "over");
  const status = await page.$eval("#status", (element) => element.textContent);
  const clocks = await clockMs(page);
  if (game.isCheckmate()) assert.equal(over, game.turn() === "w" ? "0-1" : "1-0", status);
  else if (game.isDraw()) assert.equal(over, "1/2-1/2", status);
  else if (over) assert.ok(/on time/.test(status) && Math.min(clocks.w, clocks.b) === 0, `over without a reason: ${status}`);
  for (const side of ["w", "b"]) assert.ok(clocks[side] >= 0 && clocks[side] <= 60000, `clock ${side}: ${clocks[side]}`);
  const pgn = await page.$eval("#pgn", (element) => element.textContent);
  const replay = new Chess();
  replay.loadPgn(pgn);
  assert.deepEqual(replay.history(), game.history(), "the PGN does not hold the game");
  assert.match(pgn, new RegExp(`\\[Result "${(over || "*").replace(/[*/]/g, "\\$&")}"\\]`));
  assert.match(pgn, /\[White "You"\]\n\[Black "Velmo"\]/);
  await page.screenshot({ path: join(out, "web-game.png") });
  finished = { game, over, personMoves };
  console.log(`     ${personMoves} moves by clicks, ${game.history().length} plies, result ${over || "none (move cap)"}`);
});

await check("the move list navigates by click and arrow keys", async () => {
  const plies = (await moveList(page)).length;
  assert.ok(plies >= 4);
  const fenAfter = (ply) => {
    const game = new Chess();
    for (const san of finished.game.history().slice(0, ply)) game.move(san);
    return game.fen();
  };
  await page.click('#moves button[data-ply="2"]');
  assert.equal(await body(page, "fen"), fenAfter(2));
  await page.keyboard.press("ArrowRight");
  assert.equal(await body(page, "fen"), fenAfter(3));
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  assert.equal(await body(page, "fen"), fenAfter(1));
  await page.keyboard.press("Home");
  assert.equal(await body(page, "fen"), new Chess().fen());
  await page.keyboard.press("End");
  assert.equal(await body(page, "fen"), fenAfter(plies));
});

await check("analysis: lines of three depths in SAN, following navigation and moves", async () => {
  await page.select("#mode", "analysis");
  // Back from the game's end (a mate leaves nothing to analyse) to a position
  // with a choice: the engine answers a lone legal move at once, with no lines.
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  while (new Chess(await body(page, "fen")).moves().length < 2) await page.keyboard.press("ArrowLeft");
  await checkAnalysis(page);
  await page.keyboard.press("Home");
  await checkAnalysis(page);
  await clickMove(page, { from: "e2", to: "e4" });
  await page.waitForFunction(() => document.querySelectorAll("#moves button.move").length === 1, { timeout: 10000 });
  const game = new Chess();
  game.move("e4");
  assert.equal(await body(page, "fen"), game.fen());
  await checkAnalysis(page);
});

await check("take back and new game", async () => {
  await choose(page, "w", "180+2");
  await page.click("#new-game");
  await page.waitForFunction(() => document.body.dataset.turn === "human", { timeout: 10000 });
  const fresh = await clockMs(page);
  assert.ok(fresh.w > 170000 && fresh.b === 180000, `clocks of a new game: ${JSON.stringify(fresh)}`);
  await clickMove(page, { from: "d2", to: "d4" });
  await page.waitForFunction(() => document.querySelectorAll("#moves button.move").length === 2 &&
    document.body.dataset.turn === "human", { timeout: 30000 });
  const game = new Chess();
  await followMoves(page, game);
  await clickMove(page, { from: "g1", to: "f3" });
  await page.waitForFunction(() => document.querySelectorAll("#moves button.move").length === 4 &&
    document.body.dataset.turn === "human", { timeout: 30000 });
  await followMoves(page, game);
  await page.click("#takeback");
  assert.deepEqual(await moveList(page), game.history().slice(0, 2));
  assert.equal(await body(page, "turn"), "human");
  await page.click("#takeback");
  assert.deepEqual(await moveList(page), []);
  await clickMove(page, { from: "e2", to: "e4" });
  await page.waitForFunction(() => document.querySelectorAll("#moves button.move").length === 2, { timeout: 30000 });
  await page.click("#new-game");
  assert.deepEqual(await moveList(page), []);
  assert.equal(await body(page, "fen"), new Chess().fen());
  assert.equal(await body(page, "over"), "");
});

await check("a FEN: an illegal one refused with a message, a legal one set up", async () => {
  await page.click("#setup summary");
  const before = await body(page, "fen");
  for (const fen of ["8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "not a fen"]) {
    await page.$eval("#fen", (input, value) => { input.value = value; }, fen);
    await page.click("#fen-form button");
    const message = await page.$eval("#fen-message", (element) => element.textContent);
    assert.match(message, /refused/, `no message for ${fen}`);
    assert.equal(await body(page, "fen"), before, `${fen} changed the board`);
  }
  const legal = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
  await page.$eval("#fen", (input, value) => { input.value = value; }, legal);
  await page.click("#fen-form button");
  assert.equal(await page.$eval("#fen-message", (element) => element.textContent), "");
  assert.equal(await body(page, "fen"), legal);
  // Black to move: the engine moves first, from the set-up position.
  await page.waitForFunction(() => document.querySelectorAll("#moves button.move").length === 1, { timeout: 30000 });
  const game = new Chess(legal);
  game.move((await moveList(page))[0]);
  assert.match(await page.$eval("#pgn", (element) => element.textContent), /\[SetUp "1"\]\n\[FEN "4k3\/8\/8\/8\/8\/8\/4P3\/4K3 b - - 0 1"\]/);
});

await check("a game on two threads", async () => {
  await page.select("#threads", "2");
  const game = await watchGame(page, 4, 30);
  assert.ok(game.history().length >= 20 || game.isGameOver(), `only ${game.history().length} plies`);
});

await check("no console error and no failed request (isolated page)", async () => {
  const failed = isolated.requests.filter((request) => request.status >= 400);
  assert.deepEqual(problems, []);
  assert.deepEqual(failed, []);
});
await page?.close();
isolated.stop();

// ---------------------------------------------------------------- any static server: one thread

const plain = await serve(true);
const plainProblems = [];
await check("one thread from a server without the isolation headers", async () => {
  page = await open(plain, plainProblems);
  assert.equal(await page.evaluate(() => crossOriginIsolated), false);
  assert.equal(await page.$eval("#threads-label", (element) => element.hidden), true);
  figures.plainReadyMs = await page.evaluate(() => window.velmoReadyMs);
  figures.plainBytes = plain.requests.reduce((sum, request) => sum + request.bytes, 0);
  const game = await watchGame(page, 3, 16);
  assert.ok(game.history().length >= 16 || game.isGameOver());
  await page.select("#mode", "analysis");
  await page.keyboard.press("Home");
  await checkAnalysis(page);
  // The analysis is endless: the engine must take "stop" while it searches.
  await page.keyboard.press("ArrowRight");
  await checkAnalysis(page);
  assert.deepEqual(plainProblems, []);
  assert.deepEqual(plain.requests.filter((request) => request.status >= 400), []);
});
plain.stop();

await browser.close();
rmSync(profile, { recursive: true, force: true });
console.log(`page load: ${figures.bytes} bytes in ${figures.files} files, engine ready ${figures.readyMs} ms after navigation (isolated, threads)`);
console.log(`page load: ${figures.plainBytes} bytes, engine ready ${figures.plainReadyMs} ms (one thread)`);
console.log(`screenshot: ${join(out, "web-game.png")}`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);

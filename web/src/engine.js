// The engine as the page sees it: a Web Worker spoken to in UCI through
// messages. It starts the worker, waits for "readyok", keeps every "go" paired
// with its one "bestmove", and restarts a worker whose engine died.

export class Engine {
  // handlers: onReady(), onInfo(line, search), onBestMove(move, search),
  // onProblem(text, fatal), onRestart()
  constructor(handlers) {
    this.handlers = handlers;
    this.threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer === "function";
    this.cores = this.threaded ? Math.max(1, navigator.hardwareConcurrency || 1) : 1;
    this.threads = 1;
    this.search = null;  // the search whose bestmove is awaited: {purpose, fen, stale}
    this.next = null;    // the search to start once the current one has answered
    this.ready = false;
    this.restarts = 0;
    this.log = [];  // the last lines sent (>) and received (<), for a look when something goes wrong
    this.start();
  }

  start() {
    this.ready = false;
    this.search = null;
    this.worker = new Worker("engine-worker.js");
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.died(event.message || "the worker failed");
    };
    this.worker.postMessage({ type: "start", threaded: this.threaded });
    this.send("uci");
    if (this.threads > 1) this.send(`setoption name Threads value ${this.threads}`);
    this.send("isready");
  }

  remember(line) {
    this.log.push(line);
    if (this.log.length > 200) this.log.splice(0, this.log.length - 200);
  }

  send(text) {
    this.remember(`> ${text}`);
    this.worker.postMessage({ type: "command", text });
  }

  receive(message) {
    if (message.type === "failed") {
      this.ready = false;
      this.handlers.onProblem(`The engine could not be loaded (${message.error}).`, true);
    } else if (message.type === "died") {
      this.died(message.error);
    } else if (message.type === "line") {
      this.line(message.line);
    }
  }

  died(error) {
    this.worker.terminate();
    if (this.restarts >= 5) {
      this.handlers.onProblem(`The engine stopped (${error}) and could not be restarted.`, true);
      return;
    }
    this.restarts++;
    this.handlers.onProblem(`The engine stopped (${error}); it was restarted.`, false);
    const next = this.next || (this.search && !this.search.stale ? this.search : null);
    this.next = null;
    this.start();
    this.handlers.onRestart();
    if (next) this.go(next);
  }

  line(text) {
    this.remember(`< ${text}`);
    if (text === "readyok" && !this.ready) {
      this.ready = true;
      this.handlers.onReady();
    } else if (text.startsWith("info ") && this.search && !this.search.stale) {
      this.handlers.onInfo(text, this.search);
    } else if (text.startsWith("bestmove")) {
      const search = this.search;
      this.search = null;
      if (search && !search.stale) this.handlers.onBestMove(text.split(/\s+/)[1], search);
      if (this.next) {
        const next = this.next;
        this.next = null;
        this.go(next);
      }
    }
  }

  // Searches: {purpose, fen, moves, limits} (limits: the words after "go").
  // A search asked for while another runs stops that one, whose answer is dropped.
  go(search) {
    if (this.search) {
      this.next = search;
      if (!this.search.stale) {
        this.search.stale = true;
        this.send("stop");
      }
      return;
    }
    this.search = search;
    const moves = search.moves.length ? ` moves ${search.moves.join(" ")}` : "";
    const position = search.fen ? `fen ${search.fen}` : "startpos";
    this.send(`position ${position}${moves}`);
    this.send(`go ${search.limits}`);
  }

  // Drops the running search and any waiting one.
  cancel() {
    this.next = null;
    if (this.search && !this.search.stale) {
      this.search.stale = true;
      this.send("stop");
    }
  }

  busy() {
    return this.search !== null && !this.search.stale;
  }

  setThreads(count) {
    this.threads = count;
    this.send(`setoption name Threads value ${count}`);
  }
}

// The fields of an "info" line: depth, score {cp|mate}, time, nodes, nps, pv.
export function parseInfo(line) {
  const words = line.split(/\s+/);
  const info = {};
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === "depth" || word === "time" || word === "nodes" || word === "nps") info[word] = Number(words[++i]);
    else if (word === "score") { info.score = { kind: words[i + 1], value: Number(words[i + 2]) }; i += 2; }
    else if (word === "pv") { info.pv = words.slice(i + 1); break; }
    else if (word === "string") return null;
  }
  return info.depth !== undefined && info.pv ? info : null;
}

// The engine's worker: loads the WebAssembly engine (the threaded build when
// the page may share memory, else the one-thread build), puts its opening book
// in the engine's working folder, feeds it the page's UCI commands and posts
// back every line it prints. Messages in: {type: "start", threaded}, {type:
// "command", text}. Out: {type: "ready"}, {type: "line", line}, {type:
// "failed", error} (the engine could not load), {type: "died", error}.
let engine = null;
let loaded = false;
const waiting = [];

function feed(text) {
  const size = engine.lengthBytesUTF8(text) + 1;
  const bytes = engine._malloc(size);
  engine.stringToUTF8(text, bytes, size);
  engine._VelmoFeed(bytes);
  engine._free(bytes);
}

async function fetchBook() {
  const response = await fetch("velmo.bk");
  if (!response.ok) throw new Error(`velmo.bk: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function start(threaded) {
  const script = threaded ? "velmo-threads.js" : "velmo-single.js";
  const url = (file) => new URL(file, self.location.href).href;
  try {
    const book = await fetchBook();
    importScripts(url(script));
    const factory = threaded ? self.VelmoThreaded : self.VelmoOneThread;
    engine = await factory({
      arguments: [],
      mainScriptUrlOrBlob: url(script),
      locateFile: (file) => url(file),
      print: (line) => postMessage({ type: "line", line }),
      printErr: (line) => postMessage({ type: "line", line }),
      preRun: [(module) => module.FS.writeFile("/velmo.bk", book)],
      onAbort: (what) => postMessage({ type: loaded ? "died" : "failed", error: String(what) }),
    });
    loaded = true;
    postMessage({ type: "ready" });
    for (const text of waiting.splice(0)) feed(text);
  } catch (error) {
    if (!loaded) postMessage({ type: "failed", error: String(error && error.message || error) });
  }
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === "start") start(message.threaded);
  else if (message.type === "command") {
    if (loaded) feed(message.text + "\n");
    else waiting.push(message.text + "\n");
  }
};

// Serves a folder on 127.0.0.1 for the page: with the headers that make it
// cross-origin isolated (so it may share memory between threads), or with
// --plain without them, as any static server would. Prints the address.
// With --log it prints every request: method, path, status and bytes sent.
// Usage: node serve.mjs FOLDER [PORT] [--plain] [--log]   (port 0: any free port)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const args = process.argv.slice(2);
const plain = args.includes("--plain");
const log = args.includes("--log");
const [folder, port = "8080"] = args.filter((arg) => !arg.startsWith("--"));
const sent = (request, status, bytes) => {
  if (log) console.log(`${request.method} ${request.url} ${status} ${bytes}`);
};
const root = resolve(folder);
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm", ".svg": "image/svg+xml", ".png": "image/png", ".bk": "application/octet-stream",
};

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
  const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
  const headers = { "Cache-Control": "no-cache" };
  if (!plain) {
    headers["Cross-Origin-Opener-Policy"] = "same-origin";
    headers["Cross-Origin-Embedder-Policy"] = "require-corp";
  }
  if (!file.startsWith(root + sep) || (request.method !== "GET" && request.method !== "HEAD")) {
    response.writeHead(404, headers).end();
    sent(request, 404, 0);
    return;
  }
  try {
    const body = await readFile(file);
    headers["Content-Type"] = types[extname(file)] || "application/octet-stream";
    response.writeHead(200, headers).end(request.method === "HEAD" ? undefined : body);
    sent(request, 200, body.length);
  } catch {
    response.writeHead(404, headers).end();
    sent(request, 404, 0);
  }
});
server.listen(Number(port), "127.0.0.1", () => {
  const mode = plain ? "one thread" : "cross-origin isolated";
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/ (${mode})`);
});

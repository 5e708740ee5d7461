// Bundles the page into web/dist with esbuild: the page's script and style,
// the engine's worker, the WebAssembly engine from the build folder given as
// the argument, its opening book and the board's images. Nothing is loaded
// from elsewhere at run time.
import { build } from "esbuild";
import { copyFileSync, mkdirSync, rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const web = dirname(fileURLToPath(import.meta.url));
const root = resolve(web, "..");
const engineBuild = resolve(root, process.argv[2] || "build-web");
const dist = join(web, "dist");

rmSync(dist, { recursive: true, force: true });
mkdirSync(dist, { recursive: true });
await build({
  entryPoints: { app: join(web, "src/app.js"), "engine-worker": join(web, "src/engine-worker.js") },
  bundle: true,
  minify: true,
  format: "iife",
  target: ["chrome100", "firefox100", "safari15"],
  outdir: dist,
  logLevel: "warning",
});
await build({
  entryPoints: { app: join(web, "src/app.css") },
  bundle: true,
  minify: true,
  outdir: dist,
  logLevel: "warning",
});
const copies = [
  [join(web, "index.html"), "index.html"],
  [join(root, "velmo.bk"), "velmo.bk"],
  ...["velmo-threads.js", "velmo-threads.wasm", "velmo-threads.worker.js", "velmo-single.js", "velmo-single.wasm"]
    .map((file) => [join(engineBuild, file), file]),
  [join(web, "node_modules/cm-chessboard/assets/pieces/standard.svg"), "assets/pieces/standard.svg"],
  [join(web, "node_modules/cm-chessboard/assets/extensions/markers/markers.svg"), "assets/extensions/markers/markers.svg"],
];
for (const [from, to] of copies) {
  mkdirSync(dirname(join(dist, to)), { recursive: true });
  copyFileSync(from, join(dist, to));
}

#!/usr/bin/env bash
# The browser build's tests. "build" installs what it needs (emscripten,
# node-acorn, chromium with apt-get; the page's npm packages with npm ci) and
# runs scripts/web; "bench" runs "velmo bench" on both WebAssembly builds
# under node and checks the native build's signature, and that the
# one-thread build still searches when given two threads; "browser" plays the
# page in headless chromium (web/test/browser.mjs), leaving its screenshot in
# OUTPUT_FOLDER.
# Usage: tests/web/web_test.sh SOURCE_DIR build|bench|browser [OUTPUT_FOLDER]
set -euo pipefail
source_dir=$(cd "$1" && pwd)
step=$2
cd "$source_dir"
case "$step" in
  build)
    scripts/install-web-deps browser
    scripts/web
    ;;
  bench)
    expected=6c5d7343bdb117b1
    status=0
    for build in threads single; do
      # Debian's emscripten loader would fetch a file path under node 20 without this flag.
      output=$(node --no-experimental-fetch -e \
        "require('./build-web/velmo-$build.js')({arguments: ['bench']})" 2>&1 | tail -n 2)
      echo "$build: $output"
      case "$output" in
        *"signature $expected"*) ;;
        *) echo "FAIL: the $build build's signature is not $expected"; status=1 ;;
      esac
    done
    # The one-thread build takes a thread count and still searches, on its own thread.
    output=$(node --no-experimental-fetch -e "
      require('./build-web/velmo-single.js')({
        print: (line) => console.log(line),
        onRuntimeInitialized() {
          const text = 'uci\\nsetoption name OwnBook value false\\nsetoption name Threads value 2\\nposition startpos\\ngo depth 3\\nquit\\n';
          const size = this.lengthBytesUTF8(text) + 1, at = this._malloc(size);
          this.stringToUTF8(text, at, size);
          this._VelmoFeed(at);
          this._free(at);
        }})" 2>&1 | tail -n 1)
    echo "single, Threads 2: $output"
    case "$output" in
      "bestmove b1c3") ;;
      *) echo "FAIL: the one-thread build does not search after setoption Threads 2"; status=1 ;;
    esac
    exit $status
    ;;
  browser)
    out=${3:-$source_dir/build-web/test-out}
    node web/test/browser.mjs web/dist "$out"
    ;;
  *) echo "unknown step $step" >&2; exit 2 ;;
esac

import puppeteer from "puppeteer-core";
import { mkdtempSync } from "node:fs";
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${mkdtempSync("/tmp/wb/chr-")}`] });
const page = await browser.newPage();
page.on("console", (m) => console.log("console", m.type(), m.text()));
page.on("pageerror", (e) => console.log("pageerror", e.message));
page.on("requestfailed", (r) => console.log("requestfailed", r.url(), r.failure()?.errorText));
await page.setViewport({ width: 1000, height: 800 });
await page.goto(process.argv[2] || "http://127.0.0.1:8090/");
await page.waitForFunction(() => document.body.dataset.engine !== "loading", { timeout: 20000 }).catch(e => console.log("timeout"));
console.log("engine", await page.evaluate(() => [document.body.dataset.engine, window.velmoReadyMs, crossOriginIsolated]));
await page.select("#mode", "watch");
await new Promise((r) => setTimeout(r, 6000));
console.log(await page.evaluate(() => document.getElementById("moves").textContent));
await page.screenshot({ path: "/tmp/wb/shot.png" });
await browser.close();

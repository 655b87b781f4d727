// The largest list the format holds (the shape of bench/'s largest_65535:
// 65535 records among long comment lines, some 69 MB) converted in the page
// in Chromium, from the click on 変換実行 until the page hands the database to
// the browser's download (as the page measures it, "korvel-convert"), against
// the native tbl2pdb's whole process; the best of a few runs of each. The page
// may take at most four times as long: about 90 ms against 27 ms here, since
// the native program's start and large reads became twice as fast.
//
//   node page_bench.js PAGE.html TBL2PDB
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { chromium } = require("playwright-core");

const [pagePath, tbl2pdb] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const kRuns = 5;
const kMaxRatio = 4;

// As bench/convert_bench.cpp writes it.
function LargestList() {
  const comment = Buffer.from(`# ${"c".repeat(200)}\r\n`);
  const text = Buffer.from("\x93\x63".repeat(12), "latin1");
  const memo = Buffer.from(` ${"m".repeat(400)}\r\n`);
  const parts = [];
  for (let i = 0; i < 65535; ++i) {
    parts.push(comment, comment, comment);
    const date = `${String(1900 + (i % 120)).padStart(4, "0")}/${String(1 + (i % 12)).padStart(2, "0")}/${String(
      1 + (i % 28),
    ).padStart(2, "0")} xx `;
    parts.push(Buffer.from(date), text, memo);
  }
  return Buffer.concat(parts);
}

function Best(times) {
  return Math.min(...times);
}

test("the largest list converts in the page within four times the native program's time", async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-page-bench-"));
  const list = path.join(work, "largest.tbl");
  fs.writeFileSync(list, LargestList());

  const native = [];
  for (let run = 0; run < kRuns; ++run) {
    const start = process.hrtime.bigint();
    const done = spawnSync(tbl2pdb, ["-n", "largest", "-o", path.join(work, "native.pdb"), list]);
    native.push(Number(process.hrtime.bigint() - start) / 1e6);
    assert.equal(done.status, 0, done.stderr.toString());
  }

  const browser = await chromium.launch({
    executablePath: process.env.KORVEL_CHROMIUM || "/usr/bin/chromium",
    chromiumSandbox: process.getuid() !== 0,
    args: ["--disable-background-networking", "--disable-component-update", "--no-first-run"],
  });
  const page = [];
  try {
    const context = await browser.newContext({ acceptDownloads: true });
    const tab = await context.newPage();
    await tab.goto(pathToFileURL(pagePath).href);
    await tab.locator("#convert-section").waitFor({ state: "visible" });
    await tab.locator("#source-file").setInputFiles(list);
    await tab.locator("#preview-count").filter({ hasText: "65535" }).waitFor();
    for (let run = 0; run < kRuns; ++run) {
      const [download] = await Promise.all([tab.waitForEvent("download"), tab.locator("#convert").click()]);
      await download.saveAs(path.join(work, "page.pdb"));
    }
    page.push(...(await tab.evaluate(() => performance.getEntriesByName("korvel-convert").map((entry) => entry.duration))));
    assert.equal(page.length, kRuns);
    assert.ok(fs.readFileSync(path.join(work, "page.pdb")).equals(fs.readFileSync(path.join(work, "native.pdb"))));
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  const ratio = Best(page) / Best(native);
  console.log(`largest list: page ${Best(page).toFixed(1)} ms, native ${Best(native).toFixed(1)} ms, ${ratio.toFixed(2)} x`);
  assert.ok(ratio <= kMaxRatio, `the page takes ${ratio.toFixed(2)} x the native time`);
});

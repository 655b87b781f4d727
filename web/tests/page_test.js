// The page in Debian's Chromium, headless, opened from its file as a user
// who double-clicks it would: a list converted and the downloaded bytes
// compared with the native program's, the preview, the read-back, files
// dropped, refusals in both languages, the name's limit as typed, the
// keyboard alone, 320 px and 200 %, and that nothing is requested beyond the
// page itself; with screenshots at desktop and phone width.
//
//   node page_test.js PAGE.html TBL2PDB PDB2TBL SOURCE_DIR [SCREENSHOT_DIR]
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { chromium } = require("playwright-core");

const [pagePath, tbl2pdb, pdb2tbl, sourceDir] = process.argv.slice(2, 6).map((arg) => path.resolve(arg));
const screenshots = process.argv[6] ? path.resolve(process.argv[6]) : null;
if (screenshots) fs.mkdirSync(screenshots, { recursive: true });
const pageUrl = pathToFileURL(pagePath).href;
const friends = path.join(sourceDir, "examples/friends.tbl");

const work = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-page-test-"));
let browser;

before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.KORVEL_CHROMIUM || "/usr/bin/chromium",
    // Chromium's sandbox refuses to start as root; any other user keeps it.
    chromiumSandbox: process.getuid() !== 0,
    // Chromium takes a chosen file's name in the locale's character set: with
    // no locale at all (a bare login, as in a fresh root) a name beyond ASCII
    // would never reach the page. Users' desktops have a UTF-8 one.
    env: { ...process.env, LC_ALL: "C.UTF-8" },
    args: [
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-default-apps",
      "--disable-domain-reliability",
      "--disable-sync",
      "--no-first-run",
      "--no-default-browser-check",
      "--metrics-recording-only",
    ],
  });
});

after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A native program run in a folder of its own, or in `folder` on bare file
// names, so that its messages name files as the page's do.
function Native(program, args, locale = "C.UTF-8", folder = fs.mkdtempSync(path.join(work, "native-"))) {
  const run = spawnSync(program, args, { cwd: folder, env: { PATH: process.env.PATH, LC_ALL: locale, LANGUAGE: "" } });
  return { folder, status: run.status, stdout: run.stdout.toString("utf8"), stderr: run.stderr.toString("utf8") };
}

function NativeRefusal(program, args, locale, folder) {
  const run = Native(program, args, locale, folder);
  assert.notEqual(run.status, 0, args.join(" "));
  return run.stderr.split("\n")[0].replace(/^[a-z0-9]+: (error|エラー): /, "");
}

// A page in a context of its own, in `locale`, with every request it makes.
async function OpenPage(locale, viewport = { width: 1024, height: 900 }) {
  // Offline, as the page must work without a network.
  const context = await browser.newContext({ locale, viewport, acceptDownloads: true, offline: true });
  const page = await context.newPage();
  const requests = [];
  context.on("request", (request) => requests.push(request.url()));
  const failures = [];
  page.on("pageerror", (error) => failures.push(String(error)));
  page.on("console", (message) => message.type() === "error" && failures.push(message.text()));
  await page.goto(pageUrl);
  await page.locator("#convert-section").waitFor({ state: "visible" });
  return {
    page,
    // Only the page itself; a download's blob: URL is the page's own memory.
    async close() {
      const elsewhere = requests.filter((url) => url !== pageUrl && !url.startsWith("blob:"));
      await context.close();
      assert.deepEqual(elsewhere, [], "requests beyond the page");
      assert.deepEqual(failures, [], "errors in the page");
    },
  };
}

// Files are read as the browser hands them over, a moment after the choice:
// waits until `locator` shows something (or `value` in its field).
async function Settled(locator, value) {
  for (let waited = 0; waited < 5000; waited += 50) {
    const shown = value === undefined ? await locator.textContent() : await locator.inputValue();
    if (value === undefined ? shown !== "" : shown === value) return;
    await new Promise((done) => setTimeout(done, 50));
  }
}

async function Download(page, button) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.locator(button).click()]);
  const saved = path.join(work, `download-${Date.now()}-${Math.random()}`);
  await download.saveAs(saved);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(saved) };
}

function AssertSameBytes(actual, expected, what) {
  let at = 0;
  while (at < actual.length && at < expected.length && actual[at] === expected[at]) ++at;
  if (at === actual.length && at === expected.length) return;
  assert.fail(`${what}: first difference at offset ${at} (${actual.length} against ${expected.length} bytes)`);
}

test("a list chosen, previewed and converted downloads the native program's database", async () => {
  const { page, close } = await OpenPage("en-US");
  assert.equal(await page.locator("html").getAttribute("lang"), "en");
  const policy = await page.locator("meta[http-equiv=Content-Security-Policy]").getAttribute("content");
  assert.match(policy, /^default-src 'none'; script-src 'sha256-[^ ]+' 'wasm-unsafe-eval'; style-src 'sha256-[^ ]+';/);
  await page.locator("#source-file").setInputFiles(friends);
  await Settled(page.locator("#source-name"), "friends.tbl");
  assert.equal(await page.getByLabel("PalmでのDB名").inputValue(), "friends");
  assert.equal(await page.getByLabel("出力ファイル名(Win上)").inputValue(), "friends.pdb");

  for (const kind of ["birthday", "anniversary"]) {
    await page.locator(`#kind-${kind}`).check();
    const listed = Native(tbl2pdb, ["-k", kind, "--list", friends]);
    assert.equal((await page.locator("#preview-lines").textContent()) + "\n", listed.stdout, kind);
    assert.equal(await page.locator("#preview-count").textContent(), "4 records");
    assert.equal(await page.locator("#preview-warning").isVisible(), false);

    const native = Native(tbl2pdb, ["-k", kind, "-n", "friends", "-o", "friends.pdb", friends]);
    const downloaded = await Download(page, "#convert");
    assert.equal(downloaded.name, "friends.pdb");
    AssertSameBytes(downloaded.bytes, fs.readFileSync(path.join(native.folder, "friends.pdb")), kind);
    assert.equal(await page.locator("#status").textContent(), "Free software by the Korvel team");
  }
  if (screenshots) {
    await page.locator("#kind-birthday").check();
    await page.screenshot({ path: path.join(screenshots, "page.png"), fullPage: true });
  }
  await close();
});

test("a list without record lines is shown with a warning", async () => {
  const { page, close } = await OpenPage("en-US");
  await page.locator("#source-file").setInputFiles(path.join(sourceDir, "tests/fuzz/corpus/conversion/empty.tbl"));
  await Settled(page.locator("#source-name"), "empty.tbl");
  assert.equal(await page.locator("#preview-count").textContent(), "0 records");
  assert.match(await page.locator("#preview-warning").textContent(), /no record lines/);
  await close();
});

for (const [locale, nativeLocale] of [
  ["en-US", "C.UTF-8"],
  ["ja-JP", "ja_JP.UTF-8"],
]) {
  test(`refusals say what the programs say, in ${locale}`, async () => {
    const { page, close } = await OpenPage(locale);
    assert.equal(await page.locator("html").getAttribute("lang"), locale.slice(0, 2));

    // A name from the file name is taken as it is; converting it is refused.
    const snowman = path.join(work, "☃.tbl");
    fs.copyFileSync(friends, snowman);
    await page.locator("#source-file").setInputFiles(snowman);
    await Settled(page.locator("#source-name"), "☃.tbl");
    assert.equal(await page.locator("#db-name").inputValue(), "☃");
    await page.locator("#convert").click();
    // The page converts after it has painted its busy caption.
    await Settled(page.locator("#convert-message"));
    const refusal = NativeRefusal(tbl2pdb, ["-n", "☃", friends], nativeLocale);
    assert.equal(await page.locator("#convert-message").textContent(), refusal);
    assert.equal(await page.locator("#convert-message").getAttribute("role"), "alert");

    // A damaged database is refused as pdb2tbl refuses it.
    const damaged = path.join(work, "damaged.pdb");
    fs.writeFileSync(damaged, fs.readFileSync(path.join(sourceDir, "tests/data/friends.birthday.pdb")).subarray(0, 100));
    await page.locator("#pdb-file").setInputFiles(damaged);
    await Settled(page.locator("#read-message"));
    const nativeRefusal = NativeRefusal(pdb2tbl, ["damaged.pdb"], nativeLocale, work);
    assert.equal(await page.locator("#read-message").textContent(), nativeRefusal);
    assert.equal(await page.locator("#read-result").isVisible(), false);
    await close();
  });
}

test("the database name takes 31 bytes of code page 932 as it is typed", async () => {
  const { page, close } = await OpenPage("en-US");
  const name = page.locator("#db-name");
  await name.fill("");
  await name.focus();
  await page.keyboard.type("あ".repeat(16));
  assert.equal(await name.inputValue(), "あ".repeat(15));
  await page.keyboard.type("ab");
  assert.equal(await name.inputValue(), "あ".repeat(15) + "a");
  await name.fill("");
  await page.keyboard.type("x☃");
  assert.equal(await name.inputValue(), "x");
  assert.equal(await page.locator("#db-name-note").textContent(), NativeRefusal(tbl2pdb, ["-n", "x☃", friends]));
  await close();
});

test("a database read back shows its header and records and downloads pdb2tbl's list", async () => {
  const { page, close } = await OpenPage("en-US");
  const database = path.join(sourceDir, "tests/data/friends.anniversary.pdb");
  await page.locator("#pdb-file").setInputFiles(database);
  await Settled(page.locator("#pdb-info"));
  assert.equal(await page.locator("#pdb-info").textContent(), Native(pdb2tbl, ["--info", database]).stdout);
  assert.equal(await page.locator("#pdb-count").textContent(), "8 records");
  const list = Native(pdb2tbl, ["-o", "out.tbl", database]);
  const downloaded = await Download(page, "#download-list");
  assert.equal(downloaded.name, "friends.anniversary.tbl");
  AssertSameBytes(downloaded.bytes, fs.readFileSync(path.join(list.folder, "out.tbl")), "list");
  await close();
});

// Tab until `id` has the focus; fails when it is not reached.
async function TabTo(page, id) {
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press("Tab");
    if ((await page.evaluate(() => document.activeElement.id)) === id) return;
  }
  assert.fail(`${id} is not reached by Tab`);
}

test("the keyboard alone chooses a list and converts it", async () => {
  const { page, close } = await OpenPage("en-US");
  // Asked for before the key, so that the browser hands the chooser over by then.
  const chosen = page.waitForEvent("filechooser");
  await TabTo(page, "choose-list");
  await page.keyboard.press("Enter");
  await (await chosen).setFiles(friends);
  await Settled(page.locator("#source-name"), "friends.tbl");
  await TabTo(page, "convert");
  const [download] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
  const saved = path.join(work, "keyboard.pdb");
  await download.saveAs(saved);
  const native = Native(tbl2pdb, ["-n", "friends", "-o", "friends.pdb", friends]);
  AssertSameBytes(fs.readFileSync(saved), fs.readFileSync(path.join(native.folder, "friends.pdb")), "keyboard");
  await close();
});

// As a file manager drops them: a database is read back, anything else is a list.
async function Drop(page, file) {
  const transfer = await page.evaluateHandle(
    ({ name, bytes }) => {
      const dropped = new DataTransfer();
      dropped.items.add(new File([new Uint8Array(bytes)], name));
      return dropped;
    },
    { name: path.basename(file), bytes: [...fs.readFileSync(file)] },
  );
  await page.dispatchEvent("main", "drop", { dataTransfer: transfer });
}

test("a list and a database dropped on the page are taken as if chosen", async () => {
  const { page, close } = await OpenPage("en-US");
  await Drop(page, friends);
  await Settled(page.locator("#source-name"), "friends.tbl");
  assert.equal(await page.locator("#db-name").inputValue(), "friends");
  assert.equal(await page.locator("#preview-count").textContent(), "4 records");
  const database = path.join(sourceDir, "tests/data/friends.birthday.pdb");
  await Drop(page, database);
  await Settled(page.locator("#pdb-info"));
  assert.equal(await page.locator("#pdb-name").inputValue(), "friends.birthday.pdb");
  assert.equal(await page.locator("#pdb-info").textContent(), Native(pdb2tbl, ["--info", database]).stdout);
  // The list chosen before stays.
  assert.equal(await page.locator("#source-name").inputValue(), "friends.tbl");
  await close();
});

test("the keyboard alone reaches every control, each with its label", async () => {
  const { page, close } = await OpenPage("en-US");
  const reached = [];
  for (let i = 0; i < 12; ++i) {
    await page.keyboard.press("Tab");
    reached.push(await page.evaluate(() => document.activeElement.id));
  }
  for (const id of ["choose-list", "kind-birthday", "db-name", "output-name", "convert", "choose-pdb"]) {
    assert.ok(reached.includes(id), `${id} is not reached by Tab: ${reached.join(", ")}`);
  }
  // The kind by the arrow keys, as radio buttons go.
  await page.locator("#kind-birthday").focus();
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.locator("#kind-anniversary").isChecked(), true);
  const unlabelled = await page.evaluate(() =>
    [...document.querySelectorAll("input:not([type=file]), button")]
      .filter((control) => !control.labels?.length && !control.textContent.trim())
      .map((control) => control.id),
  );
  assert.deepEqual(unlabelled, []);
  await close();
});

for (const [what, viewport] of [
  ["a 320 px phone", { width: 320, height: 700 }],
  ["200 % zoom of a 1280 px window", { width: 640, height: 500 }],
]) {
  test(`the page fits ${what} without sideways scrolling`, async () => {
    const { page, close } = await OpenPage("ja-JP", viewport);
    await page.locator("#source-file").setInputFiles(friends);
    await Settled(page.locator("#source-name"), "friends.tbl");
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${overflow} px too wide`);
    if (screenshots && viewport.width === 320) {
      await page.screenshot({ path: path.join(screenshots, "page-phone.png"), fullPage: true });
    }
    await close();
  });
}

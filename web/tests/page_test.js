// The page in Debian's Chromium, headless, opened from its file as a user
// who double-clicks it would: a list converted and the downloaded bytes
// compared with the native program's, the preview, the read-back, files
// dropped, refusals in both languages, the name's limit as typed, the
// keyboard alone, 320 px and 200 %, and that nothing is requested beyond the
// page itself; every press answered, the name field's edits, the window's texts
// in the page's language, live regions and names in Chromium's accessibility
// tree, axe-core's rules, dark, print and offline use; with screenshots at
// desktop width, at phone width in both languages, and dark.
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
async function OpenPage(locale, viewport = { width: 1024, height: 900 }, colorScheme = "light") {
  // Offline, as the page must work without a network.
  const context = await browser.newContext({ locale, viewport, colorScheme, acceptDownloads: true, offline: true });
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
  assert.equal(await page.getByLabel("Database name on the Palm").inputValue(), "friends");
  assert.equal(await page.getByLabel("Output file name").inputValue(), "friends.pdb");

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
    // Said where a screen reader hears it, as tbl2pdb -v says it.
    const verbose = Native(tbl2pdb, ["-v", "-k", kind, "-n", "friends", "-o", "friends.pdb", friends]);
    assert.equal(await page.getByRole("status").filter({ hasText: "wrote" }).textContent(), verbose.stderr.split("\n")[1]);
  }
  if (screenshots) {
    await page.locator("#kind-birthday").check();
    await page.screenshot({ path: path.join(screenshots, "page.png"), fullPage: true });
  }
  await close();
});

test("contacts and calendars are previewed and converted as tbl2pdb reads them", async () => {
  const { page, close } = await OpenPage("en-US");
  // The CSV exports in UTF-8 and in code page 932, whose dates read one way.
  for (const name of ["contacts.vcf", "calendar.ics", "google.csv", "outlook.ja.csv"]) {
    const source = path.join(sourceDir, "tests/data", name);
    await page.locator("#source-file").setInputFiles(source);
    await Settled(page.locator("#source-name"), name);
    for (const kind of ["birthday", "anniversary"]) {
      await page.locator(`#kind-${kind}`).check();
      const listed = Native(tbl2pdb, ["-k", kind, "--list", source]);
      assert.equal((await page.locator("#preview-lines").textContent()) + "\n", listed.stdout, `${name} ${kind}`);
      const native = Native(tbl2pdb, ["-k", kind, "-n", "x", "-o", "x.pdb", source]);
      const downloaded = await Download(page, "#convert");
      const database = fs.readFileSync(path.join(native.folder, "x.pdb"));
      // The name the page took from the file's, as tbl2pdb takes it.
      AssertSameBytes(downloaded.bytes.subarray(32), database.subarray(32), `${name} ${kind}`);
    }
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

test("a database chosen as the list is converted as tbl2pdb converts it, with a warning", async () => {
  const { page, close } = await OpenPage("en-US");
  const database = path.join(sourceDir, "tests/data/friends.birthday.pdb");
  await page.locator("#source-file").setInputFiles(database);
  await Settled(page.locator("#source-name"), "friends.birthday.pdb");
  // Then, as tbl2pdb --list tells them, the dates its bytes make that the handheld would show wrong.
  const listed = Native(tbl2pdb, ["--list", path.basename(database)], "C.UTF-8", path.dirname(database));
  const dates = listed.stderr.split("\n").filter((line) => line).map((line) => line.replace(/^tbl2pdb: warning: /, ""));
  assert.equal(
    await page.locator("#preview-warning").textContent(),
    ["This file begins as a Korvel database does: to read it back, choose it below.", ...dates].join("\n"),
  );
  const native = Native(tbl2pdb, ["-n", "friends.birthday", "-o", "out.pdb", database]);
  assert.match(native.stderr, /begins as a Korvel database/);
  const downloaded = await Download(page, "#convert");
  AssertSameBytes(downloaded.bytes, fs.readFileSync(path.join(native.folder, "out.pdb")), "database as a list");
  await close();
});

test("a list of more records than a database holds is warned of in the preview, in tbl2pdb's words", async () => {
  const { page, close } = await OpenPage("en-US");
  const many = path.join(work, "many.tbl");
  fs.writeFileSync(many, "2000/01/01 xx A\n".repeat(65536));
  await page.locator("#source-file").setInputFiles(many);
  await Settled(page.locator("#preview-warning"));
  assert.equal(await page.locator("#preview-count").textContent(), "65536 records");
  assert.equal(await page.locator("#preview-warning").textContent(), NativeRefusal(tbl2pdb, ["many.tbl"], "C.UTF-8", work));
  await close();
});

for (const [locale, nativeLocale] of [
  ["en-US", "C.UTF-8"],
  ["ja-JP", "ja_JP.UTF-8"],
]) {
  test(`refusals say what the programs say, in ${locale}`, async () => {
    const { page, close } = await OpenPage(locale);
    assert.equal(await page.locator("html").getAttribute("lang"), locale.slice(0, 2));

    // Nothing to convert yet: the press is answered all the same.
    await page.locator("#convert").click();
    await Settled(page.locator("#convert-message"));
    assert.equal(await page.locator("#convert-message").textContent(), locale === "en-US" ? "No list chosen" : "リストが選ばれていません");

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

    // An empty name, where the window does nothing, is said as tbl2pdb says it.
    await page.locator("#db-name").fill("");
    await page.locator("#convert").click();
    await page.waitForFunction((refused) => document.getElementById("convert-message").textContent !== refused, refusal);
    const empty = NativeRefusal(tbl2pdb, ["-n", "", friends], nativeLocale);
    assert.equal(await page.locator("#convert-message").textContent(), empty);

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

test("the database name is cut to 31 bytes of whole characters, said once, and any shorter edit is taken", async () => {
  const { page, close } = await OpenPage("en-US");
  const name = page.locator("#db-name");
  const note = page.locator("#db-name-note");
  const cutTo = (stored) => `A database name holds at most 31 bytes: it is stored as "${stored}".`;
  // Typed, and pasted whole (one input of many characters).
  for (const [enter, typed, stored] of [
    ["type", "あ".repeat(16), "あ".repeat(15)],
    ["type", "あ".repeat(15) + "ab", "あ".repeat(15) + "a"],
    ["paste", "x".repeat(40), "x".repeat(31)],
    ["paste", "a" + "あ".repeat(20), "a" + "あ".repeat(15)],
  ]) {
    await name.fill("");
    await name.focus();
    if (enter === "type") await page.keyboard.type(typed);
    else await page.keyboard.insertText(typed);
    assert.equal(await name.inputValue(), stored, `${enter} ${typed}`);
    assert.equal(await note.textContent(), cutTo(stored), `${enter} ${typed}`);
  }
  await page.keyboard.press("Backspace");
  assert.equal(await name.inputValue(), "a" + "あ".repeat(14));
  assert.equal(await note.textContent(), "");

  // A name from a long file name is shown whole, as the window shows it, and can be shortened.
  const long = path.join(work, "a-list-of-the-friends-of-the-family-2027.tbl");
  fs.copyFileSync(friends, long);
  await page.locator("#source-file").setInputFiles(long);
  await Settled(name, "a-list-of-the-friends-of-the-family-2027");
  assert.equal(await note.textContent(), cutTo("a-list-of-the-friends-of-the-fa"));
  await name.focus();
  await page.keyboard.press("End");
  await page.keyboard.press("Backspace");
  assert.equal(await name.inputValue(), "a-list-of-the-friends-of-the-family-202");
  const native = Native(tbl2pdb, ["-n", "a-list-of-the-friends-of-the-family-202", "-o", "friends.pdb", friends]);
  AssertSameBytes((await Download(page, "#convert")).bytes, fs.readFileSync(path.join(native.folder, "friends.pdb")), "cut name");

  // A character that code page 932 cannot hold is not taken, and the field says why.
  await name.fill("");
  await page.keyboard.type("x☃");
  assert.equal(await name.inputValue(), "x");
  assert.equal(await note.textContent(), NativeRefusal(tbl2pdb, ["-n", "x☃", friends]));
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

test("a database read back downloads the calendar and contacts that pdb2tbl --to writes, or says why not", async () => {
  const { page, close } = await OpenPage("en-US");
  const list = path.join(work, "dates.tbl");
  fs.writeFileSync(list, Buffer.from("1975/08/25 xx TARO\n????/02/29 xx LEAP,DAY\n"));
  const database = path.join(Native(tbl2pdb, ["-o", "dates.pdb", list]).folder, "dates.pdb");
  await page.locator("#pdb-file").setInputFiles(database);
  await Settled(page.locator("#pdb-info"));
  for (const [button, format, extension] of [
    ["#download-ics", "icalendar", "ics"],
    ["#download-vcf", "vcard", "vcf"],
    ["#download-csv", "csv", "csv"],
  ]) {
    const downloaded = await Download(page, button);
    assert.equal(downloaded.name, `dates.${extension}`);
    const native = spawnSync(pdb2tbl, ["--to", format, database]).stdout;
    AssertSameBytes(downloaded.bytes, native, format);
  }

  // Record 4 of the fixture, 1999/13/00, is no day: nothing is downloaded, and the page says why.
  const friendsDb = path.join(sourceDir, "tests/data/friends.birthday.pdb");
  await page.locator("#pdb-file").setInputFiles(friendsDb);
  await Settled(page.locator("#pdb-info"));
  let downloads = 0;
  page.on("download", () => ++downloads);
  await page.locator("#download-vcf").click();
  await Settled(page.locator("#read-message"));
  const said = Native(pdb2tbl, ["--to", "vcard", "friends.birthday.pdb"], "C.UTF-8", path.dirname(friendsDb));
  const expected = said.stderr.trim().split("\n").map((line) => line.replace(/^pdb2tbl: error: /, ""));
  assert.equal(await page.locator("#read-message").textContent(), expected.join("\n"));
  assert.equal(downloads, 0);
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
async function Drop(page, ...files) {
  const transfer = await page.evaluateHandle(
    (dropped) => {
      const transfer = new DataTransfer();
      for (const { name, bytes } of dropped) transfer.items.add(new File([new Uint8Array(bytes)], name));
      return transfer;
    },
    files.map((file) => ({ name: path.basename(file), bytes: [...fs.readFileSync(file)] })),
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

test("files dropped together: one list and one database are taken, the others named", async () => {
  const { page, close } = await OpenPage("en-US");
  const database = path.join(sourceDir, "tests/data/friends.anniversary.pdb");
  const other = path.join(sourceDir, "tests/data/zero_bytes.tbl");
  await Drop(page, database, friends);
  await Settled(page.locator("#source-name"), "friends.tbl");
  await Settled(page.locator("#pdb-name"), "friends.anniversary.pdb");
  assert.equal(await page.locator("#pdb-count").textContent(), "8 records");
  assert.equal(await page.locator("#drop-message").textContent(), "");
  await Drop(page, other, friends, database, path.join(sourceDir, "tests/data/friends.birthday.pdb"));
  await Settled(page.locator("#source-name"), "zero_bytes.tbl");
  assert.equal(
    await page.locator("#drop-message").textContent(),
    "One list and one database are taken at a time; not taken: friends.tbl, friends.birthday.pdb",
  );
  await close();
});

test("a double click converts once; a press while a list is still being read waits for it", async () => {
  const { page, close } = await OpenPage("en-US");
  const downloads = [];
  page.on("download", (download) => downloads.push(download.suggestedFilename()));
  await page.locator("#source-file").setInputFiles(friends);
  await Settled(page.locator("#source-name"), "friends.tbl");
  await page.locator("#convert").dblclick();
  await page.getByRole("status").filter({ hasText: "wrote" }).waitFor();
  await page.waitForTimeout(1500);
  assert.deepEqual(downloads, ["friends.pdb"]);
  // Chosen and pressed at once: the download is of the list just chosen.
  const other = path.join(work, "other.tbl");
  fs.copyFileSync(friends, other);
  await page.locator("#source-file").setInputFiles(other);
  const downloaded = await Download(page, "#convert");
  assert.equal(downloaded.name, "other.pdb");
  await close();
});

// Chromium drops a frame's eleventh download within a second, silently: a
// quick run of choices and presses once lost one press in eleven.
test("every press of convert ends in a download, 200 lists in a row", { timeout: 180000 }, async () => {
  const { page, close } = await OpenPage("en-US");
  const folder = fs.mkdtempSync(path.join(work, "lists-"));
  const missed = [];
  for (let i = 0; i < 200; ++i) {
    const list = path.join(folder, `list${i}.tbl`);
    fs.writeFileSync(list, `2000/01/${String((i % 28) + 1).padStart(2, "0")} xx Name${i}\n`.repeat(1 + (i % 5)));
    await page.locator("#source-file").setInputFiles(list);
    const download = page.waitForEvent("download", { timeout: 5000 }).catch(() => null);
    await page.locator("#convert").click();
    const name = (await download)?.suggestedFilename();
    if (name !== `list${i}.pdb`) missed.push(`${i}: ${name}`);
  }
  assert.deepEqual(missed, []);
  await close();
});

test("a large list shows the busy caption while it is read, and the idle one after", async () => {
  const { page, close } = await OpenPage("en-US");
  await page.evaluate(() => {
    window.captions = [];
    new MutationObserver(() => window.captions.push(document.getElementById("status").textContent)).observe(
      document.getElementById("status"),
      { childList: true, characterData: true, subtree: true },
    );
  });
  const large = path.join(work, "large.tbl");
  fs.writeFileSync(large, "# a comment line that the line rules pass over, as long lists hold many\n".repeat(400000));
  await page.locator("#source-file").setInputFiles(large);
  await Settled(page.locator("#preview-count"));
  assert.deepEqual(await page.evaluate(() => window.captions), ["Now Processing...", "Free software by the Korvel team"]);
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
    await close();
  });
}

// The window's texts as they stand in Japanese; English words for them from
// the catalogue on an English page.
for (const [locale, words] of [
  ["ja-JP", ["変換元", "選択...", "データの種類", "誕生日データ", "記念日データ", "その他のデータ", "PalmでのDB名", "出力ファイル名(Win上)", "変換実行", "Korvel チームのフリーソフトウェア"]],
  ["en-US", ["Source list", "Choose...", "Kind of data", "Birthdays", "Anniversaries", "Other data", "Database name on the Palm", "Output file name", "Convert", "Free software by the Korvel team"]],
]) {
  test(`the window's labels, buttons and idle caption are in the page's language, ${locale}`, async () => {
    const { page, close } = await OpenPage(locale);
    const [source, choose, kind, birthdays, anniversaries, other, databaseName, outputName, convert, idle] = words;
    assert.equal(await page.getByLabel(source).getAttribute("id"), "source-name");
    assert.equal(await page.getByRole("button", { name: choose, exact: true }).count(), 2);
    assert.equal(await page.getByRole("group", { name: kind }).count(), 1);
    assert.equal(await page.getByRole("radio", { name: birthdays }).isChecked(), true);
    assert.equal(await page.getByRole("radio", { name: anniversaries }).isChecked(), false);
    assert.equal(await page.getByRole("radio", { name: other }).isDisabled(), true);
    assert.equal(await page.getByLabel(databaseName).inputValue(), "Korvel_DefultDat");
    assert.equal(await page.getByLabel(outputName).inputValue(), "korvel_default.pdb");
    assert.equal(await page.getByRole("button", { name: convert, exact: true }).getAttribute("id"), "convert");
    // The idle caption is the catalogue's, as the window's is; it stays after a list is read.
    assert.equal(await page.locator("#status").textContent(), idle);
    await page.locator("#source-file").setInputFiles(friends);
    await Settled(page.locator("#source-name"), "friends.tbl");
    assert.equal(await page.locator("#status").textContent(), idle);
    // No part keeps a language of its own that its text no longer has.
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("section [lang]")].map((e) => e.id)), []);
    await close();
  });
}

// Chromium's accessibility tree, as a screen reader is given it: each node's
// role, name, live setting and the id of its element.
async function AccessibilityTree(page) {
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send("Accessibility.getFullAXTree");
  const property = (node, name) => node.properties?.find((p) => p.name === name)?.value.value;
  const tree = [];
  for (const node of nodes.filter((n) => !n.ignored && n.backendDOMNodeId)) {
    const { node: element } = await session.send("DOM.describeNode", { backendNodeId: node.backendDOMNodeId });
    const attributes = element.attributes || [];
    const id = attributes[attributes.indexOf("id") + 1];
    tree.push({ role: node.role?.value, name: node.name?.value, live: property(node, "live"), id: attributes.includes("id") ? id : "" });
  }
  await session.detach();
  return tree;
}

test("messages, counts and the status line are live regions before anything is said; controls are named", async () => {
  const { page, close } = await OpenPage("en-US");
  const liveRegions = async () =>
    (await AccessibilityTree(page)).filter((node) => node.live && node.id).map(({ id, live }) => `${id} ${live}`);
  const regions = ["status polite", "drop-message polite", "convert-message assertive", "convert-result polite", "preview-count polite"];
  for (const region of regions) assert.ok((await liveRegions()).includes(region), region);

  await page.locator("#source-file").setInputFiles(friends);
  await Settled(page.locator("#source-name"), "friends.tbl");
  await Download(page, "#convert");
  const tree = await AccessibilityTree(page);
  const result = tree.find((node) => node.id === "convert-result");
  assert.deepEqual([result.role, result.live], ["status", "polite"]);
  const said = await page.locator("#convert-result").textContent();
  assert.ok(tree.some((node) => node.role === "StaticText" && node.name === said), `"${said}" is not in the tree`);
  for (const [role, name] of [
    ["button", "Choose..."],
    ["textbox", "Database name on the Palm"],
    ["textbox", "Output file name"],
    ["button", "Convert"],
    ["radio", "Birthdays"],
    ["region", "Records to be written"],
  ]) {
    assert.ok(tree.some((node) => node.role === role && node.name === name), `${role} "${name}"`);
  }
  await close();
});

// axe-core in the page, run through the driver (the page's own policy would
// refuse an added script). Every part of the page filled in: a list previewed,
// a database read back with its downloads.
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
async function FilledPage(locale, viewport, colorScheme) {
  const opened = await OpenPage(locale, viewport, colorScheme);
  await opened.page.locator("#source-file").setInputFiles(friends);
  await Settled(opened.page.locator("#source-name"), "friends.tbl");
  await opened.page.locator("#pdb-file").setInputFiles(path.join(sourceDir, "tests/data/friends.birthday.pdb"));
  await Settled(opened.page.locator("#pdb-info"));
  return opened;
}

for (const locale of ["en-US", "ja-JP"]) {
  for (const colorScheme of ["light", "dark"]) {
    for (const viewport of [{ width: 1280, height: 900 }, { width: 320, height: 700 }]) {
      test(`axe-core finds nothing to mend, ${locale}, ${colorScheme}, ${viewport.width} px`, async () => {
        const { page, close } = await FilledPage(locale, viewport, colorScheme);
        await page.evaluate(axeSource);
        const results = await page.evaluate(() =>
          window.axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21aa", "wcag22aa", "best-practice"] } }),
        );
        const described = (items) => items.map((item) => `${item.id}: ${item.nodes.map((node) => node.target.join(" ")).join(", ")}`);
        assert.deepEqual(described(results.violations), []);
        assert.deepEqual(described(results.incomplete), []);
        await close();
      });
    }
  }
}

// WCAG's contrast ratio of two colours as the browser computes them ("rgb(r, g, b)").
function Contrast(first, second) {
  const luminance = (color) => {
    const [r, g, b] = color.match(/\d+(\.\d+)?/g).slice(0, 3).map((c) => {
      const s = Number(c) / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

for (const colorScheme of ["light", "dark"]) {
  test(`the focus ring and the status line's edge stand out, ${colorScheme}`, async () => {
    const { page, close } = await OpenPage("en-US", undefined, colorScheme);
    await TabTo(page, "choose-list");
    const colors = await page.evaluate(() => {
      const style = (id) => getComputedStyle(document.getElementById(id));
      return {
        ring: style("choose-list").outlineColor,
        ringWidth: style("choose-list").outlineWidth,
        box: style("convert-section").backgroundColor,
        page: getComputedStyle(document.body).backgroundColor,
        statusEdge: style("status").borderTopColor,
        statusBox: style("status").backgroundColor,
      };
    });
    assert.equal(colors.ringWidth, "3px");
    assert.ok(Contrast(colors.ring, colors.box) >= 3, `focus ring ${colors.ring} on ${colors.box}`);
    assert.ok(Contrast(colors.statusEdge, colors.box) >= 3, `status edge ${colors.statusEdge} on ${colors.box}`);
    if (colorScheme === "dark") assert.ok(Contrast(colors.page, "rgb(255, 255, 255)") > 10, `a dark page: ${colors.page}`);
    if (screenshots && colorScheme === "dark") {
      await page.locator("#source-file").setInputFiles(friends);
      await Settled(page.locator("#source-name"), "friends.tbl");
      await page.screenshot({ path: path.join(screenshots, "page-dark.png"), fullPage: true });
    }
    await close();
  });
}

test("at 320 px nothing is cut or crowded: names whole, the header's columns in line", async () => {
  for (const locale of ["ja-JP", "en-US"]) {
    const { page, close } = await FilledPage(locale, { width: 320, height: 700 });
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const field = document.getElementById("pdb-name");
      const info = document.getElementById("pdb-info");
      return {
        nameCut: field.scrollWidth > field.clientWidth,
        // Each header line on one line of the screen: no line wrapped.
        lineHeights: info.scrollHeight / info.textContent.trim().split("\n").length,
        lineHeight: parseFloat(getComputedStyle(info).lineHeight) || parseFloat(getComputedStyle(info).fontSize) * 1.5,
        gapAboveDownload: box("download-list").top - box("pdb-lines").bottom,
        pageOverflow: document.documentElement.scrollWidth - window.innerWidth,
      };
    });
    assert.equal(layout.nameCut, false, `${locale}: the database's file name is cut`);
    assert.ok(layout.lineHeights < layout.lineHeight * 1.2, `${locale}: the header's lines wrap`);
    assert.ok(layout.gapAboveDownload >= 8, `${locale}: the download button touches the records`);
    assert.ok(layout.pageOverflow <= 0, `${locale}: ${layout.pageOverflow} px too wide`);
    if (screenshots) await page.screenshot({ path: path.join(screenshots, `page-phone-${locale.slice(0, 2)}.png`), fullPage: true });
    await close();
  }
});

test("for use offline: the release, a UTF-8 read-back as pdb2tbl writes it, a print style, how to keep the page", async () => {
  const { page, close } = await FilledPage("en-US");
  const version = fs.readFileSync(path.join(sourceDir, "CMakeLists.txt"), "utf8").match(/project\([^)]* VERSION ([0-9.]+)/)[1];
  assert.equal(await page.locator("footer").getByText(`korvel-converter ${version}`).count(), 1);
  assert.match(await page.locator("#keep-page").textContent(), /save this page/);

  const database = path.join(sourceDir, "tests/data/friends.birthday.pdb");
  const list = Native(pdb2tbl, ["-e", "utf-8", "-o", "out.tbl", database]);
  const downloaded = await Download(page, "#download-list-utf8");
  assert.equal(downloaded.name, "friends.birthday.tbl");
  AssertSameBytes(downloaded.bytes, fs.readFileSync(path.join(list.folder, "out.tbl")), "UTF-8 list");

  // A phone's picker greys out what matches no type; a list's .tbl has none registered.
  assert.match(await page.locator("#source-file").getAttribute("accept"), /application\/octet-stream/);

  await page.emulateMedia({ media: "print" });
  const printed = await page.evaluate(() => ({
    buttons: [...document.querySelectorAll("button")].filter((b) => b.checkVisibility()).length,
    previewWhole: document.getElementById("preview-lines").scrollHeight <= document.getElementById("preview-lines").clientHeight,
  }));
  assert.deepEqual(printed, { buttons: 0, previewWhole: true });
  await close();
});

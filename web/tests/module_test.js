// The page's module under node against the native programs: the same bytes
// in both directions on every fixture and the fuzz corpus, the same records
// and header as --list and --info show them, and the same refusals, in
// English and Japanese.
//
//   node --no-experimental-fetch module_test.js MODULE.js TBL2PDB PDB2TBL SOURCE_DIR
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const [modulePath, tbl2pdb, pdb2tbl, sourceDir] = process.argv.slice(2).map((arg) => path.resolve(arg));
const kinds = [
  { name: "birthday", value: 0 },
  { name: "anniversary", value: 1 },
];
const languages = [
  { tag: "en", locale: "C.UTF-8", navigator: ["en-US", "ja"] },
  { tag: "ja", locale: "ja_JP.UTF-8", navigator: ["ja-JP", "en"] },
];

function FilesIn(folder, filter = () => true) {
  return fs
    .readdirSync(folder)
    .filter(filter)
    .map((name) => path.join(folder, name))
    .sort();
}

// Every file the tests keep: lists, databases and the fuzzers' seeds.
const data = path.join(sourceDir, "tests/data");
const corpus = path.join(sourceDir, "tests/fuzz/corpus");
const lists = [
  ...FilesIn(data, (name) => [".tbl", ".vcf", ".ics", ".csv"].some((end) => name.endsWith(end))),
  path.join(sourceDir, "examples/friends.tbl"),
  ...FilesIn(path.join(corpus, "conversion")),
  ...FilesIn(path.join(corpus, "line_rules")),
  ...FilesIn(path.join(corpus, "encoding")),
  ...FilesIn(path.join(corpus, "vcard")),
  ...FilesIn(path.join(corpus, "icalendar")),
  ...FilesIn(path.join(corpus, "csv")),
];
// The example in the encodings of today's editors, which are read as tbl2pdb reads them.
const example = new TextDecoder("shift_jis").decode(fs.readFileSync(path.join(sourceDir, "examples/friends.tbl")));
const encoded = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "korvel-web-lists-")), "encoded");
fs.mkdirSync(encoded);
for (const [name, bytes] of [
  ["friends.utf-8.tbl", Buffer.from(example, "utf8")],
  ["friends.utf-8-bom.tbl", Buffer.from("\ufeff" + example, "utf8")],
  ["friends.utf-16le.tbl", Buffer.from("\ufeff" + example, "utf16le")],
  ["snowman.utf-8.tbl", Buffer.from("2000/01/01 xx ☃\n", "utf8")],
]) {
  fs.writeFileSync(path.join(encoded, name), bytes);
  lists.push(path.join(encoded, name));
}
process.on("exit", () => fs.rmSync(path.dirname(encoded), { recursive: true, force: true }));
const databases = [...FilesIn(data, (name) => name.endsWith(".pdb")), ...FilesIn(path.join(corpus, "pdb_reader"))];

const work = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-web-test-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

// A native program run in `folder` on bare file names, so that its messages
// name files as the page's do.
function Native(program, args, folder, locale = "C.UTF-8") {
  const run = spawnSync(program, args, {
    cwd: folder,
    env: { PATH: process.env.PATH, LC_ALL: locale, LANGUAGE: "" },
  });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString("utf8") };
}

// The sentences after "PROGRAM: error: ", one a line.
function Refusals(program, stderr) {
  const prefix = `${program}: `;
  return stderr
    .split("\n")
    .filter((line) => line.startsWith(prefix))
    .map((line) => line.slice(prefix.length).replace(/^(error|エラー|warning|警告): /, ""));
}

const kWarned = /^[^:]+: (warning|警告): /;
const kDateWarned = /^[^:]+: (warning: line \d+ of |警告: 「.*」の \d+ 行目: )/;

// The warnings of a run of the dates the handheld would show wrong, without
// the program's name, and the rest of what it said.
function DateWarnings(stderr) {
  return stderr
    .split("\n")
    .filter((line) => kDateWarned.test(line))
    .map((line) => line.replace(kWarned, ""));
}

function WithoutWarnings(stderr) {
  return stderr
    .split("\n")
    .filter((line) => !kWarned.test(line))
    .join("\n");
}

// A copy of `file` in a folder of its own under the same name.
function Staged(file) {
  const folder = fs.mkdtempSync(path.join(work, "case-"));
  fs.copyFileSync(file, path.join(folder, path.basename(file)));
  return folder;
}

function FirstDifference(a, b) {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; ++i) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : length;
}

function AssertSameBytes(actual, expected, what) {
  const at = FirstDifference(Buffer.from(actual), Buffer.from(expected));
  assert.equal(at, -1, `${what}: first difference at offset ${at} (${actual.length} against ${expected.length} bytes)`);
}

let core;
async function Core() {
  if (!core) core = await require(modulePath)();
  return core;
}

function InLanguage(language) {
  globalThis.navigator = { languages: language.navigator };
}

test("lists give the native program's database, records and refusals, for both kinds", async () => {
  const module = await Core();
  InLanguage(languages[0]);
  for (const list of lists) {
    const name = path.basename(list);
    const bytes = fs.readFileSync(list);
    const folder = Staged(list);
    for (const kind of kinds) {
      const what = `${name} as ${kind.name}`;
      const native = Native(tbl2pdb, ["-k", kind.name, "-n", "友達", "-o", "out.pdb", name], folder);
      const written = module.convertList(bytes, name, kind.value, "友達", "out.pdb");
      if (native.status === 0) {
        assert.equal(written.message, undefined, what);
        AssertSameBytes(written.bytes, fs.readFileSync(path.join(folder, "out.pdb")), what);
      } else {
        assert.deepEqual([written.message], Refusals("tbl2pdb", native.stderr), what);
      }
      const listed = Native(tbl2pdb, ["-k", kind.name, "--list", name], folder);
      const preview = module.previewList(bytes, name, kind.value);
      if (listed.status === 0) {
        assert.equal(preview.records ? preview.listing + "\n" : "", listed.stdout.toString("utf8"), what);
        // The dates the handheld would show wrong, told last, as --list tells them.
        const dates = DateWarnings(listed.stderr.toString("utf8"));
        assert.deepEqual(preview.warnings.slice(preview.warnings.length - dates.length), dates, what);
      } else {
        assert.deepEqual([preview.message], Refusals("tbl2pdb", WithoutWarnings(listed.stderr.toString("utf8"))), what);
      }
    }
  }
});

test("databases give the native program's list, header, calendar, contacts and refusals", async () => {
  const module = await Core();
  InLanguage(languages[0]);
  // The fixtures, what the lists above convert into, and files that are no database.
  const converted = [];
  lists.forEach((list, i) => {
    const written = module.convertList(fs.readFileSync(list), "list", i % 2, "友達", "out.pdb");
    if (written.message) return;
    converted.push(path.join(work, `converted-${i}.pdb`));
    fs.writeFileSync(converted.at(-1), written.bytes);
  });
  for (const database of [...databases, ...converted, ...lists]) {
    const name = path.basename(database);
    const bytes = fs.readFileSync(database);
    const folder = Staged(database);
    const native = Native(pdb2tbl, ["-o", "out.tbl", name], folder);
    const read = module.readDatabase(bytes, name);
    if (native.status === 0) {
      assert.equal(read.message, undefined, name);
      assert.equal(read.problems, undefined, name);
      AssertSameBytes(read.list, fs.readFileSync(path.join(folder, "out.tbl")), name);
    } else if (read.message !== undefined) {
      assert.deepEqual([read.message], Refusals("pdb2tbl", native.stderr), name);
    } else {
      assert.deepEqual(read.problems, Refusals("pdb2tbl", native.stderr), name);
    }
    const info = Native(pdb2tbl, ["--info", name], folder);
    if (info.status === 0) assert.equal(read.info, info.stdout.toString("utf8"), name);
    // And the calendar and contacts of pdb2tbl --to, or its refusals.
    ["icalendar", "vcard", "csv"].forEach((format, k) => {
      const what = `${name} ${format}`;
      const exported = Native(pdb2tbl, ["--to", format, name], folder);
      const made = module.exportDatabase(bytes, name, k);
      if (exported.status === 0) {
        AssertSameBytes(made.bytes, exported.stdout, what);
      } else if (made.message !== undefined) {
        assert.deepEqual([made.message], Refusals("pdb2tbl", exported.stderr), what);
      } else {
        assert.deepEqual(made.problems, Refusals("pdb2tbl", exported.stderr), what);
      }
    });
  }
});

test("refusals are the programs' sentences in the browser's language", async () => {
  const module = await Core();
  const folder = Staged(path.join(sourceDir, "examples/friends.tbl"));
  const list = fs.readFileSync(path.join(folder, "friends.tbl"));
  fs.writeFileSync(path.join(folder, "short.pdb"), Buffer.alloc(20));
  const many = Buffer.from("2000/01/01 xx A\n".repeat(65536));
  fs.writeFileSync(path.join(folder, "many.tbl"), many);
  for (const language of languages) {
    InLanguage(language);
    const cases = [
      [module.convertList(list, "friends.tbl", 0, "☃", "out.pdb"), ["-n", "☃", "friends.tbl"]],
      [module.convertList(many, "many.tbl", 0, "many", "out.pdb"), ["-n", "many", "many.tbl"]],
    ];
    for (const [written, args] of cases) {
      const native = Native(tbl2pdb, args, folder, language.locale);
      assert.notEqual(native.status, 0, args.join(" "));
      assert.deepEqual([written.message], Refusals("tbl2pdb", native.stderr), `${language.tag}: ${args.join(" ")}`);
    }
    // The preview warns of the refusal to come, in the same words.
    const tooMany = Native(tbl2pdb, ["-n", "many", "many.tbl"], folder, language.locale);
    assert.deepEqual(module.previewList(many, "many.tbl", 0).warnings, Refusals("tbl2pdb", tooMany.stderr), language.tag);
    // A list of carriage returns alone (an old Mac file): warned of as tbl2pdb warns.
    const mac = Buffer.from("2000/01/01 xx A\r2000/01/02 xx B\r");
    fs.writeFileSync(path.join(folder, "mac.tbl"), mac);
    const macRun = Native(tbl2pdb, ["-n", "mac", "mac.tbl"], folder, language.locale);
    assert.equal(macRun.status, 0, language.tag);
    assert.deepEqual(module.previewList(mac, "mac.tbl", 0).warnings, Refusals("tbl2pdb", macRun.stderr), language.tag);
    // More than the module can hold: said from the catalogue, and the module goes on.
    const before = module.previewList(list, "friends.tbl", 0).listing;
    const tooLarge = { length: 2 ** 31 };
    assert.equal(module.previewList(tooLarge, "large.tbl", 0).message, language.tag === "ja" ? "メモリが足りません" : "not enough memory");
    assert.equal(module.previewList(list, "friends.tbl", 0).listing, before, language.tag);
    const native = Native(pdb2tbl, ["short.pdb"], folder, language.locale);
    const read = module.readDatabase(fs.readFileSync(path.join(folder, "short.pdb")), "short.pdb");
    assert.deepEqual([read.message], Refusals("pdb2tbl", native.stderr), language.tag);
  }
  assert.equal(module.language(), "ja");
  InLanguage(languages[0]);
  assert.equal(module.language(), "en");
});

test("names follow the window's rule and the database name's 31 bytes", async () => {
  const module = await Core();
  InLanguage(languages[0]);
  const cases = [
    ["friends.tbl", "friends", "friends.pdb"],
    ["friends.data.tbl", "friends.data", "friends.data.pdb"],
    [".tbl", "", ".pdb"],
    ["友達", "友達", "友達.pdb"],
  ];
  for (const [file, databaseName, outputName] of cases) {
    assert.deepEqual({ ...module.defaultNames(file) }, { databaseName, outputName }, file);
  }
  assert.equal(module.nameBytes("あいう").bytes, 6);
  assert.equal(module.nameBytes("ｱ").bytes, 1);
  assert.match(module.nameBytes("☃").message, /☃/);
  // What the field holds beyond 31 bytes is not stored: cut to whole characters, as tbl2pdb cuts it.
  for (const [name, stored] of [
    ["a".repeat(31), "a".repeat(31)],
    ["a".repeat(40), "a".repeat(31)],
    ["あ".repeat(16), "あ".repeat(15)],
    ["a" + "あ".repeat(16), "a" + "あ".repeat(15)],
  ]) {
    const answer = module.nameBytes(name);
    assert.equal(answer.stored, stored, name);
    assert.equal(answer.note, name === stored ? undefined : `A database name holds at most 31 bytes: it is stored as "${stored}".`);
  }
});

// The page: the window's fields and buttons over the conversion's module. Every
// rule (names, limits, records, messages) is the module's; this script only
// moves bytes and texts between it and the page.
"use strict";

(function () {
  // The busy caption is the window's, in English words on every page; the
  // idle one is the catalogue's, in the page's language, once the module is in.
  const kBusyCaption = "Now Processing...";
  let idleCaption = "";
  const kMaxNameBytes = 31;

  const $ = (id) => document.getElementById(id);

  // The module's WebAssembly, which the page holds gzipped as base64.
  async function ModuleBytes() {
    const text = atob($("korvel-wasm").textContent.trim());
    const gzipped = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) gzipped[i] = text.charCodeAt(i);
    const stream = new Blob([gzipped]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Chromium drops, without a word, a frame's download that follows ten others
  // within a second; the page holds a download back until it would be taken.
  const kDownloadBurst = 10;
  const kDownloadWindowMs = 1100;
  const recentDownloads = [];
  function DownloadSlot() {
    const now = performance.now();
    while (recentDownloads.length && now - recentDownloads[0] > kDownloadWindowMs) recentDownloads.shift();
    const wait = recentDownloads.length < kDownloadBurst ? 0 : recentDownloads[0] + kDownloadWindowMs - now;
    return new Promise((done) => setTimeout(done, wait));
  }

  async function Save(bytes, name) {
    await DownloadSlot();
    recentDownloads.push(performance.now());
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // Live regions stay in the page while empty, so that a text put in them is read out.
  const Say = (id, text) => ($(id).textContent = text || "");

  // The next paint, so that a caption set before a long step is seen.
  const NextPaint = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));

  // Runs `work` with the busy caption on the status line, painted first.
  async function Busy(work) {
    const status = $("status");
    status.textContent = kBusyCaption;
    status.lang = "en";
    await NextPaint();
    try {
      return await work();
    } finally {
      status.textContent = idleCaption;
      status.removeAttribute("lang");
    }
  }

  // Each element with data-text takes that text of the module's.
  function PutTexts(core) {
    const texts = core.texts();
    document.documentElement.lang = core.language();
    for (const element of document.querySelectorAll("[data-text]")) {
      element.textContent = texts[element.dataset.text];
      element.removeAttribute("lang");
    }
    $("source-name").placeholder = texts.chosenNone;
    $("pdb-name").placeholder = texts.noDatabaseChosen;
    idleCaption = texts.idleCaption;
    return texts;
  }

  async function Start(core) {
    const texts = PutTexts(core);

    let list = null; // {name, bytes}
    // The list being read, so that a press of convert meanwhile waits for it.
    let listArriving = Promise.resolve();
    const kind = () => Number(document.querySelector("input[name=kind]:checked").value);

    function Preview() {
      const lines = $("preview-lines");
      const preview = list ? core.previewList(list.bytes, list.name, kind()) : {};
      if (preview.listing === undefined) {
        Say("preview-count", "");
        Say("preview-warning", "");
        lines.textContent = "";
        lines.hidden = true;
        Say("convert-message", preview.message);
        return;
      }
      Say("preview-count", preview.count);
      Say("preview-warning", preview.warnings.join("\n"));
      lines.textContent = preview.listing;
      lines.hidden = preview.records === 0;
    }

    const nameField = $("db-name");
    let acceptedName = nameField.value;

    // Lists are taken in the order chosen; a list that cannot be read is said.
    function TakeList(file) {
      listArriving = listArriving.then(() => Busy(async () => {
        const bytes = new Uint8Array(await file.arrayBuffer());
        list = { name: file.name, bytes };
        $("source-name").value = file.name;
        const names = core.defaultNames(file.name);
        // As the window does: set from the file name, not limited as typing is.
        nameField.value = names.databaseName;
        acceptedName = names.databaseName;
        $("output-name").value = names.outputName;
        NoteName(core.nameBytes(nameField.value));
        Say("convert-message", "");
        Say("convert-result", "");
        Preview();
      })).catch((failure) => Say("convert-message", String(failure)));
      return listArriving;
    }

    function NoteName(answer) {
      Say("db-name-note", answer.message || answer.note || "");
    }

    // The database name is stored as at most 31 bytes of code page 932. An
    // edit that would make it longer is cut there, to whole characters, as
    // tbl2pdb cuts it; any other edit is taken, so that a longer name from a
    // file name can be shortened. A character that code page 932 cannot hold
    // is not taken, and the field says why.
    let composing = false;
    function CheckName() {
      const answer = core.nameBytes(nameField.value);
      if (answer.message) {
        const caret = Math.max(0, (nameField.selectionStart || 0) - (nameField.value.length - acceptedName.length));
        nameField.value = acceptedName;
        nameField.setSelectionRange(caret, caret);
        NoteName(answer);
        return;
      }
      const grewPastLimit = answer.bytes > kMaxNameBytes && answer.bytes > core.nameBytes(acceptedName).bytes;
      if (grewPastLimit) {
        const caret = Math.min(nameField.selectionStart || 0, answer.stored.length);
        nameField.value = answer.stored;
        nameField.setSelectionRange(caret, caret);
      }
      acceptedName = nameField.value;
      NoteName(answer);
    }
    nameField.addEventListener("compositionstart", () => (composing = true));
    nameField.addEventListener("compositionend", () => {
      composing = false;
      CheckName();
    });
    nameField.addEventListener("input", (event) => {
      if (!composing && !event.isComposing) CheckName();
    });

    // Every press ends in a download or a message; the second click of a
    // double click, or a press while one runs, is the same press.
    let converting = false;
    async function ConvertList(event) {
      if (converting || event.detail > 1) return;
      converting = true;
      try {
        await listArriving;
        Say("convert-message", "");
        Say("convert-result", "");
        if (!list) {
          Say("convert-message", texts.chosenNone);
          return;
        }
        // Measured as "korvel-convert" (User Timing), from the click to the download.
        const started = performance.now();
        await Busy(async () => {
          const written = core.convertList(list.bytes, list.name, kind(), nameField.value, $("output-name").value);
          if (written.message) {
            Say("convert-message", written.message);
            return;
          }
          await Save(written.bytes, $("output-name").value);
          performance.measure("korvel-convert", { start: started });
          Say("convert-result", written.said);
        });
      } finally {
        converting = false;
      }
    }

    let listBack = null; // {name, bytes, utf8}
    let databaseRead = null; // {name, bytes}, for the exports
    const kExports = ["download-ics", "download-vcf", "download-csv"];
    async function TakeDatabase(file) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      $("pdb-name").value = file.name;
      const read = core.readDatabase(bytes, file.name);
      listBack = null;
      databaseRead = read.message ? null : { name: file.name, bytes };
      $("read-result").hidden = !!read.message;
      if (read.message) {
        Say("read-message", read.message);
        return;
      }
      Say("read-message", read.problems ? read.problems.join("\n") : "");
      $("pdb-info").textContent = read.info;
      Say("pdb-count", read.count);
      $("pdb-lines").textContent = read.listing;
      $("pdb-lines").hidden = read.records === 0;
      if (read.list) listBack = { name: read.listName, bytes: read.list, utf8: read.listUtf8 };
      $("download-list").hidden = !listBack;
      $("download-list-utf8").hidden = !listBack?.utf8;
    }

    function Chooser(button, input, take) {
      button.addEventListener("click", () => input.click());
      input.addEventListener("change", () => {
        if (input.files.length) take(input.files[0]);
        input.value = "";
      });
    }
    Chooser($("choose-list"), $("source-file"), TakeList);
    Chooser($("choose-pdb"), $("pdb-file"), TakeDatabase);
    for (const radio of document.querySelectorAll("input[name=kind]")) radio.addEventListener("change", Preview);
    $("convert").addEventListener("click", ConvertList);
    $("download-list").addEventListener("click", () => listBack && Save(listBack.bytes, listBack.name));
    $("download-list-utf8").addEventListener("click", () => listBack?.utf8 && Save(listBack.utf8, listBack.name));
    // A calendar or contacts, made when asked: most who read a database back want the list.
    kExports.forEach((id, format) =>
      $(id).addEventListener("click", () => {
        if (!databaseRead) return;
        const made = core.exportDatabase(databaseRead.bytes, databaseRead.name, format);
        Say("read-message", made.problems ? made.problems.join("\n") : "");
        if (made.bytes) Save(made.bytes, made.name);
      }),
    );

    // Files dropped anywhere: a database is read back, anything else is a
    // list; one of each is taken, and the page names any others.
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      let database = null;
      let source = null;
      const others = [];
      for (const file of event.dataTransfer.files) {
        const isDatabase = /\.pdb$/i.test(file.name);
        if (isDatabase && !database) database = file;
        else if (!isDatabase && !source) source = file;
        else others.push(file.name);
      }
      Say("drop-message", others.length ? core.notTaken(others.join(", ")) : "");
      if (database) TakeDatabase(database);
      if (source) TakeList(source);
    });

    $("loading").hidden = true;
    $("convert-section").hidden = false;
    $("read-section").hidden = false;
    Preview();
  }

  ModuleBytes()
    .then((wasmBinary) => KorvelConverter({ wasmBinary }))
    .then(Start, (failure) => {
      $("loading").textContent = String(failure);
    });
})();

// The page: the window's fields and buttons over the conversion's module. Every
// rule (names, limits, records, messages) is the module's; this script only
// moves bytes and texts between it and the page.
"use strict";

(function () {
  const kIdleCaption = "Free software by the Korvel team";
  const kBusyCaption = "Now Processing...";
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

  function Save(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function Show(element, text) {
    element.textContent = text || "";
    element.hidden = !text;
  }

  // The next paint, so that a caption set before a long step is seen.
  const NextPaint = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));

  async function Start(core) {
    const texts = core.texts();
    document.documentElement.lang = core.language();
    $("intro").textContent = texts.intro;
    $("convert-heading").textContent = texts.convert;
    $("convert-heading").lang = core.language();
    $("drop-hint").textContent = texts.dropHint;
    $("preview-heading").textContent = texts.preview;
    $("read-heading").textContent = texts.readBack;
    $("pdb-label").textContent = texts.chooseDatabase;
    $("info-heading").textContent = texts.info;
    $("records-heading").textContent = texts.records;
    $("download-list").textContent = texts.downloadList;
    $("offline").textContent = texts.offline;
    $("source-name").placeholder = texts.chosenNone;
    $("pdb-name").placeholder = texts.noDatabaseChosen;

    let list = null; // {name, bytes}
    const kind = () => Number(document.querySelector("input[name=kind]:checked").value);

    function Preview() {
      const lines = $("preview-lines");
      if (!list) {
        Show($("preview-count"), "");
        Show($("preview-warning"), "");
        lines.textContent = "";
        lines.hidden = true;
        return;
      }
      const preview = core.previewList(list.bytes, list.name, kind());
      if (preview.message) {
        Show($("convert-message"), preview.message);
        return;
      }
      Show($("preview-count"), preview.count);
      Show($("preview-warning"), preview.records === 0 ? texts.noRecords : "");
      lines.textContent = preview.listing;
      lines.hidden = preview.records === 0;
    }

    async function TakeList(file) {
      list = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
      $("source-name").value = file.name;
      const names = core.defaultNames(file.name);
      // As the window does: set from the file name, not limited as typing is.
      $("db-name").value = names.databaseName;
      acceptedName = names.databaseName;
      $("output-name").value = names.outputName;
      Show($("db-name-note"), "");
      Show($("convert-message"), "");
      Preview();
    }

    // The database name takes at most 31 bytes of code page 932 as it is
    // typed or pasted; what would not fit is not taken.
    const nameField = $("db-name");
    let acceptedName = nameField.value;
    let composing = false;
    function CheckName() {
      const answer = core.nameBytes(nameField.value);
      if (!answer.message && answer.bytes <= kMaxNameBytes) {
        acceptedName = nameField.value;
        Show($("db-name-note"), "");
        return;
      }
      const caret = Math.max(0, (nameField.selectionStart || 0) - (nameField.value.length - acceptedName.length));
      nameField.value = acceptedName;
      nameField.setSelectionRange(caret, caret);
      Show($("db-name-note"), answer.message || "");
    }
    nameField.addEventListener("compositionstart", () => (composing = true));
    nameField.addEventListener("compositionend", () => {
      composing = false;
      CheckName();
    });
    nameField.addEventListener("input", (event) => {
      if (!composing && !event.isComposing) CheckName();
    });

    async function ConvertList() {
      Show($("convert-message"), "");
      const name = nameField.value;
      const output = $("output-name").value;
      // As the window's button: nothing happens while a field is empty.
      if (!list || name === "" || output === "") return;
      // Measured as "korvel-convert" (User Timing), from the click to the download.
      const started = performance.now();
      const status = $("status");
      status.textContent = kBusyCaption;
      await NextPaint();
      try {
        const written = core.convertList(list.bytes, list.name, kind(), name, output);
        if (written.message) {
          Show($("convert-message"), written.message);
          return;
        }
        Save(written.bytes, output);
        performance.measure("korvel-convert", { start: started });
      } finally {
        status.textContent = kIdleCaption;
      }
    }

    let listBack = null; // {name, bytes}
    async function TakeDatabase(file) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      $("pdb-name").value = file.name;
      const read = core.readDatabase(bytes, file.name);
      listBack = null;
      $("read-result").hidden = !!read.message;
      if (read.message) {
        Show($("read-message"), read.message);
        return;
      }
      Show($("read-message"), read.problems ? read.problems.join("\n") : "");
      $("pdb-info").textContent = read.info;
      $("pdb-count").textContent = read.count;
      $("pdb-lines").textContent = read.listing;
      $("pdb-lines").hidden = read.records === 0;
      if (read.list) listBack = { name: read.listName, bytes: read.list };
      $("download-list").hidden = !listBack;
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

    // A file dropped anywhere: a database is read back, anything else is a list.
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      const file = event.dataTransfer.files[0];
      if (!file) return;
      if (/\.pdb$/i.test(file.name)) TakeDatabase(file);
      else TakeList(file);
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

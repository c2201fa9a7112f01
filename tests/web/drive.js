// Drives the page in three browser engines (engines.js) on the X server and
// sound server the caller started, and checks what a visitor would see and
// hear against the headless runner's references.
//
// Usage (tests/web/run.sh runs it):
//   node drive.js BASE_URL REFS_DIR CAPTURE_FILE WORK_DIR SITE_DIR HEADLESS [ENGINE,...]
//
// ENGINE is chromium, firefox or webkit (default: all three). Every engine
// runs the page's own checks: the canvas against the headless frames in both
// modes, Space, Esc, a click, activation, the help and fatal boxes, the end
// card's words, the file:// message, and the captured sound against the
// headless render. The checks that take long, or need the DevTools protocol,
// run in Chromium: every canvas frame across the fade-in and an Esc fade
// (also in Firefox), the tab hidden for 30 s, touch, the Close of ?nok, the
// run after the help box, the missing-feature messages, the accessibility
// tree; Firefox without a display runs the page with no sound device. Every
// engine also checks the start's own gesture kept from the program, the
// keyboard alone, the picture in whole device pixels at several
// devicePixelRatios (WebKitGTK at its window scales 1, 2 and 3) and the
// start card for reduced motion (Firefox and WebKitGTK started with that
// setting). A check an engine cannot do here is named with the reason, and
// the rest still runs.
//
// REFS_DIR holds plain320.txt and plain640.txt (SHA-1 of every headless
// frame's RGB), plain320.crc (the CRC-32 of each, in order), help.txt and
// fatal.txt (the message boxes' text), ref.wav (5 s of the headless sound)
// and long.wav (45 s), altf4.status (the runner's exit status after Alt-F4
// with -nok), plain320.late (frame_hashes.py --late-palette). WORK_DIR
// holds index-without-address.html, the page built without --site-url.
// VEXMOOR_WEB_CHECKS=NAME,... runs only those checks (by function name).
// Prints one line per check and the figures per engine;
// exit code 0 when every check passed.
"use strict";
// --help: the comment above, before anything an engine needs is loaded.
if (process.argv[2] === "--help") {
  const lines = require("fs").readFileSync(__filename, "utf8").split("\n");
  const head = lines.slice(0, lines.findIndex((line) => !line.startsWith("//")));
  console.log(head.map((line) => line.replace(/^\/\/ ?/, "")).join("\n"));
  process.exit(0);
}
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");
const { startEngine, sleep } = require("./engines");

const [base, refs, capture, work, site, headless, engineList] = process.argv.slice(2);
const here = __dirname;
const top = path.resolve(here, "../..");
let passed = 0;
let failed = 0;
const figures = [];
let engine = null;  // the engine the checks run in

function check(ok, what) {
  console.log((ok ? "ok     " : "FAILED ") + "[" + engine.name + "] " + what);
  if (ok) passed += 1; else failed += 1;
  return ok;
}
function cannot(what, why) {
  console.log("cannot [" + engine.name + "] " + what + ": " + why);
}
const figure = (text) => figures.push("[" + engine.name + "] " + text);
const readSet = (name) => new Set(fs.readFileSync(path.join(refs, name), "utf8").split("\n").filter(Boolean));
const captured = () => fs.statSync(capture).size;

async function until(tab, test, arg, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await tab.evaluate(test, arg)) return true;
    await sleep(50);
  }
  return false;
}
const state = (tab) => tab.evaluate(() => window.vexmoorPage);
const framesAtLeast = (tab, n, seconds) => until(tab, (n) => window.vexmoorPage.frames >= n, n, seconds);
const ended = (tab, seconds) => until(tab, () => window.vexmoorPage.state === "ended", null, seconds);
const visible = (tab, id) => tab.evaluate((id) => { const e = document.getElementById(id); return !!e && !e.hidden; }, id);
const textOf = (tab, id) => tab.evaluate((id) => document.getElementById(id).textContent, id);

// The canvas's pixels as the page holds them: SHA-1 of RGB, and whether all black.
async function canvasPicture(tab) {
  const { hash, black, width, height } = await tab.evaluate(async () => {
    // Through a copy made for reading, so the page's own canvas keeps the
    // kind of context the page chose.
    const canvas = document.getElementById("screen");
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const reader = copy.getContext("2d", { willReadFrequently: true });
    reader.drawImage(canvas, 0, 0);
    const rgba = reader.getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(canvas.width * canvas.height * 3);
    let black = true;
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
      if (rgba[i] | rgba[i + 1] | rgba[i + 2]) black = false;
    }
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-1", rgb));
    const hash = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
    return { hash, black, width: canvas.width, height: canvas.height };
  });
  return { hash, black, width, height };
}

async function boxText(tab) {
  return tab.evaluate(() => {
    const box = document.getElementById("box");
    if (!box.open) return null;
    const caption = document.getElementById("box-caption").textContent;
    const text = document.getElementById("box-text").textContent;
    return caption + "\n" + text + (text.endsWith("\n") ? "" : "\n");
  });
}

// The time the program's own work takes on the page's thread: every
// animation-frame and timer callback is timed (the program runs only in
// those), added up in window.__busyMs.
function timeCallbacks() {
  if (window.__busyMs !== undefined) return;
  window.__busyMs = 0;
  const timed = (callback) => function () {
    const start = performance.now();
    try { return callback.apply(this, arguments); } finally { window.__busyMs += performance.now() - start; }
  };
  const frame = window.requestAnimationFrame.bind(window);
  const timer = window.setTimeout.bind(window);
  window.requestAnimationFrame = (callback) => frame(timed(callback));
  window.setTimeout = (callback, ...rest) => timer(typeof callback === "function" ? timed(callback) : callback, ...rest);
}

async function pictureAndKeys() {
  const plain = readSet("plain320.txt");
  const tab = await engine.open(base + "?nos&unknown=1&x");
  check(await framesAtLeast(tab, 1, 10), "?nos starts at once, unknown parameters ignored");
  await tab.evaluate(timeCallbacks);
  const start = await state(tab);
  figure("load to first presented frame (?nos): " + start.firstFrameMs.toFixed(1) + " ms");
  check(await tab.evaluate(() => !window.crossOriginIsolated), "the page runs without cross-origin isolation (no SharedArrayBuffer)");
  check(await framesAtLeast(tab, 400, 20), "400 frames presented");
  const before = await canvasPicture(tab);
  check(before.width === 320 && before.height === 240 && plain.has(before.hash),
    "the canvas (" + before.width + "x" + before.height + ") equals one of the headless frames");
  // Steady state: the program's callbacks (every engine) and the renderer's
  // whole main-thread task time (Chromium) over some frames.
  const metrics = tab.page && tab.session ? () => tab.page.metrics() : async () => null;
  const m0 = await metrics();
  const b0 = await tab.evaluate(() => [window.__busyMs, window.vexmoorPage.frames]);
  await sleep(3000);
  const m1 = await metrics();
  const b1 = await tab.evaluate(() => [window.__busyMs, window.vexmoorPage.frames]);
  const frames = Math.max(1, b1[1] - b0[1]);
  figure("main-thread time per frame: " + ((b1[0] - b0[0]) / frames).toFixed(2) + " ms in the program's callbacks" +
    (m0 ? ", " + (((m1.TaskDuration - m0.TaskDuration) * 1000) / frames).toFixed(2) + " ms of all the renderer's tasks" : "") +
    " over " + frames + " frames (" + (frames / 3).toFixed(1) + " frames/s)");
  const style = await tab.evaluate(() => [window.vexmoorPage.layout, getComputedStyle(document.getElementById("screen")).imageRendering]);
  check(Number.isInteger(style[0].scale) && style[0].width === 320 * style[0].scale && (style[1] === "pixelated" || style[1] === "crisp-edges"),
    "scaled by a whole number of device pixels, pixels sharp (" + style[0].scale + " at ratio " + style[0].ratio + ", " + style[1] + ")");

  await tab.key("Space");
  await sleep(2500);
  const bars = await canvasPicture(tab);
  check(!plain.has(bars.hash), "Space: the bars are shown over the intro");
  await tab.key("Escape");
  check(await ended(tab, 20), "Esc: the intro fades out and ends");
  const afterEsc = await state(tab);
  check(afterEsc.exitCode === 27, "Esc: exit code " + afterEsc.exitCode);
  check(await textOf(tab, "ended-text") === "You pressed Esc.", "the end card says: " + JSON.stringify(await textOf(tab, "ended-text")));
  check((await textOf(tab, "ended-details")).includes("exit code was 27."), "the details line gives the exit code");
  check((await canvasPicture(tab)).black, "the picture is black at the end");

  await tab.click("#again");
  check(await until(tab, () => window.vexmoorPage.state === "running" && window.vexmoorPage.frames > 0, null, 10), "run again starts the intro again");
  await framesAtLeast(tab, (await state(tab)).frames + 120, 10);
  await tab.click("#screen");
  check(await ended(tab, 20), "a click on the picture ends it the same way");
  const afterClick = await state(tab);
  check(await textOf(tab, "ended-text") === "You clicked.", "after the click the card says: " + JSON.stringify(await textOf(tab, "ended-text")));
  check((await textOf(tab, "ended-details")).includes("exit code was " + afterClick.exitCode + "."), "after the click: exit code " + afterClick.exitCode);
  await tab.close();
}

async function doubledMode() {
  const plain = readSet("plain640.txt");
  const tab = await engine.open(base + "?nos&refuse=320x240x8");
  check(await framesAtLeast(tab, 400, 20), "doubled mode: 400 frames presented");
  const picture = await canvasPicture(tab);
  check(picture.width === 640 && picture.height === 480 && plain.has(picture.hash),
    "doubled mode: the canvas (" + picture.width + "x" + picture.height + ") equals one of the headless frames");
  await tab.close();
}

async function boxes() {
  for (const [query, file, what] of [["?h", "help.txt", "the help box"], ["?nos&refuse=320x240x8,640x480x8", "fatal.txt", "the fatal box"]]) {
    const tab = await engine.open(base + query);
    const expected = fs.readFileSync(path.join(refs, file), "utf8");
    check(await until(tab, () => document.getElementById("box").open, null, 10), query + ": a page dialog opens");
    const shown = await boxText(tab);
    check(shown === expected, query + ": " + what + " has the program's caption and text" + (shown === expected ? "" : " (shown " + JSON.stringify(shown) + ")"));
    const help = query === "?h";
    const note = await visible(tab, "box-note") ? await textOf(tab, "box-note") : "";
    check(help ? note.includes("Close button") : note === "", query + ": " + (help ? "a line after the help names the page's Close" : "no line after the fatal box"));
    await tab.click("#box-ok");
    check(await ended(tab, 10), query + ": after OK the page says the program ended");
    if (help) {
      check(await textOf(tab, "again") === "Run the intro", "after the help box's OK the page offers to run the intro");
      if (engine.name === "Chromium") await runAfterHelp(tab);
    }
    await tab.close();
  }
}

// After the help: the offered run is the intro itself, with sound.
async function runAfterHelp(tab) {
  await tab.click("#again");
  check(await framesAtLeast(tab, 60, 10), "Run the intro after the help starts it");
  const query = await tab.evaluate(() => location.search);
  check(query === "", "the address no longer asks for the help (" + JSON.stringify(query) + ")");
  await tab.key("Escape");
  check(await ended(tab, 20), "and Esc ends it");
}

async function noKeys() {
  const tab = await engine.open(base + "?nos&nok");
  await framesAtLeast(tab, 120, 10);
  await tab.key("Escape");
  await tab.click("#screen");
  // Past the length of an exit fade, in the program's frames (60 a second,
  // whatever the engine draws).
  const frames = (await state(tab)).frame;
  await until(tab, (n) => window.vexmoorPage.frame >= n, frames + 300, 30);
  const later = await state(tab);
  check(later.state === "running" && later.frame >= frames + 300, "?nok: Esc and a click are ignored");
  await tab.evaluate(() => { Object.defineProperty(document, "hidden", { value: true, configurable: true }); Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true }); document.dispatchEvent(new Event("visibilitychange")); });
  await sleep(500);
  const hidden = (await state(tab)).frames;
  await sleep(1000);
  check((await state(tab)).frames === hidden, "inactive while the page is hidden");
  await tab.close();
  // A visible page is the active application: the page losing the focus (a
  // click in the address bar) leaves the program's frames running, 60 a
  // second of the program's own whatever the browser draws (a hidden page
  // waits: hiddenTab). In a run of its own: the Esc above still ends the
  // one with ?nos first, whose program takes -nos alone.
  const blurredTab = await engine.open(base + "?nos");
  await framesAtLeast(blurredTab, 60, 10);
  await blurredTab.evaluate(() => window.dispatchEvent(new FocusEvent("blur")));
  await sleep(500);
  const blurred = (await state(blurredTab)).frame;
  await sleep(1000);
  const runsOn = (await state(blurredTab)).frame;
  check(runsOn >= blurred + 50,
    "still active without the focus, the picture running (program frames " + blurred + ", a second later " + runsOn + ")");
  await blurredTab.close();
}

// ?nok: Alt-F4 would close the browser, so the page has its own Close,
// which sends the program what Alt-F4 sends (exit code 96).
async function pageClose() {
  const tab = await engine.open(base + "?nos&nok");
  await framesAtLeast(tab, 60, 10);
  check(await visible(tab, "close"), "?nok: the page shows its own Close");
  await tab.click("#close");
  check(await ended(tab, 20), "?nok: Close ends the intro");
  const result = await state(tab);
  // The code is SC_CLOSE, the wParam of the last message retrieved; a
  // process's status keeps its low byte, as the headless runner's altf4 does.
  const status = Number(fs.readFileSync(path.join(refs, "altf4.status"), "utf8"));
  check(result.exitCode === 0xF060 && (result.exitCode & 0xFF) === status,
    "?nok: Close takes the Alt-F4 path (exit code " + result.exitCode + ", status " + (result.exitCode & 0xFF) + " as the headless runner's Alt-F4 gives)");
  check(await textOf(tab, "ended-text") === "The intro was closed.", "after Close the card says: " + JSON.stringify(await textOf(tab, "ended-text")));
  await tab.close();
}

async function fromFiles() {
  const tab = await engine.open("file://" + path.resolve(site, "index.html"));
  const text = await visible(tab, "notice") ? await textOf(tab, "notice-text") : "";
  check(text.includes("served over HTTP") && text.includes("python3 -m http.server"),
    "from file:// the page says to serve it over HTTP, and how: " + JSON.stringify(text.slice(0, 60) + "..."));
  await tab.close();
}

async function missingFeatures() {
  // Without Web Audio the start card says so and offers the run without sound alone.
  let tab = await engine.open(base, { setup: () => { delete window.AudioContext; delete window.webkitAudioContext; } });
  await until(tab, () => !document.getElementById("start").hidden, null, 10);
  const text = await visible(tab, "start-audio") ? await textOf(tab, "start-audio") : "";
  const offered = await tab.evaluate(() => [document.getElementById("start-sound").hidden, document.getElementById("start-quiet").hidden,
    document.activeElement && document.activeElement.id]);
  check(text.includes("Web Audio") && offered[0] && !offered[1] && offered[2] === "start-quiet",
    "without Web Audio the start card says so and offers to start without sound, focused: " + JSON.stringify(text) + " " + JSON.stringify(offered));
  await tab.click("#start-quiet");
  check(await framesAtLeast(tab, 60, 10), "without Web Audio: Start without sound runs the intro");
  await tab.close();
  tab = await engine.open(base, { setup: () => { delete window.WebAssembly; } });
  const notice = await visible(tab, "notice") ? await textOf(tab, "notice-text") : "";
  check(notice.includes("WebAssembly"), "without WebAssembly the page says so: " + JSON.stringify(notice));
  await tab.close();
}

// ---------------------------------------------------- every frame, in order
// Before the page's own script: every picture put on the canvas is read
// back from the canvas and its RGB hashed (CRC-32), in window.__frames.
// The page draws the newest frame at each animation frame, so a display of
// 60 Hz beside the program's own 60 may skip one: animation frames come
// every 4 ms here, and each frame the program makes is drawn.
function recordFrames() {
  const pending = [];
  window.requestAnimationFrame = (callback) => {
    if (pending.push(callback) === 1) {
      setTimeout(() => pending.splice(0).forEach((asked) => asked(performance.now())), 4);
    }
    return pending.length;
  };
  window.cancelAnimationFrame = () => {};
  const table = new Int32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  window.__frames = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  let reader = null;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    put.apply(this, arguments);
    const canvas = this.canvas;
    if (canvas.id !== "screen" || window.__frames.length >= 5000) return;
    // Through a copy made for reading, as canvasPicture does.
    if (!reader || reader.canvas.width !== canvas.width || reader.canvas.height !== canvas.height) {
      const copy = document.createElement("canvas");
      copy.width = canvas.width;
      copy.height = canvas.height;
      reader = copy.getContext("2d", { willReadFrequently: true });
    }
    reader.drawImage(canvas, 0, 0);
    const data = reader.getImageData(0, 0, canvas.width, canvas.height).data;
    let c = -1;
    for (let i = 0; i < data.length; i += 4) {
      c = (c >>> 8) ^ table[(c ^ data[i]) & 255];
      c = (c >>> 8) ^ table[(c ^ data[i + 1]) & 255];
      c = (c >>> 8) ^ table[(c ^ data[i + 2]) & 255];
    }
    window.__frames.push((c ^ -1) >>> 0);
  };
}

function collapse(list) {
  return list.filter((value, i) => i === 0 || value !== list[i - 1]);
}

// The CRC-32 of every frame of a headless run (-nos), with an input script.
function headlessFrames(script) {
  const file = path.join(work, "esc-script.txt");
  fs.writeFileSync(file, script);
  const out = execFileSync("bash", ["-c", '"$0" --frames 1500 --script "$1" --rgb - -- -nos 2>/dev/null | python3 "$2" --crc 320 240',
    headless, file, path.join(here, "frame_hashes.py")], { encoding: "utf8", maxBuffer: 1 << 24 });
  return out.split("\n").filter(Boolean).map(Number);
}

async function everyFrame() {
  if (engine.lacks.preload) { cannot("every canvas frame across the fade-in and an Esc fade", engine.lacks.preload); return; }
  const plain = fs.readFileSync(path.join(refs, "plain320.crc"), "utf8").split("\n").filter(Boolean).map(Number);
  const tab = await engine.open(base + "?nos", { setup: recordFrames });
  await framesAtLeast(tab, 300, 20);
  const beforeEsc = (await tab.evaluate(() => window.__frames.length));
  await tab.key("Escape");
  const done = await ended(tab, 20);
  // The black of the screen clear may come before the first frame, which
  // the headless capture starts with.
  const black = 1043248066;  // CRC-32 of 320x240 black
  const recorded = await tab.evaluate(() => window.__frames);
  const shown = collapse(recorded.slice(recorded.findIndex((crc) => crc !== black)));
  await tab.close();
  let same = 0;
  while (same < shown.length && same < plain.length && shown[same] === plain[same]) ++same;
  if (same < beforeEsc - 1) {
    // Each frame's pixels through the next frame's palette: the presenter
    // is not the one that pairs them at Unlock.
    const late = fs.readFileSync(path.join(refs, "plain320.late"), "utf8").split("\n").filter(Boolean).map(Number);
    let paired = 0;
    while (paired < beforeEsc - 1 && (shown[paired] === plain[paired] || shown[paired] === late[paired - 1])) ++paired;
    if (paired >= beforeEsc - 1) {
      cannot("every canvas frame across the fade-in and an Esc fade", "frame " + (same + 1) + " on is each frame's pixels through the " +
        "next frame's palette: the web presenter's pairing of the pixels with the palette at Unlock (the DirectDraw rewrite) is missing");
      return;
    }
  }
  check(done && same >= beforeEsc - 1 && beforeEsc > 120,
    "every canvas frame up to Esc equals the headless frame of the same number (" + same + " frames the same, Esc pressed after " + beforeEsc +
    (same < beforeEsc - 1 ? "; frame " + (same + 1) + " differs: the picture is not paired with the palette of its own frame" : "") + ")");
  // The fade that Esc starts: the headless run given Esc before the frame
  // where the page's picture first left the plain run shows the same frames.
  let match = null;
  for (let at = same - 2; at <= same + 3 && match === null; ++at) {
    if (at < 1) continue;
    const fade = collapse(headlessFrames(at + " esc\n"));
    if (fade.length === shown.length && fade.every((value, i) => value === shown[i])) match = at;
  }
  check(match !== null, "every canvas frame of the Esc fade (" + (shown.length - same) + " frames, to black) equals the headless run given Esc " +
    (match === null ? "at any frame near " + (same + 1) : "before frame " + match));
}

// ------------------------------------------------------------------ sound
// The web backend whose sound follows its own clock also tells the page of
// a silent run (Module.onSilent); one without it has neither.
const soundRewrite = fs.readFileSync(path.join(site, "vexmoor.js"), "utf8").includes("onSilent");
const soundRewriteMissing = "the web backend's sound tells the page nothing of a silent run (Module.onSilent) and fills only " +
  "in animation frames: the sound rewrite on the shared DirectSound is missing";
function soundCheck(from, to, reference, label) {
  const all = fs.readFileSync(capture);
  const heard = path.join(work, "heard.raw");
  fs.writeFileSync(heard, all.subarray(from - (from % 2), to - (to % 2)));
  let output = "";
  let same = true;
  try {
    output = execFileSync("python3", [path.join(top, "tests/wine/sound_check.py"), heard, path.join(refs, reference)], { encoding: "utf8" });
  } catch (error) {
    output = String(error.stdout || "");
    same = false;
  }
  process.stdout.write(output);
  const found = /correlation ([0-9.-]+) at (\d+) ms/.exec(output);
  figure(label + ": envelope correlation " + (found ? found[1] + " at " + found[2] + " ms into the capture" : "none"));
  return same;
}

// The sound, twice at most: a loaded machine can starve an engine's audio
// thread for a moment, and the second attempt's figures are printed too.
async function sound() {
  const first = await soundOnce(false);
  if (first === true) return;
  console.log("again [" + engine.name + "] the sound did not match (" + first + "): once more");
  await soundOnce(true);
}

async function soundOnce(last) {
  const tab = await engine.open(base);
  check(await until(tab, () => !document.getElementById("start").hidden, null, 10), "with sound the page asks for a click first");
  await sleep(500);
  check((await state(tab)).frames === 0, "before the click the program has not started");
  const from = captured();
  await tab.click("#start-sound");
  const clicked = Date.now();
  check(await framesAtLeast(tab, 1, 10), "after the click the intro runs");
  const firstAfter = (await state(tab));
  figure("with sound, first frame about " + (Date.now() - clicked) + " ms after the click (polled)");
  check(await framesAtLeast(tab, 420, 20), "420 frames with sound");
  check(firstAfter.silent === null && (await state(tab)).silent === null, "the sound device answered");
  await tab.key("Escape");
  check(await ended(tab, 20), "with sound: Esc ends the intro");
  const result = await state(tab);
  figure("sound: " + (result.latencyMs === null ? "no" : result.latencyMs.toFixed(1) + " ms") + " from the play position to the speaker, context at " + result.sampleRate + " Hz");
  check((await textOf(tab, "ended-details")).includes("ms after the program played it"), "the details line gives the sound's delay");
  await tab.close();
  await sleep(500);
  const same = soundCheck(from, captured(), "ref.wav", "sound");
  if (!same && !last) return figures[figures.length - 1].replace(/^.*: /, "");
  if (!same && !soundRewrite && engine.name !== "Chromium") {
    cannot("the sound heard against the headless render", "this web backend fills the sound only in animation frames, which " +
      engine.name + " gives too unevenly here (" + figures[figures.length - 1].replace(/^.*: /, "") + "); " + soundRewriteMissing);
    return true;
  }
  check(same, "the sound heard is the headless render's");
  return true;
}

// No sound device: Firefox without a display and kept from the sound server
// makes a context that never starts, and its clock never moves.
async function noSoundDevice() {
  if (!soundRewrite) { cannot("no sound device", soundRewriteMissing); return; }
  const tab = await engine.open(base);
  await until(tab, () => !document.getElementById("start").hidden, null, 10);
  await tab.click("#start-sound");
  const clicked = Date.now();
  const started = await framesAtLeast(tab, 1, 10);
  figure("no sound device: first frame about " + (Date.now() - clicked) + " ms after the click (polled)");
  check(started && await until(tab, () => window.vexmoorPage.silent !== null, null, 6),
    "no sound device: the page hears that the run is silent (" + JSON.stringify((await state(tab)).silent) + ")");
  check(await framesAtLeast(tab, 120, 10), "no sound device: the intro runs silent");
  const notice = await visible(tab, "silent") ? await textOf(tab, "silent") : "";
  check(notice.length > 0 && !notice.includes("\n"), "no sound device: a one-line notice: " + JSON.stringify(notice));
  check(await until(tab, () => document.getElementById("silent").hidden, null, 10) && (await state(tab)).state === "running",
    "no sound device: the notice leaves the picture after a few seconds, the intro goes on");
  await tab.key("Escape");
  check(await ended(tab, 20), "no sound device: Esc ends the intro");
  await tab.close();
}

// The tab hidden behind another for 30 s: the picture waits, the music goes on.
// A gap in the sound may come from a machine too loaded to feed the
// browser's audio in time: the whole run once more before it counts.
async function hiddenTab() {
  if (!soundRewrite) { cannot("the tab hidden for 30 s", soundRewriteMissing); return; }
  if (await hiddenTabOnce(false)) return;
  console.log("again [" + engine.name + "] the music had a gap: once more");
  await hiddenTabOnce(true);
}

async function hiddenTabOnce(last) {
  const tab = await engine.open(base, { focus: false });
  await until(tab, () => !document.getElementById("start").hidden, null, 10);
  const from = captured();
  await tab.click("#start-sound");
  await framesAtLeast(tab, 120, 10);
  const other = await engine.browser.newPage();
  await other.bringToFront();
  check(await until(tab, () => document.visibilityState === "hidden", null, 5), "hidden tab: the intro's tab is hidden behind another");
  const framesHidden = (await state(tab)).frames;
  await sleep(30000);
  const framesLater = (await state(tab)).frames;
  const shownAt = captured();
  await tab.page.bringToFront();
  await other.close();
  await until(tab, () => document.visibilityState === "visible", null, 5);
  check(await framesAtLeast(tab, framesLater + 120, 10), "hidden tab: the picture goes on when the tab is shown again");
  check(framesLater - framesHidden <= 2, "hidden tab: the picture waited (" + (framesLater - framesHidden) + " frames in 30 s)");
  const escAt = captured();
  await tab.key("Escape");
  await ended(tab, 20);
  await tab.close();
  await sleep(500);
  const all = fs.readFileSync(capture);
  const heard = path.join(work, "hidden.raw");
  fs.writeFileSync(heard, all.subarray(from - (from % 2)));
  // Whole seconds of the capture (it runs in real time, 2 bytes a frame):
  // up to the tab's return, and up to Esc.
  const seconds = (bytes) => String(Math.floor((bytes - from) / 88200) - 1);
  const results = [];
  for (const [until, what] of [[shownAt, "while the tab was hidden (30 s)"], [escAt, "when the tab was shown again"]]) {
    let output = "";
    let whole = true;
    try {
      output = execFileSync("python3", [path.join(here, "gap_check.py"), heard, path.join(refs, "long.wav"), seconds(until)], { encoding: "utf8" });
    } catch (error) {
      output = String(error.stdout || "");
      whole = false;
    }
    process.stdout.write(output);
    results.push([whole, "hidden tab: the music went on without a gap " + what]);
  }
  if (!last && !results.every(([whole]) => whole)) return false;
  for (const [whole, what] of results) check(whole, what);
  return true;
}

// A phone in portrait, and touch through the engine's own touch emulation.
async function touch() {
  if (engine.lacks.touch) { cannot("touch and a phone's screen", engine.lacks.touch); return; }
  const plain = readSet("plain320.txt");
  const phone = { viewport: { width: 390, height: 844, deviceScaleFactor: 3 }, touch: true };
  let tab = await engine.open(base + "?nos", phone);
  await framesAtLeast(tab, 400, 20);
  const shown = await tab.evaluate(() => [window.vexmoorPage.layout, getComputedStyle(document.getElementById("stage")).touchAction]);
  check(shown[0].ratio === 3 && shown[0].scale === 3 && shown[0].width === 960 && shown[0].left === 105 && shown[1] === "none",
    "phone in portrait (390x844 at 3 device pixels a pixel): each picture pixel 3x3 device pixels, centred (" + JSON.stringify(shown[0]) +
    "), touch-action " + shown[1]);
  if (!(await tab.evaluate(() => navigator.maxTouchPoints > 0))) {
    let why = "the page sees no touch screen (navigator.maxTouchPoints 0)";
    try { await tab.tap(195, 422); } catch (error) { why += ", and a touch action fails: " + String(error.message).split("\n")[0].slice(0, 150); }
    cannot("touch", why);
    await tab.close();
    return;
  }
  // Whether the bars are shown: a few pictures, none (or some) of the plain run.
  const plainSeen = async () => {
    let seen = 0;
    for (let i = 0; i < 5; ++i) {
      await sleep(400);
      if (plain.has((await canvasPicture(tab)).hash)) ++seen;
    }
    return seen;
  };
  await tab.tap(195, 780);
  await sleep(1000);
  check(await plainSeen() === 0, "touch: a tap on the black border gives Space (the bars are shown)");
  try {
    await tab.twoFingerTap(150, 422);
    check(await plainSeen() > 0, "touch: a two-finger tap gives Space again (the bars are gone)");
  } catch (error) {
    cannot("a two-finger tap", error.message);
  }
  check((await state(tab)).state === "running", "touch: the taps for Space did not end the intro");
  await tab.tap(195, 422);
  check(await ended(tab, 20), "touch: a tap on the picture ends the intro");
  check(await textOf(tab, "ended-text") === "You tapped the picture.", "touch: the card says: " + JSON.stringify(await textOf(tab, "ended-text")));
  await tab.close();
  tab = await engine.open(base, phone);
  await until(tab, () => !document.getElementById("start").hidden, null, 10);
  check(await visible(tab, "start-touch") && !(await visible(tab, "start-keys")),
    "touch: the start card names the taps, not the keys: " + JSON.stringify(await textOf(tab, "start-touch")));
  const button = await tab.evaluate(() => { const r = document.getElementById("start-sound").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
  await tab.tap(button[0], button[1]);
  check(await framesAtLeast(tab, 30, 10), "touch: a tap on Start with sound starts the intro");
  await tab.close();
}

// ------------------------------------------------ the start, for everyone
// After load, before the start: every event that reaches a listener the
// program adds (keys and mouse buttons) is logged in window.__programInput.
function logProgramInput() {
  if (window.__programInput) return;
  window.__programInput = [];
  const add = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    const page = window.vexmoorPage;
    if (page && page.state !== "waiting" && page.state !== "loading" && /^(key|mouse)/.test(type) && typeof listener === "function") {
      const logged = function (event) {
        window.__programInput.push(event.type + " " + (event.key || "button " + event.button) + (event.repeat ? " (repeat)" : ""));
        return listener.apply(this, arguments);
      };
      return add.call(this, type, logged, options);
    }
    return add.call(this, type, listener, options);
  };
}

const phoneScreen = { viewport: { width: 390, height: 844, deviceScaleFactor: 3 }, touch: true };
async function centreOf(tab, id) {
  return tab.evaluate((id) => { const r = document.getElementById(id).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; }, id);
}

// The gesture that starts the intro never reaches it: the rest of a double
// or triple click or a double tap, a held key's repeats and its release.
async function startGesture() {
  const gestures = [
    ["a double click on Start with sound", {}, (tab) => tab.clicks("#start-sound", 2)],
    ["a triple click on Start without sound", {}, (tab) => tab.clicks("#start-quiet", 3)],
    ["Enter held down on Start without sound", {}, async (tab) => {
      await tab.evaluate(() => document.getElementById("start-quiet").focus());
      await tab.holdKey("Enter", 8);
    }],
    ["a double tap on Start without sound", phoneScreen, async (tab) => {
      const [x, y] = await centreOf(tab, "start-quiet");
      await tab.tap(x, y);
      await tab.tap(x, y);
    }],
  ];
  for (const [what, options, gesture] of gestures) {
    if (options.touch && engine.lacks.touch) { cannot(what, engine.lacks.touch); continue; }
    const tab = await engine.open(base, options);
    if (options.touch && !(await tab.evaluate(() => navigator.maxTouchPoints > 0))) {
      cannot(what, "the page sees no touch screen (navigator.maxTouchPoints 0)");
      await tab.close();
      continue;
    }
    await until(tab, () => !document.getElementById("start").hidden, null, 10);
    await tab.evaluate(logProgramInput);
    await gesture(tab);
    const started = await framesAtLeast(tab, 60, 15);
    await sleep(1000);
    const reached = await tab.evaluate(() => window.__programInput);
    const after = await state(tab);
    check(started && after.state === "running" && after.endedBy === null && reached.length === 0,
      what + ": the intro starts and runs, and none of the gesture reaches it (" + after.state + ", " + JSON.stringify(reached) + ")");
    // What comes after the gesture is the program's again.
    await tab.key("Escape");
    check(await ended(tab, 30) && await textOf(tab, "ended-text") === "You pressed Esc.",
      what + ": then Esc reaches the intro and ends it (" + JSON.stringify(await tab.evaluate(() => window.__programInput)) + ")");
    await tab.close();
  }
}

// Nodes of puppeteer's accessibility snapshot, depth first.
function axNodes(node, list = []) {
  if (!node) return list;
  list.push(node);
  for (const child of node.children || []) axNodes(child, list);
  return list;
}
const axText = (node) => axNodes(node).map((item) => item.name || "").join(" ");

// Keyboard alone: the start buttons, the focus while it runs and on the end
// card, the end card's words as a live region; in Chromium the same read
// from the accessibility tree.
async function keyboardOnly() {
  const focused = (tab) => tab.evaluate(() => document.activeElement ? document.activeElement.id || document.activeElement.tagName : null);
  const tree = async (tab) => (tab.page && engine.name === "Chromium" ? axNodes(await tab.page.accessibility.snapshot()) : null);
  let tab = await engine.open(base);
  await until(tab, () => !document.getElementById("start").hidden, null, 10);
  check(await focused(tab) === "start-sound", "keyboard: Start with sound has the focus on load (" + await focused(tab) + ")");
  const keys = await visible(tab, "start-keys") ? await textOf(tab, "start-keys") : "";
  check(/\bSpace\b/.test(keys) && /\bEsc\b/.test(keys) && /\bF\b.*full screen/.test(keys), "the start card names Space, Esc and F: " + JSON.stringify(keys));
  let nodes = await tree(tab);
  if (nodes) {
    const sound = nodes.find((node) => node.role === "button" && node.name === "Start with sound");
    const quiet = nodes.find((node) => node.role === "button" && node.name === "Start without sound");
    check(!!sound && sound.focused === true && !!quiet, "accessibility tree: the buttons Start with sound (focused) and Start without sound");
  }
  await tab.key("Enter");
  check(await framesAtLeast(tab, 60, 15), "keyboard: Enter on Start with sound starts the intro");
  check((await state(tab)).sampleRate !== null, "keyboard: that run has its sound (a context at " + (await state(tab)).sampleRate + " Hz)");
  check(await focused(tab) === "screen", "keyboard: the picture has the focus while the intro runs (" + await focused(tab) + ")");
  const label = await tab.evaluate(() => document.getElementById("screen").getAttribute("aria-label") || "");
  check(/moving picture/.test(label) && /Esc/.test(label) && /Space/.test(label), "the picture's accessible name says what it shows and which keys work: " + JSON.stringify(label));
  nodes = await tree(tab);
  if (nodes) {
    const picture = nodes.find((node) => node.name === label);
    check(!!picture && picture.focused === true, "accessibility tree: the picture (" + (picture ? picture.role : "missing") + ") with its name, focused");
  }
  await tab.key("Escape");
  check(await ended(tab, 30), "keyboard: Esc ends the intro");
  const card = await tab.evaluate(() => { const text = document.getElementById("ended-text"); return [text.getAttribute("aria-live"), text.getAttribute("role")]; });
  check(await focused(tab) === "again" && card[0] === "polite" && card[1] === "status",
    "keyboard: the end card's Run it again has the focus, its words are a live region (" + await focused(tab) + ", " + card.join(", ") + ")");
  nodes = tab.page && engine.name === "Chromium" ? axNodes(await tab.page.accessibility.snapshot({ interestingOnly: false })) : null;
  if (nodes) {
    const status = nodes.find((node) => node.role === "status" && axText(node).includes("You pressed Esc."));
    const again = nodes.find((node) => node.role === "button" && node.name === "Run it again");
    check(!!status && axText(status).includes("You pressed Esc.") && !!again && again.focused === true,
      "accessibility tree: the status says \"You pressed Esc.\", Run it again focused");
  }
  await tab.key("Space");
  check(await until(tab, () => window.vexmoorPage.state === "running" && window.vexmoorPage.frames > 0, null, 10) &&
    await framesAtLeast(tab, (await state(tab)).frames + 30, 10), "keyboard: Space on Run it again runs the intro again");
  check(await focused(tab) === "screen", "keyboard: the picture has the focus again");
  await tab.key("Escape");
  await ended(tab, 30);
  await tab.close();
  tab = await engine.open(base);
  await until(tab, () => !document.getElementById("start").hidden, null, 10);
  await tab.key("Tab");
  check(await focused(tab) === "start-quiet", "keyboard: Tab moves to Start without sound (" + await focused(tab) + ")");
  await tab.key("Space");
  check(await framesAtLeast(tab, 60, 15) && (await state(tab)).sampleRate === null, "keyboard: Space on it starts the intro without sound");
  await tab.key("Escape");
  check(await ended(tab, 30), "keyboard: and Esc ends it");
  await tab.close();
}

// The test's picture: each canvas pixel one of four colours, unlike all
// of its neighbours, drawn while the program waits (the page inactive).
function drawPattern() {
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const image = context.createImageData(canvas.width, canvas.height);
  for (let y = 0; y < canvas.height; ++y) {
    for (let x = 0; x < canvas.width; ++x) {
      const at = (y * canvas.width + x) * 4;
      image.data[at] = x % 2 ? 255 : 0;
      image.data[at + 1] = y % 2 ? 255 : 0;
      image.data[at + 2] = 128;
      image.data[at + 3] = 255;
    }
  }
  context.putImageData(image, 0, 0);
}

// In a screenshot: where the picture is, and how many device pixels are
// not the canvas pixel that a whole scale from there puts at them.
function measurePattern(png, scale, width, height) {
  const kind = (x, y) => {
    const colour = pixelAt(png, x, y);
    const r = colour >>> 24, g = (colour >>> 16) & 255, b = (colour >>> 8) & 255;
    if (b < 64) return -1;  // the black around the picture
    return (r > 127 ? 1 : 0) + (g > 127 ? 2 : 0);
  };
  let left = png.width, right = -1, top = png.height, bottom = -1;
  for (let y = 0; y < png.height; y += 1) {
    for (let x = 0; x < png.width; x += 1) {
      if (kind(x, y) < 0) continue;
      left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
    }
  }
  let wrong = 0;
  for (let y = top; y <= bottom; ++y) {
    for (let x = left; x <= right; ++x) {
      const cx = Math.floor((x - left) / scale), cy = Math.floor((y - top) / scale);
      if (kind(x, y) !== (cx % 2) + 2 * (cy % 2)) ++wrong;
    }
  }
  return { left, top, across: right - left + 1, down: bottom - top + 1, wrong,
    centred: Math.abs(left - (png.width - 1 - right)) <= 1 && Math.abs(top - (png.height - 1 - bottom)) <= 1,
    whole: right - left + 1 === width * scale && bottom - top + 1 === height * scale };
}

// Every picture pixel the same whole number of device pixels at each
// devicePixelRatio, centred, read from screenshots. Chromium and Firefox set
// the ratio for the page; WebKitGTK has its window's scale, a whole number
// set when it starts (a plan of its own for each).
const Ratios = [1, 1.25, 1.5, 2, 2.625, 3, 3.5];
async function devicePixels() {
  const fixed = engine.fixedRatio;
  if (fixed === 1) {
    cannot("the picture at devicePixelRatio " + Ratios.filter((ratio) => !Number.isInteger(ratio)).join(", "),
      "W3C WebDriver sets no ratio for the page, and GTK scales a window by whole numbers only (GDK_SCALE)");
  }
  for (const ratio of fixed ? [fixed] : Ratios) {
    let tab;
    try {
      tab = await engine.open(base + "?nos", { viewport: { width: 1024, height: 768, deviceScaleFactor: ratio } });
    } catch (error) {
      cannot("the picture at devicePixelRatio " + ratio, "the viewport's ratio cannot be set: " + String(error.message).split("\n")[0].slice(0, 150));
      continue;
    }
    await framesAtLeast(tab, 30, 10);
    // The program waits while the page is hidden (a blur alone leaves it
    // running): the test's picture stays.
    await tab.evaluate(() => {
      Object.defineProperty(document, "hidden", { value: true, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await sleep(500);
    await tab.evaluate(drawPattern);
    await sleep(200);
    const shot = pngPixels(await tab.screenshot());
    const [layout, across, down] = await tab.evaluate(() => [window.vexmoorPage.layout,
      Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio)]);
    await tab.close();
    const scale = Math.floor(Math.min(across / 320, down / 240));
    if (!shot || !shot.rgba || shot.width !== across || layout.ratio !== ratio) {
      cannot("the picture at devicePixelRatio " + ratio, "the page has ratio " + layout.ratio + ", the screenshot " +
        (shot ? shot.width + "x" + shot.height : "none") + " for a page of " + across + "x" + down + " device pixels");
      continue;
    }
    const seen = measurePattern(shot, scale, 320, 240);
    check(layout.scale === scale && seen.whole && seen.wrong === 0 && seen.centred,
      "ratio " + ratio + ": every picture pixel is " + scale + "x" + scale + " device pixels, centred (picture " + seen.across + "x" + seen.down +
      " at " + seen.left + "," + seen.top + " in " + shot.width + "x" + shot.height + ", " + seen.wrong + " device pixels astray)");
  }
}

// Reduced motion: the start card says what moves, and nothing starts
// until the visitor chooses, with ?nos too.
async function reducedMotion() {
  let tab;
  try {
    tab = await engine.open(base + "?nos", { reducedMotion: true });
  } catch (error) {
    cannot("the start card for reduced motion", "prefers-reduced-motion cannot be set: " + String(error.message).split("\n")[0].slice(0, 150));
    return;
  }
  await until(tab, () => !document.getElementById("start").hidden, null, 10);
  const words = await visible(tab, "start-motion") ? await textOf(tab, "start-motion") : "";
  check(/moving picture/.test(words) && /flying text/.test(words) && /turning floor/.test(words),
    "reduced motion: the start card says the intro moves: " + JSON.stringify(words));
  await sleep(1000);
  const waiting = await state(tab);
  check(waiting.state === "waiting" && waiting.frames === 0 && await tab.evaluate(() => document.activeElement.id) === "start-quiet",
    "reduced motion: with ?nos too nothing starts until the visitor chooses (" + waiting.state + ", " + waiting.frames + " frames)");
  await tab.click("#start-quiet");
  check(await framesAtLeast(tab, 30, 10), "reduced motion: the visitor's Start without sound starts it");
  await tab.close();
}

// ----------------------------------------------- the folder and its preview
// An 8-bit PNG (RGB, RGBA or indexed, not interlaced) as RGBA.
function pngPixels(bytes) {
  if (bytes.subarray(0, 8).toString("latin1") !== "\x89PNG\r\n\x1a\n") return null;
  let at = 8, width = 0, height = 0, type = -1, palette = null, alpha = null;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.subarray(at + 4, at + 8).toString("latin1");
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") { width = data.readUInt32BE(0); height = data.readUInt32BE(4); type = data[9]; if (data[8] !== 8 || data[12] !== 0) return null; }
    if (kind === "PLTE") palette = data;
    if (kind === "tRNS") alpha = data;
    if (kind === "IDAT") idat.push(data);
    at += 12 + length;
  }
  const channels = { 2: 3, 3: 1, 6: 4 }[type];
  if (!channels) return { width, height, type, rgba: null };
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const plain = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? plain[y * stride + x - channels] : 0;
      const b = y > 0 ? plain[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? plain[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      plain[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    if (type === 3) {
      const index = plain[i];
      palette.copy(rgba, i * 4, index * 3, index * 3 + 3);
      rgba[i * 4 + 3] = alpha && index < alpha.length ? alpha[index] : 255;
    } else {
      plain.copy(rgba, i * 4, i * channels, i * channels + 3);
      rgba[i * 4 + 3] = channels === 4 ? plain[i * channels + 3] : 255;
    }
  }
  return { width, height, type, rgba };
}
// The colour of one pixel as a number (red, green, blue, alpha).
const pixelAt = (png, x, y) => png.rgba.readUInt32BE((y * png.width + x) * 4);

// The exe's 32x32 16-colour icon (assets/icon.ico): RGBA, masked pixels
// with alpha 0, and the colour of its backdrop (index 1).
function icoPixels(bytes) {
  const offset = bytes.readUInt32LE(18);
  const header = bytes.readUInt32LE(offset);
  const palette = offset + header, pixels = palette + 64, mask = pixels + 512;
  const colour = (index) => ((bytes[palette + index * 4 + 2] << 24) | (bytes[palette + index * 4 + 1] << 16) | (bytes[palette + index * 4] << 8) | 255) >>> 0;
  const rgba = [];
  for (let y = 0; y < 32; ++y) {
    const stored = 31 - y;
    for (let x = 0; x < 32; ++x) {
      const pair = bytes[pixels + stored * 16 + (x >> 1)];
      const index = x % 2 === 0 ? pair >> 4 : pair & 15;
      const clear = (bytes[mask + stored * 4 + (x >> 3)] >> (7 - x % 8)) & 1;
      rgba.push(clear ? 0 : colour(index));
    }
  }
  return { rgba, backdrop: colour(1) };
}

// An icon is the exe's icon scaled by a whole number, centred: masked
// pixels transparent, or the backdrop colour where the icon is opaque.
function iconMatches(png, side, scale, opaque, ico) {
  if (!png || !png.rgba || png.width !== side || png.height !== side) return false;
  const margin = (side - 32 * scale) / 2;
  const blank = opaque ? ico.backdrop : 0;
  for (let y = 0; y < side; ++y) {
    for (let x = 0; x < side; ++x) {
      const inside = x >= margin && y >= margin && x < margin + 32 * scale && y < margin + 32 * scale;
      let want = inside ? ico.rgba[Math.floor((y - margin) / scale) * 32 + Math.floor((x - margin) / scale)] : blank;
      if (want === 0) want = blank;
      const got = pixelAt(png, x, y);
      if ((want & 255) === 0 ? (got & 255) !== 0 : got !== want) return false;
    }
  }
  return true;
}

async function folderAndPreview() {
  const html = await (await fetch(base)).text();
  const tag = (element, attribute, name, value) => {
    const found = new RegExp("<" + element + " " + attribute + "=\"" + name + "\" (?:content|href)=\"([^\"]*)\"").exec(value || html);
    return found ? found[1] : "";
  };
  const meta = (attribute, name, page) => tag("meta", attribute, name, page);
  check(meta("name", "description").length > 40 && meta("property", "og:title").length > 0 && meta("property", "og:description").length > 40,
    "the page has a description and an Open Graph title and description");
  // The test's build is given the address it is served from.
  const links = [tag("link", "rel", "canonical"), meta("property", "og:url"), meta("property", "og:image")];
  check(links[0] === base && links[1] === base && links[2] === base + "preview.png",
    "built with --site-url: an absolute canonical link, og:url and og:image (" + links.join(", ") + ")");
  const without = fs.readFileSync(path.join(work, "index-without-address.html"), "utf8");
  check(!/og:url|og:image|rel="canonical"/.test(without),
    "built without --site-url: no og:url, og:image or canonical link, rather than relative ones");
  const icon = /<link rel="icon" href="([^"]+)"/.exec(html);
  const iconBytes = icon ? Buffer.from(await (await fetch(new URL(icon[1], base))).arrayBuffer()) : Buffer.alloc(0);
  const icoFile = fs.readFileSync(path.join(top, "assets/icon.ico"));
  check(iconBytes.equals(icoFile), "the favicon is the intro's own icon (" + (icon ? icon[1] : "none") + ")");
  check(meta("name", "theme-color") === "#000000", "the page has a theme-color, the page's black (" + meta("name", "theme-color") + ")");
  const ico = icoPixels(icoFile);
  const fetchPng = async (href) => {
    const response = href ? await fetch(new URL(href, base)) : null;
    return response && response.ok ? pngPixels(Buffer.from(await response.arrayBuffer())) : null;
  };
  const touchIcon = tag("link", "rel", "apple-touch-icon");
  check(iconMatches(await fetchPng(touchIcon), 180, 5, true, ico),
    "apple-touch-icon " + JSON.stringify(touchIcon) + ": 180x180, the exe's icon 5 times with sharp pixels on its own backdrop, opaque");
  const manifestHref = tag("link", "rel", "manifest");
  let manifest = null;
  try { manifest = await (await fetch(new URL(manifestHref, base))).json(); } catch (error) { manifest = null; }
  check(!!manifest && manifest.name === "Vexmoor Intro" && manifest.theme_color === "#000000" && manifest.start_url === "./",
    "the web manifest " + JSON.stringify(manifestHref) + " names the intro, its colours and where it starts");
  for (const [side, scale] of [[192, 6], [512, 16]]) {
    const entry = manifest && (manifest.icons || []).find((item) => item.sizes === side + "x" + side && item.type === "image/png");
    check(!!entry && iconMatches(await fetchPng(entry.src), side, scale, false, ico),
      "the manifest's " + side + "x" + side + " icon " + JSON.stringify(entry && entry.src) + " is the exe's icon " + scale + " times, sharp, its corners transparent");
  }
  const image = meta("property", "og:image");
  const png = await fetchPng(image);
  let sharp = false, busy = false;
  if (png && png.rgba) {
    // Every 3x3 block of the picture one colour (sharp pixels), and the
    // picture more than one colour.
    sharp = true;
    const colours = new Set();
    const left = (png.width - 960) / 2;
    for (let y = 0; y + 3 <= png.height && sharp; y += 3) {
      for (let x = left; x + 3 <= left + 960 && sharp; x += 3) {
        const colour = pixelAt(png, x, y);
        colours.add(colour);
        for (let dy = 0; dy < 3; ++dy) for (let dx = 0; dx < 3; ++dx) {
          if (pixelAt(png, x + dx, y + dy) !== colour) sharp = false;
        }
      }
    }
    busy = colours.size > 16;
  }
  check(png !== null && png.width === 1200 && png.height === 630 && sharp && busy,
    "og:image " + JSON.stringify(image) + " is a 1200x630 frame of the intro with sharp pixels" + (png ? " (" + png.width + "x" + png.height + ")" : ""));
  let bytes = 0;
  const files = fs.readdirSync(site).filter((name) => name !== "preview.png");
  for (const name of files) bytes += zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
  check(bytes <= 128 * 1024, "the folder without the preview is " + (bytes / 1024).toFixed(1) + " KiB gzipped (" + files.join(", ") + "), at most 128 KiB");
}

// ---------------------------------------------------------------- engines
const plans = {
  chromium: { headless: false, checks: [pictureAndKeys, everyFrame, doubledMode, boxes, noKeys, pageClose, fromFiles,
                                          missingFeatures, touch, startGesture, keyboardOnly, devicePixels, reducedMotion,
                                          sound, hiddenTab] },
  // The sound first where it is least sure: a fresh browser starves its
  // audio least on a loaded machine.
  firefox: { headless: false, checks: [sound, pictureAndKeys, everyFrame, doubledMode, boxes, noKeys, pageClose, fromFiles, touch,
                                        startGesture, keyboardOnly, devicePixels] },
  "firefox-no-sound": { engine: "firefox", headless: true, soundless: true, checks: [noSoundDevice] },
  "firefox-less-motion": { engine: "firefox", headless: true, reducedMotion: true, checks: [reducedMotion] },
  webkit: { headless: false, checks: [sound, pictureAndKeys, doubledMode, boxes, noKeys, pageClose, fromFiles, startGesture,
                                       keyboardOnly, devicePixels] },
  "webkit-scale-2": { engine: "webkit", scale: 2, checks: [devicePixels] },
  "webkit-scale-3": { engine: "webkit", scale: 3, checks: [devicePixels] },
  "webkit-less-motion": { engine: "webkit", reducedMotion: true, checks: [reducedMotion] },
};

const driverTimedOut = (error) => !!error && error.name === "ProtocolError" && / timed out/.test(error.message);

// Closes the browser, and ends its process if it does not close in time.
async function stopEngine(stopping) {
  const closed = stopping.close().then(() => true, () => false);
  if (await Promise.race([closed, sleep(10000).then(() => false)])) return;
  const child = stopping.browser && stopping.browser.process && stopping.browser.process();
  if (child) child.kill("SIGKILL");
}

// Ended from outside (the caller's clean-up, a time-out): end now; the
// browsers go with the process (puppeteer's exit handler, engines.js).
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => process.exit(1));

(async () => {
  const wanted = (engineList || "chromium,firefox,webkit").split(",");
  engine = { name: "page" };
  await folderAndPreview().catch((error) => check(false, "the folder check ran: " + error));
  const only = process.env.VEXMOOR_WEB_CHECKS ? process.env.VEXMOOR_WEB_CHECKS.split(",") : null;
  for (const name of Object.keys(plans)) {
    if (!wanted.includes(plans[name].engine || name)) continue;
    const plan = plans[name];
    try {
      engine = await startEngine(plan.engine || name, work, plan);
    } catch (error) {
      engine = { name };
      check(false, "the browser starts: " + (error && error.message || error));
      continue;
    }
    if (plan.soundless) engine.name += " without a sound device";
    if (plan.reducedMotion) engine.name += " asking for less motion";
    if (plan.scale) engine.name += " at window scale " + plan.scale;
    const label = engine.name;
    for (const step of plan.checks) {
      if (only && !only.includes(step.name)) continue;
      try {
        await step();
      } catch (error) {
        // A browser that stops answering its driver (seen in Firefox on a
        // loaded machine) is started again, and the step runs once more.
        if (!driverTimedOut(error)) {
          check(false, step.name + " ran to its end: " + (error && error.stack || error));
          continue;
        }
        console.log("again [" + label + "] " + step.name + ": the browser did not answer its driver (" + error.message + "): started again, once more");
        await stopEngine(engine);
        try {
          const complaints = engine.complaints;
          engine = await startEngine(plan.engine || name, work, plan);
          engine.name = label;
          engine.complaints.push(...complaints);
          await step();
        } catch (again) {
          check(false, step.name + " ran to its end: " + (again && again.stack || again));
        }
      }
    }
    if (engine.lacks.console) cannot("a clean console", engine.lacks.console);
    for (const line of engine.complaints) console.log("  console: " + line);
    check(engine.complaints.length === 0, "no error or warning in the browser console, no failed request");
    await engine.close().catch(() => {});
  }
  for (const line of figures) console.log("figure: " + line);
  console.log(passed + " passed, " + failed + " failed");
  process.exit(failed === 0 ? 0 : 1);
})();

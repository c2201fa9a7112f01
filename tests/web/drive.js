// Drives the page in the system's chromium (with a window, on the X server
// and sound server the caller started) and checks what a visitor would see
// and hear against the headless runner's references.
//
//   node drive.js BASE_URL REFS_DIR CAPTURE_FILE WORK_DIR
//
// REFS_DIR holds plain320.txt and plain640.txt (SHA-1 of every headless
// frame's RGB), help.txt and fatal.txt (the headless runner's message-box
// text) and ref.wav (the headless sound). Prints one line per check and the
// figures; exit code 0 when every check passed.
"use strict";
const crypto = require("crypto");
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");

const [base, refs, capture, work] = process.argv.slice(2);
const here = __dirname;
const top = path.resolve(here, "../..");
let passed = 0;
let failed = 0;
const complaints = [];  // console errors and warnings, failed requests
const figures = [];

function check(ok, what) {
  console.log((ok ? "ok     " : "FAILED ") + what);
  if (ok) passed += 1; else failed += 1;
  return ok;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const readSet = (name) => new Set(fs.readFileSync(path.join(refs, name), "utf8").split("\n").filter(Boolean));

async function open(browser, query, setup) {
  const page = await browser.newPage();
  page.on("console", (message) => {
    const type = message.type();
    if (type === "error" || type === "warn" || type === "warning") complaints.push(query + ": " + type + ": " + message.text());
  });
  page.on("pageerror", (error) => complaints.push(query + ": page error: " + error.message));
  page.on("requestfailed", (request) => complaints.push(query + ": request failed: " + request.url()));
  page.on("response", (response) => {
    if (response.status() >= 400) complaints.push(query + ": HTTP " + response.status() + " " + response.url());
  });
  // A window on a bare X server may not get the system's focus: the page is
  // told it has it, as a visitor's focused tab does.
  const session = await page.createCDPSession();
  await session.send("Emulation.setFocusEmulationEnabled", { enabled: true });
  if (setup) await page.evaluateOnNewDocument(setup);
  await page.goto(base + query, { waitUntil: "load" });
  return page;
}

async function until(page, test, arg, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await page.evaluate(test, arg)) return true;
    await sleep(50);
  }
  return false;
}
const state = (page) => page.evaluate(() => window.vexmoorPage);
const framesAtLeast = (page, n, seconds) => until(page, (n) => window.vexmoorPage.frames >= n, n, seconds);
const ended = (page, seconds) => until(page, () => window.vexmoorPage.state === "ended", null, seconds);

// The canvas's pixels as the page holds them: SHA-1 of RGB, and whether all black.
async function canvasPicture(page) {
  const { data, width, height } = await page.evaluate(() => {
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
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
    }
    let text = "";
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return { data: btoa(text), width: canvas.width, height: canvas.height };
  });
  const bytes = Buffer.from(data, "base64");
  return { hash: crypto.createHash("sha1").update(bytes).digest("hex"), black: bytes.every((b) => b === 0), width, height };
}

async function boxText(page) {
  return page.evaluate(() => {
    const box = document.getElementById("box");
    if (!box.open) return null;
    const caption = document.getElementById("box-caption").textContent;
    const text = document.getElementById("box-text").textContent;
    return caption + "\n" + text + (text.endsWith("\n") ? "" : "\n");
  });
}

async function endedNote(page) {
  return page.evaluate(() => document.getElementById("ended").hidden ? "" : document.getElementById("ended-text").textContent);
}

async function pictureAndKeys(browser) {
  const plain = readSet("plain320.txt");
  const page = await open(browser, "?nos&unknown=1&x");
  check(await framesAtLeast(page, 1, 10), "?nos starts at once, unknown parameters ignored");
  const start = await state(page);
  figures.push("load to first presented frame (?nos): " + start.firstFrameMs.toFixed(1) + " ms");
  check(await page.evaluate(() => !window.crossOriginIsolated), "the page runs without cross-origin isolation");
  check(await framesAtLeast(page, 400, 20), "400 frames presented");
  const before = await canvasPicture(page);
  check(before.width === 320 && before.height === 240 && plain.has(before.hash),
    "the canvas (" + before.width + "x" + before.height + ") equals one of the headless frames");
  // Steady state: the renderer's main-thread task time over some frames.
  const m0 = await page.metrics();
  const f0 = (await state(page)).frames;
  await sleep(3000);
  const m1 = await page.metrics();
  const f1 = (await state(page)).frames;
  const perFrame = ((m1.TaskDuration - m0.TaskDuration) * 1000) / Math.max(1, f1 - f0);
  figures.push("main-thread time per frame: " + perFrame.toFixed(2) + " ms over " + (f1 - f0) + " frames (" +
    ((f1 - f0) / 3).toFixed(1) + " frames/s)");
  const style = await page.evaluate(() => [document.getElementById("screen").style.width, getComputedStyle(document.getElementById("screen")).imageRendering]);
  check(parseInt(style[0], 10) % 320 === 0 && style[1] === "pixelated", "scaled by a whole number, pixels sharp (" + style.join(", ") + ")");

  await page.keyboard.press("Space");
  await sleep(2500);
  const bars = await canvasPicture(page);
  check(!plain.has(bars.hash), "Space: the bars are shown over the intro");
  await page.keyboard.press("Escape");
  check(await ended(page, 20), "Esc: the intro fades out and ends");
  const afterEsc = await state(page);
  check(afterEsc.exitCode === 0 || afterEsc.exitCode === 27, "Esc: exit code " + afterEsc.exitCode);
  check((await endedNote(page)).includes("exit code " + afterEsc.exitCode), "the page says the intro ended, with its exit code");
  check((await canvasPicture(page)).black, "the picture is black at the end");

  await page.click("#again");
  check(await until(page, () => window.vexmoorPage.state === "running" && window.vexmoorPage.frames > 0, null, 10), "run again starts the intro again");
  await framesAtLeast(page, (await state(page)).frames + 120, 10);
  await page.click("#screen");
  check(await ended(page, 20), "a click on the picture ends it the same way");
  const afterClick = await state(page);
  check((await endedNote(page)).includes("exit code " + afterClick.exitCode), "after the click: exit code " + afterClick.exitCode);
  await page.close();
}

async function doubledMode(browser) {
  const plain = readSet("plain640.txt");
  const page = await open(browser, "?nos&refuse=320x240x8");
  check(await framesAtLeast(page, 400, 20), "doubled mode: 400 frames presented");
  const picture = await canvasPicture(page);
  check(picture.width === 640 && picture.height === 480 && plain.has(picture.hash),
    "doubled mode: the canvas (" + picture.width + "x" + picture.height + ") equals one of the headless frames");
  await page.close();
}

async function boxes(browser) {
  for (const [query, file, what] of [["?h", "help.txt", "the help box"], ["?nos&refuse=320x240x8,640x480x8", "fatal.txt", "the fatal box"]]) {
    const page = await open(browser, query);
    const expected = fs.readFileSync(path.join(refs, file), "utf8");
    check(await until(page, () => document.getElementById("box").open, null, 10), query + ": a page dialog opens");
    const shown = await boxText(page);
    check(shown === expected, query + ": " + what + " has the program's caption and text" + (shown === expected ? "" : " (shown " + JSON.stringify(shown) + ")"));
    await page.click("#box-ok");
    check(await ended(page, 10), query + ": after OK the page says the program ended");
    await page.close();
  }
}

async function noKeys(browser) {
  const page = await open(browser, "?nos&nok");
  await framesAtLeast(page, 120, 10);
  await page.keyboard.press("Escape");
  await page.click("#screen");
  const frames = (await state(page)).frames;
  await sleep(2000);
  const later = await state(page);
  check(later.state === "running" && later.frames > frames + 60, "?nok: Esc and a click are ignored");
  // The page losing the focus deactivates the program: it waits, and the
  // picture stands still, until the focus comes back.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent("blur")));
  await sleep(500);
  const paused = (await state(page)).frames;
  await sleep(1000);
  const stillPaused = (await state(page)).frames;
  await page.evaluate(() => window.dispatchEvent(new FocusEvent("focus")));
  await sleep(1000);
  const resumed = (await state(page)).frames;
  check(stillPaused === paused && resumed > stillPaused + 30,
    "inactive without the focus, active again with it (frames " + paused + ", " + stillPaused + ", " + resumed + ")");
  await page.evaluate(() => { Object.defineProperty(document, "hidden", { value: true, configurable: true }); Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true }); document.dispatchEvent(new Event("visibilitychange")); });
  await sleep(500);
  const hidden = (await state(page)).frames;
  await sleep(1000);
  check((await state(page)).frames === hidden, "inactive while the page is hidden");
  await page.close();
}

async function missingFeatures(browser) {
  for (const [name, setup] of [["Web Audio", () => { delete window.AudioContext; delete window.webkitAudioContext; }],
                               ["WebAssembly", () => { delete window.WebAssembly; }]]) {
    const page = await open(browser, "", setup);
    const text = await page.evaluate(() => document.getElementById("notice").hidden ? "" : document.getElementById("notice-text").textContent);
    check(text.includes(name), "without " + name + " the page says so: " + JSON.stringify(text));
    await page.close();
  }
}

async function sound(browser) {
  const silentBytes = fs.statSync(capture).size;
  let quiet = true;
  try { execFileSync("python3", [path.join(here, "silence_check.py"), capture, String(silentBytes)], { stdio: "inherit" }); } catch (error) { quiet = false; }
  check(quiet && silentBytes > 0, "the runs with ?nos were silent (" + silentBytes + " bytes captured)");
  const page = await open(browser, "");
  check(await until(page, () => !document.getElementById("start").hidden, null, 10), "with sound the page asks for a click first");
  await sleep(500);
  check((await state(page)).frames === 0, "before the click the program has not started");
  const from = fs.statSync(capture).size;
  await page.click("#start");
  check(await framesAtLeast(page, 420, 20), "after the click the intro runs");
  await page.keyboard.press("Escape");
  check(await ended(page, 20), "with sound: Esc ends the intro");
  const result = await state(page);
  figures.push("sound: " + (result.latencyMs === null ? "no" : result.latencyMs.toFixed(1) + " ms") + " from the play position to the speaker, context at " + result.sampleRate + " Hz");
  check((await page.evaluate(() => document.getElementById("ended-sound").textContent)).includes("ms from the play position"), "the closing note gives the output latency");
  await page.close();
  await sleep(500);
  const all = fs.readFileSync(capture);
  const heard = path.join(work, "heard.raw");
  fs.writeFileSync(heard, all.subarray(from - (from % 2)));
  let same = true;
  try { execFileSync("python3", [path.join(top, "tests/wine/sound_check.py"), heard, path.join(refs, "ref.wav")], { stdio: "inherit" }); } catch (error) { same = false; }
  check(same, "the sound heard is the headless render's");
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: false,
    userDataDir: path.join(work, "profile"),
    args: ["--no-sandbox", "--no-first-run", "--no-default-browser-check", "--password-store=basic",
           "--disable-gpu", "--window-position=0,0", "--window-size=1024,768"],
  });
  try {
    await pictureAndKeys(browser);
    await doubledMode(browser);
    await boxes(browser);
    await noKeys(browser);
    await missingFeatures(browser);
    await sound(browser);
  } catch (error) {
    check(false, "the test ran to its end: " + (error && error.stack || error));
  } finally {
    await browser.close();
  }
  for (const line of complaints) console.log("  console: " + line);
  check(complaints.length === 0, "no error or warning in the browser console, no failed request");
  for (const line of figures) console.log("figure: " + line);
  console.log(passed + " passed, " + failed + " failed");
  process.exit(failed === 0 ? 0 : 1);
})();

// The page in real time whatever the browser's frame rate: Chromium and
// Firefox given 30, 50, 60, 75, 120, 144 and 240 animation frames a second
// by a stand-in put in before the page's scripts, at their own rate, and
// Chromium with its frame cap removed. After 20 s from the first frame the
// program has run 60 frames a second within 2, each picture sampled was
// shown within 2 frames of its moment and is the headless frame of its
// number. WebKitGTK at its own rate (its driver runs no script before the
// page's, so the program's frame is read from outside, every 250 ms): the
// same 60 a second within 2. Then a minute with sound in Chromium: the picture keeps real time
// within a frame, and so does the sound's clock but for its device's rate.
// Then the sound device: Chromium and Firefox without one (the notice within
// 1.5 s of the click, the picture running, no latency claimed), and in
// Chromium a context suspended from outside (the notice, then the music
// back at the next key) and a blurred page (the picture runs on).
//
// Usage (tests/web/run.sh runs it with VEXMOOR_WEB_RATES=1):
//   node rates.js BASE_URL WORK_DIR HEADLESS [ENGINE,...]
//
// Prints one line per run and check; exit code 0 when every check passed.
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
const { execFileSync, spawn } = require("child_process");
const { startEngine, sleep } = require("./engines");

const [base, work, headless, engineList] = process.argv.slice(2);
const here = __dirname;
const Seconds = 20;
const MostOff = 2;  // frames
const Rates = [30, 50, 60, 75, 120, 144, 240, null];  // null: the browser's own
let passed = 0, failed = 0;

function check(ok, what) {
  console.log((ok ? "ok     " : "FAILED ") + what);
  if (ok) passed += 1; else failed += 1;
  return ok;
}

// In the page, before its scripts: animation frames at `hz` a second (all
// callbacks asked for so far, together, on a grid of the period), or the
// browser's own; after each, the program's frame shown and, every 200 ms,
// the CRC-32 of the canvas's RGB, in window.__samples as [ms, frame, crc or
// -1, sound clock in ms or -1].
function standIn(hz) {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  window.__samples = [];
  let reader = null, lastCrc = -1e9;
  function sample() {
    const page = window.vexmoorPage;
    const canvas = document.getElementById("screen");
    if (!page || !page.frame || !canvas) return;
    const now = performance.now();
    let crc = -1;
    if (now - lastCrc >= 200 && canvas.width === 320) {
      lastCrc = now;
      if (!reader) {
        const copy = document.createElement("canvas");
        copy.width = 320;
        copy.height = 240;
        reader = copy.getContext("2d", { willReadFrequently: true });
      }
      reader.drawImage(canvas, 0, 0);
      const data = reader.getImageData(0, 0, 320, 240).data;
      let c = -1;
      for (let i = 0; i < data.length; i += 4) {
        c = (c >>> 8) ^ table[(c ^ data[i]) & 255];
        c = (c >>> 8) ^ table[(c ^ data[i + 1]) & 255];
        c = (c >>> 8) ^ table[(c ^ data[i + 2]) & 255];
      }
      crc = (c ^ -1) >>> 0;
    }
    const context = window.__context;
    const clock = context && context.state === "running" ? context.currentTime * 1000 : -1;
    if (window.__samples.length < 100000) window.__samples.push([now, page.frame, crc, clock]);
  }
  // The page's context, for its clock.
  const Context = window.AudioContext;
  if (Context) {
    window.AudioContext = function (options) {
      const context = new Context(options);
      window.__context = context;
      return context;
    };
    window.AudioContext.prototype = Context.prototype;
  }
  if (hz === null) {
    const native = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => native((time) => { callback(time); sample(); });
    return;
  }
  const period = 1000 / hz;
  let pending = [], timer = 0;
  function tick() {
    timer = 0;
    const now = performance.now();
    for (const callback of pending.splice(0)) callback(now);
    sample();
  }
  window.requestAnimationFrame = (callback) => {
    pending.push(callback);
    if (!timer) {
      const now = performance.now();
      timer = setTimeout(tick, (Math.floor(now / period) + 1) * period - now);
    }
    return pending.length;
  };
  window.cancelAnimationFrame = () => {};
}

function headlessCrcs(frames) {
  const out = execFileSync("bash", ["-c", '"$0" --frames "$1" --rgb - -- -nos 2>/dev/null | python3 "$2" --crc 320 240',
    headless, String(frames), path.join(here, "frame_hashes.py")], { encoding: "utf8", maxBuffer: 1 << 24 });
  return out.split("\n").filter(Boolean).map(Number);
}

// An X server of its own for a browser (no window covers another's page,
// which a browser may count as hidden); ended with the process.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
      { stdio: ["ignore", "ignore", "ignore", "pipe"] });
    process.on("exit", () => server.kill());
    let number = "";
    server.stdio[3].on("data", (data) => {
      number += data.toString();
      if (number.includes("\n")) resolve({ server, display: ":" + number.trim() });
    });
    server.on("exit", () => reject(new Error("Xvfb ended")));
    setTimeout(() => reject(new Error("Xvfb did not start")), 10000);
  });
}

// One run: the page at `hz` in its own browser; the samples after Seconds.
async function runAt(name, hz, extraArgs, label) {
  const dir = path.join(work, "rates-" + name + "-" + label.replace(/[^a-z0-9]+/gi, "-"));
  fs.mkdirSync(dir, { recursive: true });
  const x = await startXvfb();
  const engine = await startEngine(name, dir, { args: extraArgs, display: x.display }).catch((error) => {
    x.server.kill();
    throw error;
  });
  try {
    const tab = await engine.open(base + "?nos", { setup: standIn, setupArg: hz });
    const end = Date.now() + (Seconds + 4) * 1000;
    while (Date.now() < end) await sleep(500);
    const samples = await tab.evaluate(() => window.__samples);
    await tab.close();
    return samples;
  } finally {
    await engine.close().catch(() => {});
    x.server.kill();
  }
}

// WebKitGTK at its own rate: the program's frame read by the driver (its
// open runs no stand-in).
async function webkitOwnRate() {
  const samples = [];
  await inBrowser("webkit", "own-rate", {}, base + "?nos", async (tab) => {
    const end = Date.now() + (Seconds + 4) * 1000;
    while (Date.now() < end) {
      const [now, frame] = await tab.evaluate(() => [performance.now(), (window.vexmoorPage && window.vexmoorPage.frame) || 0]);
      if (frame > 0) samples.push([now, frame, -1, -1]);
      await sleep(250);
    }
  });
  return samples;
}

// The program's frames over Seconds against 60 a second, for an engine whose
// pictures are read from outside: a sample's frame is the last one drawn,
// late by up to one of the engine's own frames, so the drift is the change of
// the median of frame less real time between the first and the last two
// seconds.
function judgeCount(label, samples) {
  if (!samples || samples.length < 40) return check(false, label + ": the page showed no frames");
  const t0 = samples[0][0];
  const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
  const offset = (from) => median(samples.filter(([t]) => t - t0 >= from && t - t0 < from + 2000).map(([t, f]) => f - (t - t0) * 0.06));
  const drift = offset(Seconds * 1000 - 2000) - offset(0);
  const drawn = samples.length;
  return check(Math.abs(drift) <= MostOff,
    label + ": over " + Seconds + " s the program's frames moved " + (drift >= 0 ? "+" : "") + drift.toFixed(1) +
    " from 60 a second (" + drawn + " readings of the frame shown)");
}

function judge(label, samples, reference) {
  if (!samples || samples.length < 10) return check(false, label + ": the page showed no frames");
  const [t0, f0] = samples[0];
  let worst = 0, wrong = null, compared = 0;
  for (const [t, frame, crc] of samples) {
    worst = Math.max(worst, Math.abs(frame - (f0 + (t - t0) * 60 / 1000)));
    if (crc >= 0 && frame <= reference.length) {
      ++compared;
      if (reference[frame - 1] !== crc && wrong === null) wrong = frame;
    }
  }
  const within = samples.filter(([t]) => t - t0 <= Seconds * 1000);
  const [tLast, fLast] = within[within.length - 1];
  const ran = fLast - f0, expected = (tLast - t0) * 60 / 1000;
  const shown = within.length;
  const line = label + ": " + shown + " pictures drawn in " + ((tLast - t0) / 1000).toFixed(2) + " s; the program ran " + ran +
    " frames where real time is " + expected.toFixed(1) + " (" + (ran - expected >= 0 ? "+" : "") + (ran - expected).toFixed(1) +
    "); the picture at most " + worst.toFixed(1) + " frames off its moment; " + compared + " pictures sampled";
  return check(Math.abs(ran - expected) <= MostOff && Seconds * 1000 - (tLast - t0) < 500 && worst <= MostOff && wrong === null,
    line + (wrong === null ? ", each the headless frame of its number" : "; frame " + wrong + " is not the headless frame"));
}

// A minute with sound (Chromium, started by a click): the picture against
// real time, and the context's clock against it.
async function withSound() {
  const dir = path.join(work, "rates-sync");
  fs.mkdirSync(dir, { recursive: true });
  const engine = await startEngine("chromium", dir, {});
  try {
    const tab = await engine.open(base, { setup: standIn, setupArg: 144 });
    const end = Date.now() + 10000;
    while (Date.now() < end && !(await tab.evaluate(() => !document.getElementById("start").hidden))) await sleep(100);
    await tab.click("#start-sound");
    await sleep(63000);
    const samples = (await tab.evaluate(() => window.__samples)).filter((s) => s[3] >= 0);
    await tab.close();
    if (samples.length < 100) return check(false, "a minute with sound: the sound's clock never ran");
    const t0 = samples[0][0];
    const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
    const at = (from) => {
      const window = samples.filter(([t]) => t - t0 >= from && t - t0 < from + 2000);
      return [median(window.map(([t, f]) => f - t * 0.06)), median(window.map(([t, , , c]) => (c - t) * 0.06))];
    };
    const [p0, s0] = at(1000), [p1, s1] = at(58000);
    const picture = p1 - p0, sound = s1 - s0;
    const span = 57;
    const line = "a minute with sound: over " + span + " s the picture moved " + picture.toFixed(2) + " frames from real time, the " +
      "sound's clock " + sound.toFixed(2) + " (" + (sound / (span * 60) * 1e6).toFixed(0) + " ppm); picture less sound " + (picture - sound).toFixed(2);
    return check(Math.abs(picture) <= 1 && Math.abs(picture - sound) <= 1 + span * 60 * 500e-6, line);
  } finally {
    await engine.close().catch(() => {});
  }
}

// A browser of its own on an X server of its own, for `use(tab)`.
async function inBrowser(name, label, options, url, use) {
  const dir = path.join(work, "device-" + name + "-" + label);
  fs.mkdirSync(dir, { recursive: true });
  const x = await startXvfb();
  let engine = null;
  try {
    engine = await startEngine(name, dir, { ...options, display: x.display });
    const tab = await engine.open(url, { setup: standIn, setupArg: null });
    await use(tab);
    await tab.close();
  } finally {
    if (engine) await engine.close().catch(() => {});
    x.server.kill();
  }
}

const pageState = (tab) => tab.evaluate(() => window.vexmoorPage);
async function waitFor(tab, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await tab.evaluate(test)) return true;
    await sleep(25);
  }
  return false;
}
async function clickStart(tab) {
  await waitFor(tab, () => !document.getElementById("start").hidden, 10);
  await tab.click("#start-sound");
  return Date.now();
}

// No sound device (the browser kept from the sound server): the notice
// within 1.5 s of the click, the picture running from the first frame, and
// no latency claimed at the end.
async function noDevice(name) {
  const title = (name === "chromium" ? "Chromium" : "Firefox") + " without a sound device";
  await inBrowser(name, "none", { soundless: true }, base, async (tab) => {
    const clicked = await clickStart(tab);
    const told = await waitFor(tab, () => window.vexmoorPage.silent !== null, 5);
    const took = Date.now() - clicked;
    const first = await pageState(tab);
    const firstMs = first.firstFrameMs === null ? null : first.firstFrameMs;
    await sleep(1000);
    const later = await pageState(tab);
    check(told && took <= 1500, title + ": the silent notice " + took + " ms after the click (" + JSON.stringify(later.silent) + ")");
    check(firstMs !== null && later.frame - first.frame >= 50,
      title + ": the picture runs meanwhile (" + (later.frame - first.frame) + " frames in the second after the notice)");
    await tab.key("Escape");
    await waitFor(tab, () => window.vexmoorPage.state === "ended", 20);
    const ended = await pageState(tab);
    const details = await tab.evaluate(() => document.getElementById("ended-details").textContent);
    check(ended.state === "ended" && ended.latencyMs === null && !details.includes("ms from the play position"),
      title + ": no latency claimed where nothing played: " + JSON.stringify(details));
  });
}

// Chromium with sound: the context suspended from outside stops the music
// and shows the notice; the next gesture (a key) resumes it and the music
// comes back. A blur of the page leaves the picture running.
async function suspendedAndBlurred() {
  await inBrowser("chromium", "suspend", {}, base, async (tab) => {
    await clickStart(tab);
    await waitFor(tab, () => window.vexmoorPage.frame > 120, 10);
    const before = await pageState(tab);
    check(before.silent === null, "Chromium with sound: the sound device answered");
    await tab.evaluate(() => window.__context.suspend());
    const told = await waitFor(tab, () => window.vexmoorPage.silent !== null, 3);
    check(told, "Chromium: a suspended context shows the notice (" + JSON.stringify((await pageState(tab)).silent) + ")");
    const pressed = Date.now();
    await tab.page.keyboard.press("Shift");
    const back = await waitFor(tab, () => window.vexmoorPage.silent === null && window.vexmoorPage.soundBack > 0, 5);
    check(back, "Chromium: the next gesture resumes it and the sound is back " + (Date.now() - pressed) + " ms after the key");
    const frame = (await pageState(tab)).frame;
    await tab.evaluate(() => window.dispatchEvent(new Event("blur")));
    await sleep(1000);
    const after = (await pageState(tab)).frame;
    check(after - frame >= 50, "Chromium: the page blurred keeps its picture running (" + (after - frame) + " frames in a second)");
  });
}

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => process.exit(1));

(async () => {
  const reference = headlessCrcs((Seconds + 8) * 60);
  const wanted = (engineList || "chromium,firefox,webkit").split(",");
  const runs = [];
  for (const name of ["chromium", "firefox"]) {
    if (!wanted.includes(name)) continue;
    for (const hz of Rates) runs.push({ name, hz, args: [], label: (hz === null ? "its own rate" : hz + " Hz") });
    if (name === "chromium") {
      runs.push({ name, hz: null, args: ["--disable-frame-rate-limit", "--disable-gpu-vsync"], label: "its frame cap removed" });
    }
  }
  // Four browsers at a time, each in a window of its own.
  for (let i = 0; i < runs.length; i += 4) {
    const batch = runs.slice(i, i + 4);
    const results = await Promise.all(batch.map((run) => runAt(run.name, run.hz, run.args, run.label).catch((error) => error)));
    batch.forEach((run, k) => {
      const label = (run.name === "chromium" ? "Chromium" : "Firefox") + " at " + run.label;
      if (results[k] instanceof Error) check(false, label + ": the run ended early: " + results[k].message);
      else judge(label, results[k], reference);
    });
  }
  if (wanted.includes("webkit")) {
    await webkitOwnRate().then((samples) => judgeCount("WebKitGTK at its own rate", samples))
      .catch((error) => check(false, "WebKitGTK at its own rate: the run ended early: " + error.message));
  }
  if (wanted.includes("chromium")) await withSound().catch((error) => check(false, "a minute with sound ran: " + error.message));
  for (const name of ["chromium", "firefox"]) {
    if (wanted.includes(name)) await noDevice(name).catch((error) => check(false, name + " without a sound device ran: " + error.message));
  }
  if (wanted.includes("chromium")) {
    await suspendedAndBlurred().catch((error) => check(false, "the suspended context and the blur ran: " + error.message));
  }
  console.log(passed + " passed, " + failed + " failed");
  process.exit(failed === 0 ? 0 : 1);
})();

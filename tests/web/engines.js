// Loaded by drive.js (require), not run. The three browser engines behind
// one small interface, so that drive.js states each check once:
//
//   engine = await startEngine(name, work)   name: chromium, firefox, webkit
//   tab = await engine.open(url, { setup, setupArg, viewport, touch, focus, reducedMotion })
//   tab.evaluate(fn, arg)  tab.key("Escape" | "Space" | "Enter" | "Tab")  tab.click(selector)
//   tab.clicks(selector, count)  tab.holdKey(key, repeats)  tab.tap(x, y)
//   tab.twoFingerTap(x, y)  tab.screenshot()  tab.close()
//   engine.complaints   console errors and warnings, failed requests
//   engine.lacks        what this engine cannot do here, and why
//   engine.close()
//
// Chromium and Firefox ESR through puppeteer-core (Chromium over its
// DevTools protocol, Firefox over WebDriver BiDi); WebKitGTK through
// WebKitWebDriver, plain W3C WebDriver over HTTP (no client library).
"use strict";
const fs = require("fs");
const path = require("path");
const { spawn } = require("child_process");
const net = require("net");
const puppeteer = require("puppeteer-core");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ------------------------------------------------------------ puppeteer
function watch(page, complaints, label) {
  page.on("console", (message) => {
    const type = message.type();
    if (type === "error" || type === "warn" || type === "warning") complaints.push(label() + ": " + type + ": " + message.text());
  });
  page.on("pageerror", (error) => complaints.push(label() + ": page error: " + (error && error.message || error)));
  page.on("requestfailed", (request) => complaints.push(label() + ": request failed: " + request.url()));
  page.on("response", (response) => {
    if (response.status() >= 400) complaints.push(label() + ": HTTP " + response.status() + " " + response.url());
  });
}

async function puppeteerEngine(name, options) {
  // Every call the tests make answers within seconds: a minute without an
  // answer is a browser that stopped answering, and drive.js starts it again.
  const browser = await puppeteer.launch({ protocolTimeout: 60000, ...options });
  const complaints = [];
  const cdp = name === "chromium";
  const engine = {
    name: cdp ? "Chromium" : "Firefox",
    browser,
    complaints,
    lacks: {},
    async open(url, { setup, setupArg, viewport, touch, focus = true, reducedMotion = false } = {}) {
      const page = await browser.newPage();
      const label = () => url.replace(/^.*\//, "/");
      watch(page, complaints, label);
      let session = null;
      if (cdp) {
        session = await page.createCDPSession();
        // A window on a bare X server may not get the system's focus: the
        // page is told it has it, as a visitor's focused tab does (which
        // also keeps it visible: focus false for a tab to be hidden).
        if (focus) await session.send("Emulation.setFocusEmulationEnabled", { enabled: true });
      } else {
        await page.bringToFront();
      }
      if (viewport || touch) {
        await page.setViewport({ width: 1024, height: 768, ...viewport, hasTouch: !!touch, isMobile: !!touch });
      }
      if (setup) await page.evaluateOnNewDocument(setup, setupArg);
      // A browser started with reduced motion in its settings needs no emulation.
      if (reducedMotion && !engine.reducedMotion) await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
      await page.goto(url, { waitUntil: "load" });
      return {
        page,
        session,
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        // Under BiDi "Space" is not a key name; the character is.
        key: (key) => page.keyboard.press(key === "Space" && !cdp ? " " : key),
        click: (selector) => page.click(selector),
        clicks: (selector, count) => page.click(selector, { count }),
        // The key pressed, held for its repeats, and released.
        async holdKey(key, repeats) {
          await page.keyboard.down(key);
          for (let i = 0; i < repeats; ++i) { await sleep(60); await page.keyboard.down(key); }
          await sleep(60);
          await page.keyboard.up(key);
        },
        tap: (x, y) => page.touchscreen.tap(x, y),
        screenshot: async () => Buffer.from(await page.screenshot({ type: "png" })),
        async twoFingerTap(x, y) {
          if (!cdp) throw new Error("two touches at once need the DevTools protocol");
          const points = [{ x, y, id: 1 }, { x: x + 40, y, id: 2 }];
          await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points });
          await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
        },
        close: () => page.close(),
      };
    },
    close: () => browser.close(),
  };
  return engine;
}

// ------------------------------------------------------------ WebDriver
const ElementKey = "element-6066-11e4-a52e-4f735466cecf";
const WebDriverKeys = { Escape: "\uE00C", Space: " ", Enter: "\uE007", Tab: "\uE004" };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// scale: GTK's whole-number window scale (GDK_SCALE), the page's
// devicePixelRatio; reducedMotion: GTK's animations off in the settings the
// browser reads, which WebKitGTK gives the page as prefers-reduced-motion.
async function webkitEngine(work, { scale = 1, reducedMotion = false, base = process.env } = {}) {
  const port = await freePort();
  // The driver starts the browser with its own environment: the caller's
  // X display and sound server.
  const env = { ...base };
  if (scale !== 1) env.GDK_SCALE = String(scale);
  if (reducedMotion) {
    env.XDG_CONFIG_HOME = path.join(work, "gtk-less-motion");
    fs.mkdirSync(path.join(env.XDG_CONFIG_HOME, "gtk-3.0"), { recursive: true });
    fs.writeFileSync(path.join(env.XDG_CONFIG_HOME, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
  }
  const driver = spawn("WebKitWebDriver", ["--port=" + port, "--host=127.0.0.1"], { stdio: "ignore", env });
  process.on("exit", () => driver.kill());
  const root = "http://127.0.0.1:" + port;
  let sessionId = null;
  async function command(method, where, body) {
    const response = await fetch(root + where, {
      method,
      headers: { "Content-Type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.value && answer.value.error) throw new Error("WebDriver " + where + ": " + answer.value.error + ": " + answer.value.message);
    return answer.value;
  }
  for (let i = 0; ; ++i) {
    try { await command("GET", "/status"); break; } catch (error) {
      if (i > 100) { driver.kill(); throw new Error("WebKitWebDriver did not answer"); }
      await sleep(100);
    }
  }
  const opened = await command("POST", "/session", {
    capabilities: { alwaysMatch: {
      browserName: "MiniBrowser",
      "webkitgtk:browserOptions": {
        binary: "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
        args: ["--automation"],
      },
    } },
  });
  sessionId = opened.sessionId;
  const session = (where) => "/session/" + sessionId + where;
  const script = (fn) => "return (" + fn.toString() + ").apply(null, arguments);";
  const complaints = [];
  return {
    name: "WebKitGTK",
    complaints,
    // The page's ratio is the window's scale, set when the browser starts.
    fixedRatio: scale,
    reducedMotion,
    lacks: {
      console: "W3C WebDriver over HTTP has no console log: page errors are gathered from the page's error events once it has loaded",
      preload: "W3C WebDriver runs no script before the page's own: checks that must hook the page before it starts are not run here",
      touch: "W3C WebDriver sets no touch screen or window size for the page here",
      metrics: "no main-thread task figures over W3C WebDriver: the program's own callbacks are timed instead",
    },
    async open(url) {
      await command("POST", session("/url"), { url });
      // What the page reports after load: its error events.
      await command("POST", session("/execute/sync"), {
        script: "window.__errors = []; window.addEventListener('error', function (e) { window.__errors.push(String(e.message)); });" +
                "window.addEventListener('unhandledrejection', function (e) { window.__errors.push(String(e.reason)); });",
        args: [],
      });
      const evaluate = (fn, arg) => command("POST", session("/execute/sync"), { script: script(fn), args: [arg === undefined ? null : arg] });
      return {
        evaluate,
        async key(key) {
          const value = WebDriverKeys[key] || key;
          await command("POST", session("/actions"), { actions: [{ type: "key", id: "keys", actions: [
            { type: "keyDown", value }, { type: "keyUp", value }] }] });
        },
        async click(selector) {
          const element = await command("POST", session("/element"), { using: "css selector", value: selector });
          await command("POST", session("/element/" + element[ElementKey] + "/click"), {});
        },
        async clicks(selector, count) {
          const element = await command("POST", session("/element"), { using: "css selector", value: selector });
          const presses = [{ type: "pointerMove", duration: 0, origin: { [ElementKey]: element[ElementKey] }, x: 0, y: 0 }];
          for (let i = 0; i < count; ++i) presses.push({ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 });
          await command("POST", session("/actions"), { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: presses }] });
          await command("DELETE", session("/actions"));
        },
        async holdKey(key, repeats) {
          const value = WebDriverKeys[key] || key;
          const presses = [{ type: "keyDown", value }];
          for (let i = 0; i < repeats; ++i) presses.push({ type: "pause", duration: 60 }, { type: "keyDown", value });
          presses.push({ type: "pause", duration: 60 }, { type: "keyUp", value });
          await command("POST", session("/actions"), { actions: [{ type: "key", id: "keys", actions: presses }] });
        },
        screenshot: async () => Buffer.from(await command("GET", session("/screenshot")), "base64"),
        tap() { throw new Error("no touch actions here"); },
        twoFingerTap() { throw new Error("no touch actions here"); },
        async close() {
          const errors = await evaluate(() => window.__errors || []);
          for (const error of errors) complaints.push(url.replace(/^.*\//, "/") + ": page error: " + error);
          await command("POST", session("/url"), { url: "about:blank" });
        },
      };
    },
    async close() {
      try { await command("DELETE", session("")); } catch (error) { /* the browser has gone already */ }
      driver.kill();
    },
  };
}

// soundless: the browser is kept from the sound server (a machine without
// a sound device). reducedMotion: Firefox or WebKitGTK started with the
// visitor's setting for less motion (neither has media emulation over its
// driver). scale: WebKitGTK's window scale (its devicePixelRatio). args:
// more command-line switches for Chromium; display: the X display to show
// it on (the caller's DISPLAY by default).
async function startEngine(name, work, { headless = false, soundless = false, reducedMotion = false, scale = 1, args = [],
                                         display } = {}) {
  let env = soundless ? { ...process.env, PULSE_SERVER: "unix:" + path.join(work, "no-sound-server"), XDG_RUNTIME_DIR: path.join(work, "no-sound") } : process.env;
  if (display) env = { ...env, DISPLAY: display };
  if (name === "webkit") return webkitEngine(work, { scale, reducedMotion, base: env });
  if (name === "chromium") {
    return puppeteerEngine(name, {
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      headless,
      env,
      userDataDir: path.join(work, "chromium-profile"),
      args: ["--no-sandbox", "--no-first-run", "--no-default-browser-check", "--password-store=basic",
             "--disable-gpu", "--window-position=0,0", "--window-size=1024,768",
             // A file:// page may be opened next to the served one.
             "--allow-file-access-from-files", ...args],
    });
  }
  const engine = await puppeteerEngine(name, {
    browser: "firefox",
    executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
    headless,
    env,
    userDataDir: path.join(work, (headless ? "firefox-headless-profile" : "firefox-profile") + (reducedMotion ? "-less-motion" : "")),
    args: ["--width=1024", "--height=768"],
    extraPrefsFirefox: {
      // Sound starts with the test's click, as with a visitor's.
      "media.autoplay.default": 0,
      "media.autoplay.blocking_policy": 0,
      ...(reducedMotion ? { "ui.prefersReducedMotion": 1 } : {}),
    },
  });
  engine.reducedMotion = reducedMotion;
  return engine;
}

module.exports = { startEngine, sleep };

// Loaded by the link of the web tree's vexmoor_web_contract (--pre-js), not run.
// What the page backend touches of a browser page, for a run in Node: a
// window and document that take listeners, no canvas (the contract reads the
// pictures through Module.onPicture instead), the page's animation frames on
// a timer, an AudioContext whose clock is the real one (or stands still),
// whose blocks end when their time is over, and the page's window for the
// silent event.
(function () {
  var origin = performance.now();
  var listening = {addEventListener: function () {}, removeEventListener: function () {}};
  // The page's window keeps its listeners (Emscripten passes useCapture as a
  // number, which Node's own EventTarget refuses).
  var listeners = {};
  globalThis.window = {
    addEventListener: function (type, listener) { (listeners[type] = listeners[type] || []).push(listener); },
    removeEventListener: function (type, listener) {
      var kept = listeners[type] || [], at = kept.indexOf(listener);
      if (at >= 0) kept.splice(at, 1);
    },
    dispatchEvent: function (event) {
      (listeners[event.type] || []).slice().forEach(function (listener) { listener(event); });
      return true;
    },
  };
  globalThis.document = {
    querySelector: function () { return listening; },
    getElementById: function () { return listening; },
    addEventListener: listening.addEventListener,
    removeEventListener: listening.removeEventListener,
    hidden: false,
    visibilityState: "visible",
  };
  globalThis.location = {search: ""};
  Module["makeContext"] = function (still) {
    var context = {
      state: "running", sampleRate: 44100, baseLatency: 0, outputLatency: 0, destination: {},
      get currentTime() { return still ? 0.25 : (performance.now() - origin) / 1000; },
      createBuffer: function (channels, frames, rate) {
        return { duration: frames / rate, copyToChannel: function () {} };
      },
      createBufferSource: function () {
        var source = {
          buffer: null, onended: null, timer: null,
          connect: function () {},
          start: function (when) {
            var ms = Math.max(0, (when + source.buffer.duration - context.currentTime) * 1000);
            source.timer = setTimeout(function () { if (source.onended) source.onended(); }, ms);
          },
          stop: function () { clearTimeout(source.timer); }
        };
        return source;
      }
    };
    return context;
  };
  // The page's frames, as a display gives them: at each multiple of
  // frameDelayMs (a hidden page draws almost none), whenever asked, and never
  // two in one period. A timer may fire a little before its time (Node
  // rounds to whole milliseconds) or long after it (a loaded machine): the
  // frame waits for its boundary, and the next one is a whole period on.
  Module["frameDelayMs"] = 16;
  var lastFrameMs = -1;  // the boundary of the last frame given
  var requests = {}, nextRequest = 1;
  function elapsed() { return performance.now() - origin; }
  globalThis.requestAnimationFrame = function (callback) {
    var period = Module["frameDelayMs"], id = nextRequest++;
    var at = (Math.floor(Math.max(elapsed(), lastFrameMs) / period) + 1) * period;
    function arm() {
      var wait = at - elapsed();
      if (wait > 0) {
        requests[id] = setTimeout(arm, Math.ceil(wait));
        return;
      }
      delete requests[id];
      lastFrameMs = Math.max(lastFrameMs, at);
      callback(performance.now());
    }
    requests[id] = setTimeout(arm, Math.ceil(at - elapsed()));
    return id;
  };
  globalThis.cancelAnimationFrame = function (id) {
    clearTimeout(requests[id]);
    delete requests[id];
  };
  Module["silentReasons"] = [];
  window.addEventListener("vexmoor:silent", function (event) { Module["silentReasons"].push(event.detail.reason); });
})();

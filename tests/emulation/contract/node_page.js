// What the page backend touches of a browser page, for a run in Node: a
// window and document that take listeners, no canvas, animation frames on a
// timer. The contract reads the pictures through Module.onPicture instead.
var listening = {addEventListener: function() {}, removeEventListener: function() {}};
globalThis.window = globalThis;
globalThis.addEventListener = listening.addEventListener;
globalThis.removeEventListener = listening.removeEventListener;
globalThis.document = {
  querySelector: function() { return listening; },
  getElementById: function() { return listening; },
  addEventListener: listening.addEventListener,
  removeEventListener: listening.removeEventListener,
  hidden: false,
  visibilityState: "visible",
};
globalThis.location = {search: ""};
globalThis.requestAnimationFrame = function(callback) { return setTimeout(function() { callback(Date.now()); }, 1); };

/*
 * Builds the pages that the fixture's web server hands the installed program. The plain test page
 * has the background colour that the screenshot checks look for. It reports "loaded", "replies"
 * and each clientJS2 message by synchronous POST /report, then polls GET /command every 200 ms.
 * The policy page makes the same kinds of serverJS calls, but a Content-Security-Policy may block
 * its requests, so it stores its results in config.ini's [policy] section through serverJS
 * writeini, where the policy test reads them. programPolicyPage puts that script either inline or
 * behind a same-origin policy.js reference.
 */
#pragma once
// The page the test server hands the program: a plain background in the
// colour the screenshot looks for, and a script that reports to the server
// what the program gives it.

#include <string>

namespace orvane::testing {

// The page's XMLHttpRequests are synchronous, so each report reaches the server before the script
// goes on. The "replies" entries come in call order, which the test compares as one joined string;
// writeini comes before readini, so the read returns "第一" rather than the "none" default.
inline std::string programTestPage() {
  // In the fuzzer, `state >>>= 0` keeps the xorshift state an unsigned 32-bit number, so one seed
  // always gives the same cases. There are more than rounds cases: the empty text, every proper
  // prefix of one full envelope, eleven broken texts, the rounds themselves, one envelope of about
  // a megabyte, and six arguments that are not text. "balloon" adds a Float64Array of 1310720 × 8
  // bytes (about 10 MB) every 100 ms, which comes to about 100 MB a second. "hang" never returns,
  // which also stops the command polling.
  return R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>排行榜</title>
<style>html, body { margin: 0; height: 100%; background: #3366cc; }</style></head>
<body><script>
function report(kind, text) {
  var request = new XMLHttpRequest();
  request.open('POST', '/report', false);
  request.send(kind + '|' + text);
}
function call(envelope) { return serverJS(JSON.stringify(envelope)); }
function describe(value) { return typeof value + ':' + String(value); }
window.clientJS2 = function (message) { report('clientJS2', JSON.stringify(message)); };

report('loaded', location.href);
var runPath = call({c: 'sys', a: 'runpath'});
report('replies', [
  describe(call({c: 'sys', a: 'appname'})),
  describe(call({c: 'sys', a: 'getpid', data: {name: 'no-such-program-here'}})),
  describe(call({c: 'sys', a: 'exists', data: {path: runPath + 'config.ini'}})),
  describe(call({c: 'sys', a: 'exists', data: {path: '/no/such/path'}})),
  describe(call({c: 'window', a: 'no-such-action'})),
  describe(call({c: 'sys', a: 'writeini', data: {node: 'page', key: 'mark', value: '第一'}})),
  describe(call({c: 'sys', a: 'readini', data: {node: 'page', key: 'mark', value: 'none'}})),
].join(';'));
setTimeout(function () { console.error('page error on purpose'); }, 0);

// serverJS with random and malformed envelopes, each with the one reply it
// must get: false for what is no envelope, undefined for an envelope no
// table has. Seeded, so a failure comes back the same.
function fuzzServerJs(seed, rounds) {
  var state = seed;
  function next() {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state;
  }
  function pick(list) { return list[next() % list.length]; }
  var pieces = ['a', 'Z', '0', ' ', '"', '\\', "'", ':', ',', '{', '}', '[', ']', '排', '行',
                '\u0000', '\ud800', '\n', 'é', '😀'];
  function text(most) {
    var n = next() % (most + 1), s = '';
    for (var i = 0; i < n; i++) s += pick(pieces);
    return s;
  }
  function value(depth) {
    switch (next() % 7) {
      case 0: return null;
      case 1: return next() % 2 === 0;
      case 2: return (next() % 200001) - 100000;
      case 3: return text(20);
      case 4: {
        var list = [];
        for (var i = 0; depth < 4 && i < 3; i++) list.push(value(depth + 1));
        return list;
      }
      case 5: {
        var object = {};
        // An empty name is no member to the program's reader (it refuses
        // the text), so names have a letter.
        if (depth < 4) object['k' + text(5)] = value(depth + 1);
        return object;
      }
      default: return 1.5e300;
    }
  }
  var cases = [['', false]];
  var whole = JSON.stringify({c: 'rank', a: 'list', uid: '7', data: {k: [1, 2, 's'], n: null}});
  for (var i = 1; i < whole.length; i++) cases.push([whole.substring(0, i), false]);
  ['{:1}', '[1.2.3]', '[tru]', '{,}', '{"a":1,,"b":2}', '[1{}]', 'true ', '{"a":nul}', '[0x1F]',
   '{{', '[object Object]'].forEach(function (t) { cases.push([t, false]); });
  for (var r = 0; r < rounds; r++) {
    var envelope = {c: next() % 4 === 0 ? pick(['window', 'sys']) : 'x' + text(8),
                    a: 'zz' + text(8)};
    if (next() % 2) envelope.uid = text(5);
    if (next() % 2) envelope.notme = next() % 2 === 0;
    if (next() % 3) envelope.data = value(0);
    cases.push([JSON.stringify(envelope), undefined]);
  }
  cases.push([JSON.stringify({c: 'rank', a: 'big', data: new Array(1 << 20).join('x')}), undefined]);
  var ok = 0, first = '';
  function expect(argument, reply, wanted) {
    if (reply === wanted) ok++;
    else if (!first) first = String(argument).substring(0, 80) + ' -> ' + typeof reply + ':' + reply;
  }
  cases.forEach(function (c) { expect(c[0], serverJS(c[0]), c[1]); });
  // Arguments that are no text reach it as script turns them into text.
  [[undefined, false], [null, undefined], [123, undefined], [true, undefined], [{}, false],
   [[], false]].forEach(function (c) { expect(c[0], serverJS(c[0]), c[1]); });
  return ok + '/' + (cases.length + 6) + (first ? ' first: ' + first : '');
}

var hoard = [];
setInterval(function () {
  var request = new XMLHttpRequest();
  request.open('GET', '/command', false);
  request.send();
  var command = request.responseText;
  if (command === 'close') call({c: 'window', a: 'close'});
  if (command === 'fuzz') report('fuzz', fuzzServerJs(20261213, 3000));
  // A page that never comes back to its event loop.
  if (command === 'hang') for (;;) {}
  // A page that grows without end, about 100 MB a second, and stays
  // responsive meanwhile.
  if (command === 'balloon') {
    setInterval(function () {
      var block = new Float64Array(1310720);
      block.fill(hoard.length + 0.5);
      hoard.push(block);
    }, 100);
  }
  if (command.indexOf('go ') === 0) location.href = command.substring(3);
}, 200);
</script></body></html>
)html";
}

// The script of the page sent under a Content-Security-Policy. Such a page
// may reach nothing but the program, so it reports through serverJS itself:
// [policy] "replies" and "clientJS2" in config.ini.
inline std::string programPolicyScript() {
  // writeini replaces the key's value each time, so clientJS2 keeps every message in `seen` and
  // rewrites the whole list, letting the test look for both the error envelope and a later push.
  // The five replies run appname, getpid of a missing program, exists on the run folder's
  // config.ini, an unknown window action and a text that is no envelope. The test expects string,
  // number -1, true, undefined and false, in that order. The wrapping function keeps its helpers
  // out of the page's globals.
  return R"JS((function () {
  function call(envelope) { return serverJS(JSON.stringify(envelope)); }
  function describe(value) { return typeof value + ':' + String(value); }
  function note(key, value) {
    call({c: 'sys', a: 'writeini', data: {node: 'policy', key: key, value: value}});
  }
  var seen = [];
  window.clientJS2 = function (message) {
    seen.push(message.c + '/' + message.a + ' ' + JSON.stringify(message.data));
    note('clientJS2', JSON.stringify(seen));
  };
  note('replies', [
    describe(call({c: 'sys', a: 'appname'})),
    describe(call({c: 'sys', a: 'getpid', data: {name: 'no-such-program-here'}})),
    describe(call({c: 'sys', a: 'exists', data: {path: call({c: 'sys', a: 'runpath'}) + 'config.ini'}})),
    describe(call({c: 'window', a: 'no-such-action'})),
    describe(serverJS('not an envelope')),
  ].join(';'));
  setTimeout(function () { console.error('policy page error'); }, 0);
})();
)JS";
}

// With inlineScript false, the script is loaded as policy.js from the page's own origin, which
// lets it run under "default-src 'self'" without 'unsafe-inline'.
inline std::string programPolicyPage(bool inlineScript) {
  return std::string(R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>排行榜</title></head><body>)html") +
         (inlineScript ? "<script>" + programPolicyScript() + "</script>"
                       : "<script src=\"policy.js\"></script>") +
         "</body></html>\n";
}

}  // namespace orvane::testing

#pragma once
// The page the test server hands the program: a plain background in the
// colour the screenshot looks for, and a script that reports to the server
// what the program gives it.

#include <string>

namespace orvane::testing {

inline std::string programTestPage() {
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

var hoard = [];
setInterval(function () {
  var request = new XMLHttpRequest();
  request.open('GET', '/command', false);
  request.send();
  var command = request.responseText;
  if (command === 'close') call({c: 'window', a: 'close'});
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

inline std::string programPolicyPage(bool inlineScript) {
  return std::string(R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>排行榜</title></head><body>)html") +
         (inlineScript ? "<script>" + programPolicyScript() + "</script>"
                       : "<script src=\"policy.js\"></script>") +
         "</body></html>\n";
}

}  // namespace orvane::testing

/*
 * Builds the script the GTK view injects into each top-level document and prepares the program's
 * scripts for it. bootstrapScript joins head and tail into one self-running function. That
 * function wraps the console methods and listens for error and unhandledrejection events, posting
 * each to the kConsoleHandler handler. reportScript wraps an expression in that script's
 * orvaneReport, so whatever the page raises meanwhile is posted marked. pageFunctionCallOf splits
 * a script that is only name(argument), and originOf reduces a URI to scheme, host and port; none
 * of these functions shares state.
 */
#include "webview/page_bridge_gtk.h"

#include <glib.h>

#include <string_view>

#include "webview/glib_ptr_gtk.h"

namespace orvane::page_bridge {

namespace {

// Installed before any script of the page runs.
constexpr std::string_view kScriptHead = R"JS((function () {
  'use strict';
)JS";

// Closes the function kScriptHead opens, so neither half runs alone. defineProperty with only a
// value leaves orvaneReport non-writable and non-configurable, so the page cannot replace it;
// reporting and reportPromises are closure state shared by post, orvaneReport and the rejection
// listener.
constexpr std::string_view kScriptTail = R"JS(
  // While the program's report of a console message runs (see report
  // below), what the page raises is marked, so the program logs it without
  // reporting it again. Promises a report handler returned are remembered
  // for their rejections, which come after the report has returned.
  var reporting = 0;
  var reportPromises = typeof WeakSet === 'function' ? new WeakSet() : null;
  var post = function (level, text, source, line, stack, fromReport) {
    try {
      window.webkit.messageHandlers.orvaneConsole.postMessage({
        level: level, text: String(text), source: String(source || ''),
        line: Number(line) || 0, stack: String(stack || ''),
        duringReport: Boolean(fromReport) || reporting > 0
      });
    } catch (e) {}
  };
  Object.defineProperty(window, 'orvaneReport', {
    value: function (report) {
      reporting++;
      try {
        var result = report();
        if (reportPromises && result && (typeof result === 'object' ||
            typeof result === 'function') && typeof result.then === 'function') {
          reportPromises.add(result);
        }
      } catch (e) {
        // Told here, marked: the page's error event would come only after
        // this function had returned.
        post(3, e, e && e.sourceURL, e && e.line, e && e.stack);
      } finally {
        reporting--;
      }
    }
  });
  var show = function (value) {
    if (typeof value === 'string') return value;
    try {
      if (value instanceof Error) return String(value);
      var json = JSON.stringify(value);
      if (json !== undefined) return json;
    } catch (e) {}
    return String(value);
  };
  // Where a console call came from: the frame below our own wrapper, written
  // by the engine as "function@url:line:column".
  var caller = function (frames) {
    var frame = frames.length > 0 ? frames[0] : '';
    var at = frame.lastIndexOf('@');
    var place = /^(.*):(\d+):(\d+)$/.exec(at >= 0 ? frame.substring(at + 1) : frame);
    return place ? {source: place[1], line: Number(place[2])} : {source: '', line: 0};
  };
  var levels = {log: 1, warn: 2, error: 3, debug: 4, info: 5};
  Object.keys(levels).forEach(function (name) {
    var original = console[name];
    console[name] = function () {
      var text = Array.prototype.map.call(arguments, show).join(' ');
      var frames = String(new Error().stack || '').split('\n').slice(1);
      var from = caller(frames);
      post(levels[name], text, from.source, from.line, frames.join('\n'));
      if (typeof original === 'function') return original.apply(console, arguments);
    };
  });
  window.addEventListener('error', function (event) {
    post(3, event.message, event.filename, event.lineno, event.error && event.error.stack);
  });
  window.addEventListener('unhandledrejection', function (event) {
    var reason = event.reason;
    var fromReport = reportPromises !== null && reportPromises.has(event.promise);
    post(3, 'Unhandled promise rejection: ' + show(reason), '', 0, reason && reason.stack,
         fromReport);
  });
})();
)JS";

}  // namespace

// ASCII letters, '_' and '$' are allowed anywhere and digits only after the first character: "_a1"
// and "$" pass, while "1a", "a.b", the empty name and any non-ASCII byte fail.
bool isFunctionName(const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

std::string bootstrapScript() {
  std::string script(kScriptHead);
  script += kScriptTail;
  return script;
}

std::string reportScript(const std::string& script) {
  // The expression follows return inside a function, so it must be a single expression;
  // orvaneReport then calls it inside its reporting count and sees any promise it gives back.
  return "window.orvaneReport(function () { return " + script + "; });";
}

std::optional<PageFunctionCall> pageFunctionCallOf(std::string_view script) {
  // For f({"a":1}) the bracket is at 1, so name is "f" and the argument starts at 2 and runs size
  // - open - 2 = 7 characters, {"a":1}, dropping both brackets; a script must end in ')', so
  // "f(1);" gives nothing.
  const auto open = script.find('(');
  if (open == std::string_view::npos || script.empty() || script.back() != ')') return std::nullopt;
  std::string name(script.substr(0, open));
  // Everything before the bracket must be one identifier, which rules out "a.b(1)", " f(1)" and
  // "(1)".
  if (!isFunctionName(name)) return std::nullopt;
  return PageFunctionCall{std::move(name),
                          std::string(script.substr(open + 1, script.size() - open - 2))};
}

std::string originOf(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  struct Unref {
    void operator()(GUri* u) const { g_uri_unref(u); }
  };
  const std::unique_ptr<GUri, Unref> owner(parsed);
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  // data: and about: URIs carry no host, and an empty host counts as none, so both give the empty,
  // opaque origin.
  if (scheme == nullptr || host == nullptr || *host == '\0') return {};
  const GCharPtr lowerScheme(g_ascii_strdown(scheme, -1));
  const GCharPtr lowerHost(g_ascii_strdown(host, -1));
  const std::string s = lowerScheme.get();
  int port = g_uri_get_port(parsed);
  // Only these four schemes get a default; any other scheme without an explicit port is written
  // with no port at all.
  if (port < 0) {
    if (s == "http" || s == "ws") port = 80;
    if (s == "https" || s == "wss") port = 443;
  }
  std::string h = lowerHost.get();
  // GLib returns an IPv6 literal without its brackets and a host name holds no colon, so a colon
  // marks the literal to rewrap.
  if (h.find(':') != std::string::npos) h = "[" + h + "]";
  return port < 0 ? s + "://" + h : s + "://" + h + ":" + std::to_string(port);
}

}  // namespace orvane::page_bridge

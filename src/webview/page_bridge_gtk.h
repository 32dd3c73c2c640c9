#pragma once
// The page side of the GTK web view's bridge that is not the extension's
// (page_extension_gtk.h): a script injected at document start in the top
// frame reports console messages and uncaught errors to a script message
// handler, marking those raised while the program's own report of an earlier
// one runs, and the program's scripts that only call a page function are told
// apart, so that they can go to the page without a script of their own.

#include <optional>
#include <string>
#include <string_view>

namespace orvane::page_bridge {

// The script message handler that receives console messages.
inline constexpr const char* kConsoleHandler = "orvaneConsole";

// A bound function's name must be a plain script identifier.
bool isFunctionName(const std::string& name);

// The script injected into every top-level document.
std::string bootstrapScript();

// `script` (an expression, the program's report of a console message) run
// through the injected script's report function, which marks what the page
// raises meanwhile.
std::string reportScript(const std::string& script);

// A script that is nothing but name(argument): a page function's name and
// the text between the first opening and the last closing bracket.
struct PageFunctionCall {
  std::string name;
  std::string argument;
};
std::optional<PageFunctionCall> pageFunctionCallOf(std::string_view script);

// "scheme://host:port" of an absolute URI or of an Origin header, with the
// scheme's default port written out (http 80, https 443) and an IPv6 host in
// brackets; empty for an opaque origin ("null", data:, about:) or text that
// is not a URI with a host.
std::string originOf(const std::string& uri);

}  // namespace orvane::page_bridge

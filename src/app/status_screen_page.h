#pragma once
// The status screen's document: one HTML text the program carries, so it
// shows with no network at all, filled with what the screen says. Both
// clients load the same text into their web view (WebView::loadHtml).
//
// Drawn for a room: large type on a flat dark ground from edge to edge (the
// main window is transparent, so the document paints every pixel), a clock
// that ticks so that a frozen screen shows as one, and the facts a
// technician needs at the wall. It defines a clientJS2 that does nothing, so
// pushes that arrive while it is up end there quietly, and its content
// policy lets it reach nothing, the program's page functions included.

#include <string>
#include <string_view>

namespace orvane {

// The screen's flat ground, 0xRRGGBB: it covers most of the screen, so a
// screenshot tells the status screen from the board and from the desktop.
inline constexpr unsigned kStatusScreenGround = 0x0d1530;

struct StatusScreenFacts {
  std::string productName;  // the caption the program is known by
  std::string pageUrl;      // the page it is trying to load
  int attempts = 0;         // failed loads since the page was last shown
  std::string lastAttempt;  // local time of the latest one
  std::string reason;       // why it failed, as the engine put it
  std::string machineName;
  std::string version;
};

// The document with every fact in place, each escaped for HTML text.
std::string statusScreenHtml(const StatusScreenFacts& facts);

// `text` safe inside HTML element text and quoted attribute values: & < > "
// and ' as character references, NUL (which would end the text for an
// engine that takes it as a C string) as U+FFFD.
std::string escapeHtml(std::string_view text);

}  // namespace orvane

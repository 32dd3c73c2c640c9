#pragma once
// When the wall shows the program's status screen (status_screen_page.h)
// instead of the server's page, so that it never shows the desktop through
// the transparent main window.
//
// A failed load of the page puts the screen up, and every further failure
// brings its figures up to date (each failure loads the screen afresh: no
// script of the program has to find its way into it). A page whose process
// died is replaced by the screen at once, in a new process; the retry that
// brings the page back comes from the push channel, which is told of the
// same events. A cancelled load changes nothing: a newer load took its place,
// or what was shown stays. The page, once it loads, replaces the screen.
//
// The screen's own loads never reach the loading-finished handler
// (WebView::loadHtml), so nothing takes it for the page: it does not start
// the push channel and is not logged as the page loaded.
//
// Everything here runs on the UI thread. The screen is loaded from the UI
// thread's queue, after the engine's event that called for it has returned.

#include <memory>
#include <string>

#include "log/log_clock.h"

namespace orvane {

class UiThread;
class WebView;

// What the screen says about this machine and this program.
struct StatusScreenIdentity {
  std::string productName;
  std::string pageUrl;
  std::string machineName;
  std::string version;
};

class StatusScreen {
 public:
  StatusScreen(WebView& view, UiThread& ui, StatusScreenIdentity identity,
               LogClock clock = systemLocalTime);
  StatusScreen(const StatusScreen&) = delete;
  StatusScreen& operator=(const StatusScreen&) = delete;

  // The page's loading-finished event (result and reason as the view gives
  // them).
  void onPageLoadFinished(int result, const std::string& reason);
  // The page's process died.
  void onPageProcessGone(const std::string& reason);

  // The screen is what the view was last asked to show, and no page has
  // loaded since.
  bool isUp() const;
  // Failed loads (and dead page processes) since the page last loaded.
  int attempts() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// "YYYY-MM-DD HH:MM:SS".
std::string localTimeText(const LocalTime& time);

}  // namespace orvane

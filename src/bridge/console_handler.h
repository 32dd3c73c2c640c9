#pragma once
// The page's console as the program sees it: errors and above go to the day
// log and back to the page's clientJS2 as a "sys"/"error" envelope.
//
// A page that has no clientJS2, or whose clientJS2 itself logs an error, would
// answer every report with a new error. So a message raised while the page
// runs a report is logged but not reported again: the view marks it
// (ConsoleMessage::duringReport), or, on an engine that runs the report
// inside the call, it arrives while this handler is still making the report.
// Every other message is reported, however many come at once.

#include <memory>

#include "bridge/bridge_context.h"
#include "webview/web_view.h"

namespace orvane {

class ConsoleHandler {
 public:
  ConsoleHandler(WebView& view, LogSink log);

  // UI thread.
  void handle(const ConsoleMessage& message);

  // Gives the view this handler.
  void install();

 private:
  struct State {
    WebView& view;
    LogSink log;
    bool reporting = false;  // inside runReportScript
  };
  static void handle(const std::shared_ptr<State>& state, const ConsoleMessage& message);

  // Shared with the view's handler and with the reports in delivery.
  std::shared_ptr<State> state_;
};

}  // namespace orvane

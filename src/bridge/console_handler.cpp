/*
 * Logs the page's console messages above the ignored level and reports each one back to the page,
 * except one raised during a report. The installed handler holds the shared state, so that state
 * outlives this object.
 */
#include "bridge/console_handler.h"

#include <utility>

#include "bridge/console_report.h"

namespace orvane {

ConsoleHandler::ConsoleHandler(WebView& view, LogSink log)
    : state_(std::make_shared<State>(State{view, std::move(log), false})) {}

void ConsoleHandler::handle(const ConsoleMessage& message) { handle(state_, message); }

void ConsoleHandler::install() {
  state_->view.setConsoleHandler(
      [state = state_](const ConsoleMessage& message) { handle(state, message); });
}

void ConsoleHandler::handle(const std::shared_ptr<State>& state, const ConsoleMessage& message) {
  if (message.level <= kHighestIgnoredConsoleLevel) return;
  if (state->log) state->log("控制台消息", consoleLogMessage(message));
  if (message.duringReport || state->reporting) return;

  // The guard clears the flag even when the report throws, so later messages still get reported.
  struct Reporting {
    bool& flag;
    explicit Reporting(bool& f) : flag(f) { flag = true; }
    ~Reporting() { flag = false; }
  } reporting(state->reporting);
  state->view.runReportScript(pageCallScript(consoleReportEnvelope(message)));
}

}  // namespace orvane

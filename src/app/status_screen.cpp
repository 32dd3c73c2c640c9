#include "app/status_screen.h"

#include <cstdio>
#include <utility>

#include "app/status_screen_page.h"
#include "bridge/ui_thread.h"
#include "webview/web_view.h"

namespace orvane {

struct StatusScreen::State {
  State(WebView& v, UiThread& u, StatusScreenIdentity i, LogClock c)
      : view(v), ui(u), identity(std::move(i)), clock(std::move(c)) {}

  WebView& view;
  UiThread& ui;
  StatusScreenIdentity identity;
  LogClock clock;

  int attempts = 0;
  std::string lastAttempt;
  std::string reason;
  bool up = false;
  // A show is queued on the UI thread, and still wanted.
  bool queued = false;
  bool wanted = false;
  // The screen was put up again for a dead process since the page's last
  // loading-finished event: the process that died may be the screen's own,
  // and one that cannot live must not be remade in a loop. The next failed
  // load (a few seconds later) puts it up again.
  bool remadeForDeadProcess = false;
};

namespace {

using State = StatusScreen::State;

void showNow(State& s) {
  StatusScreenFacts facts;
  facts.productName = s.identity.productName;
  facts.pageUrl = s.identity.pageUrl;
  facts.attempts = s.attempts;
  facts.lastAttempt = s.lastAttempt;
  facts.reason = s.reason;
  facts.machineName = s.identity.machineName;
  facts.version = s.identity.version;
  // No base address: the document has no origin, so the page functions
  // refuse it whatever it does.
  s.view.loadHtml(statusScreenHtml(facts), {});
  s.up = true;
}

void requestShow(const std::shared_ptr<State>& state) {
  State& s = *state;
  s.wanted = true;
  if (s.queued) return;  // the queued show takes the latest figures
  s.queued = s.ui.post([weak = std::weak_ptr<State>(state)] {
    const auto held = weak.lock();
    if (!held) return;
    held->queued = false;
    if (std::exchange(held->wanted, false)) showNow(*held);
  });
}

void recordFailure(State& s, const std::string& reason) {
  ++s.attempts;
  s.lastAttempt = s.clock ? localTimeText(s.clock()) : std::string();
  s.reason = reason;
}

}  // namespace

StatusScreen::StatusScreen(WebView& view, UiThread& ui, StatusScreenIdentity identity,
                           LogClock clock)
    : state_(std::make_shared<State>(view, ui, std::move(identity), std::move(clock))) {}

void StatusScreen::onPageLoadFinished(int result, const std::string& reason) {
  State& s = *state_;
  s.remadeForDeadProcess = false;
  switch (result) {
    case kLoadSucceeded:
      // The page is shown; a show still queued would cover it.
      s.attempts = 0;
      s.up = false;
      s.wanted = false;
      return;
    case kLoadCancelled:
      return;
    default:
      recordFailure(s, reason);
      requestShow(state_);
  }
}

void StatusScreen::onPageProcessGone(const std::string& reason) {
  State& s = *state_;
  recordFailure(s, "页面进程结束: " + reason);
  if (s.up) {
    if (s.remadeForDeadProcess) return;
    s.remadeForDeadProcess = true;
  }
  requestShow(state_);
}

bool StatusScreen::isUp() const { return state_->up; }

int StatusScreen::attempts() const { return state_->attempts; }

std::string localTimeText(const LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

}  // namespace orvane

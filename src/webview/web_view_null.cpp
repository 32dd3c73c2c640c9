/*
 * Implements the engineless view: bind and unbind track one window, each request is appended to a
 * public record, and the page-side methods call whichever handler is set, doing nothing when none
 * is. Scripts are stored under a mutex so other threads can read them through scripts(); a
 * runScriptThen callback runs at once or waits in unfinished_ until finishScripts.
 */
#include "webview/web_view_null.h"

#include <utility>

#include "webview/main_window.h"

namespace orvane {

bool NullWebView::bind(MainWindow& window, bool transparentView) {
  // Refuses while already bound, for a destroyed window, or when a test set bindResult false;
  // bindCount counts successful binds only.
  if (bound_ || window.isDestroyed() || !bindResult) return false;
  bound_ = true;
  boundWindow = &window;
  transparent = transparentView;
  ++bindCount;
  return true;
}

void NullWebView::unbind() {
  // Every handler and bound function is forgotten, so page-side calls after unbind reach nothing
  // until set again.
  bound_ = false;
  boundWindow = nullptr;
  console_ = nullptr;
  loadFinished_ = nullptr;
  rightDoubleClick_ = nullptr;
  processGone_ = nullptr;
  pageGuard_ = nullptr;
  functions_.clear();
  // The scripts still running are dropped with the page.
  finishScripts();
}

void NullWebView::bindFunction(const std::string& name, NativeFunction function) {
  functions_[name] = std::move(function);
}

void NullWebView::load(const std::string& url) { loadedUrls.push_back(url); }

void NullWebView::loadHtml(const std::string& html, const std::string& baseUrl) {
  loadedHtml.push_back({html, baseUrl});
}

void NullWebView::runScript(const std::string& script) {
  {
    std::lock_guard lock(scriptsMutex_);
    scripts_.push_back(script);
  }
  // Called outside the lock, so an onScript that runs another script does not block on
  // scriptsMutex_.
  if (onScript) onScript(script);
}

void NullWebView::runScriptThen(const std::string& script, ScriptFinished finished) {
  runScript(script);
  if (!finished) return;
  if (deferScriptFinish) {
    unfinished_.push_back(std::move(finished));
  } else {
    finished();
  }
}

void NullWebView::finishScripts() {
  std::vector<ScriptFinished> held;
  // Swapping first means a callback that holds a new one adds it to the emptied list rather than
  // the one being walked.
  held.swap(unfinished_);
  for (auto& finished : held) finished();
}

std::vector<std::string> NullWebView::scripts() const {
  std::lock_guard lock(scriptsMutex_);
  return scripts_;
}

ScriptValue NullWebView::callFunction(const std::string& name, const ScriptCall& call) {
  const auto it = functions_.find(name);
  // An unknown name or an empty function yields undefined, as a page calling a missing binding
  // would see.
  if (it == functions_.end() || !it->second) return ScriptUndefined{};
  return it->second(call);
}

void NullWebView::emitConsole(const ConsoleMessage& message) {
  if (console_) console_(message);
}

void NullWebView::finishLoad(int result, const std::string& reason) {
  if (loadFinished_) loadFinished_(result, reason);
}

void NullWebView::rightDoubleClick() {
  if (rightDoubleClick_) rightDoubleClick_();
}

void NullWebView::processGone(const std::string& reason) {
  if (processGone_) processGone_(reason);
}

void NullWebView::guardEndsPage(const PageGuardEvent& event, const std::string& reason) {
  if (pageGuard_) pageGuard_(event);
  processGone(reason);
}

}  // namespace orvane

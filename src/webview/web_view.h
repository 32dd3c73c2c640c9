#pragma once
// What the program asks of the page engine. One implementation per engine
// (WebKitGTK, wke) and a recording null view for tests. Every method runs on
// the UI thread, except waitForScriptCapacity.

#include <chrono>
#include <functional>
#include <string>

#include "webview/script_value.h"

namespace orvane {

class MainWindow;

// Engine console levels: log 1, warning 2, error 3, debug 4, info 5.
struct ConsoleMessage {
  int level = 0;
  std::string message;
  std::string sourceName;
  unsigned line = 0;
  std::string stackTrace;
  // Raised while the page ran the program's report of an earlier message
  // (runReportScript): logged, but not reported again.
  bool duringReport = false;
};

// Loading-finished results.
enum LoadResult : int { kLoadSucceeded = 0, kLoadFailed = 1, kLoadCancelled = 2 };

// Guards against a page that hangs or grows without end: each ends the
// page's process, and the page comes back as after any other end of it.
struct PageGuards {
  // How long the page's process may stay unresponsive; zero: for ever.
  std::chrono::seconds hangLimit{0};
  // Megabytes the page's process may use; zero: no limit of ours.
  unsigned memoryLimitMb = 0;
  bool operator==(const PageGuards&) const = default;
};

// What a guard did, and its figure.
struct PageGuardEvent {
  enum class Kind {
    Hung,        // figure: the seconds the process had been unresponsive
    OverMemory,  // figure: the limit it went over, in megabytes
  };
  Kind kind = Kind::Hung;
  long long figure = 0;
};

class WebView {
 public:
  using ConsoleHandler = std::function<void(const ConsoleMessage&)>;
  using LoadFinishedHandler = std::function<void(int result, const std::string& reason)>;
  using NativeFunction = std::function<ScriptValue(const ScriptCall&)>;
  using GestureHandler = std::function<void()>;
  // Reason text is the engine's description of why its page process ended.
  using ProcessGoneHandler = std::function<void(const std::string& reason)>;
  using ScriptFinished = std::function<void()>;
  using PageGuardHandler = std::function<void(const PageGuardEvent&)>;

  virtual ~WebView() = default;

  // Creates the view inside the window; false when already bound, when the
  // window is gone, or when no view can be made.
  virtual bool bind(MainWindow& window, bool transparent) = 0;
  virtual void unbind() = 0;
  virtual bool isBound() const = 0;

  virtual void setLocalStoragePath(const std::string& directory) = 0;
  virtual void setConsoleHandler(ConsoleHandler handler) = 0;
  // A global page function of one argument that runs `function` synchronously.
  virtual void bindFunction(const std::string& name, NativeFunction function) = 0;
  virtual void setLoadFinishedHandler(LoadFinishedHandler handler) = 0;
  virtual void setRightDoubleClickHandler(GestureHandler handler) = 0;
  virtual void setProcessGoneHandler(ProcessGoneHandler handler) = 0;
  // Guards the page's process; `handler` hears what a guard did before the
  // process-gone handler hears that the process ended. Kept across bindings.
  // An engine without a process of the page's own has nothing to guard
  // this way, and ignores them.
  virtual void setPageGuards(const PageGuards& guards, PageGuardHandler handler) {
    (void)guards;
    (void)handler;
  }

  virtual void load(const std::string& url) = 0;
  // Shows a document the program carries itself, given whole as HTML text
  // (UTF-8), in place of whatever the view shows: the screen the program
  // puts up while the server's page cannot be shown. It needs no network,
  // and a view whose page process has died shows it in a new one.
  //
  // `baseUrl` is the address the document takes as its own: its origin, and
  // what relative addresses in it resolve against. Empty gives it none
  // (about:blank, an opaque origin): bound functions called from it then
  // carry no origin, which "serverJS" refuses. It must not be an address the
  // program loads with load(), since the view tells the two kinds of load
  // apart by their addresses (or by which one it started last).
  //
  // The loading-finished handler never hears of this load: not its success,
  // not its failure, not its being cancelled by a later load(). A page loaded
  // with load() afterwards replaces the document once it has loaded far
  // enough to draw, and is reported as usual. Scripts given with runScript
  // run in whichever document is shown, this one included.
  virtual void loadHtml(const std::string& html, const std::string& baseUrl) = 0;
  // Queues a script to the page; scripts run in the order they were given.
  virtual void runScript(const std::string& script) = 0;
  // As runScript; `finished` then runs on the UI thread once the page has run
  // the script, whatever its outcome, or once the view has dropped it
  // (unbound, page gone). It runs exactly once. Anything the page reported
  // while running the script (console messages, errors) has reached the
  // console handler before it. An engine that runs scripts inside the call
  // may call it before returning.
  virtual void runScriptThen(const std::string& script, ScriptFinished finished) = 0;
  // Runs the script that reports a console message back to the page. What
  // the page raises while that script runs (a missing or failing clientJS2)
  // reaches the console handler marked duringReport, so a broken handler
  // cannot turn one error into reports without end. Engines that run
  // scripts inside the call need not mark anything: such a message comes
  // while the console handler is still inside its own report.
  virtual void runReportScript(const std::string& script) { runScript(script); }
  // Called by other threads before they hand a script over: blocks while too
  // many scripts are still running in the page, so a slow page holds its
  // senders back instead of growing a queue. False when it gave up (teardown
  // or time-out); the caller then drops the script.
  virtual bool waitForScriptCapacity(std::chrono::milliseconds timeout) = 0;

  virtual void moveToCenter() = 0;
  virtual void setResizable(bool resizable) = 0;
  virtual void setMinTrackSize(int width, int height) = 0;
  virtual void setMaxTrackSize(int width, int height) = 0;
  // inspectorPage is the wke engine's developer-tools page; engines with
  // their own inspector ignore it.
  virtual void showDevTools(const std::string& inspectorPage) = 0;
};

}  // namespace orvane

#pragma once
// The web view of the Windows client: one view of the wke engine (node.dll
// from the run folder) bound to the existing main window. The window is
// subclassed so that its messages reach the engine (web_view_window_win.h);
// the engine paints into its own device context, which is copied to the
// window, through UpdateLayeredWindow with per-pixel alpha when the view is
// transparent. Scripts run inside the call that hands them over, so the
// page has run a script when runScript returns.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/bridge_context.h"
#include "webview/web_view.h"
#include "webview/wke_api_win.h"

namespace orvane {

class WkeWebView final : public WebView {
 public:
  // `enginePath`: the engine DLL (the run folder's node.dll). `log` gets the
  // one line that says what is missing when the engine cannot be loaded.
  WkeWebView(std::string enginePath, LogSink log);
  ~WkeWebView() override;
  WkeWebView(const WkeWebView&) = delete;
  WkeWebView& operator=(const WkeWebView&) = delete;

  // `window` must be the Win32 main window (a WinWindowHost). Starts the
  // engine once per process. False also when the engine cannot be loaded
  // (engineMissing() then tells) or when another view holds the window.
  bool bind(MainWindow& window, bool transparent) override;
  void unbind() override;
  bool isBound() const override;

  // Process-wide in the engine.
  void setLocalStoragePath(const std::string& directory) override;
  void setConsoleHandler(ConsoleHandler handler) override;
  // Bound with the engine once per name and process, before the first load
  // (the engine takes bindings only then); the function itself may change.
  void bindFunction(const std::string& name, NativeFunction function) override;
  void setLoadFinishedHandler(LoadFinishedHandler handler) override;
  void setRightDoubleClickHandler(GestureHandler handler) override;
  // The engine runs the page in this process: no page process can end on
  // its own, so the handler is kept and never called.
  void setProcessGoneHandler(ProcessGoneHandler handler) override;

  void load(const std::string& url) override;
  // wkeLoadHTMLW; with a base address, wkeLoadHtmlWithBaseUrl where the
  // engine has it (else the document goes without its base). Its
  // loading-finished event is told from the page's by which was asked for
  // last and by the address the event carries.
  void loadHtml(const std::string& html, const std::string& baseUrl) override;
  void runScript(const std::string& script) override;
  void runScriptThen(const std::string& script, ScriptFinished finished) override;
  // A script runs inside the hand-over that carries it, so there is room
  // whenever the view is bound; a sender waiting for the UI thread is held
  // back by the hand-over itself.
  bool waitForScriptCapacity(std::chrono::milliseconds timeout) override;

  // The engine's wkeMoveToCenter moves only windows the engine made: the
  // host window is centred on the work area of its monitor here.
  void moveToCenter() override;
  void setResizable(bool resizable) override;
  void setMinTrackSize(int width, int height) override;
  void setMaxTrackSize(int width, int height) override;
  void showDevTools(const std::string& inspectorPage) override;

  // True when the last bind failed because the engine could not be loaded.
  bool engineMissing() const;
  // The engine's view, for tests; null while unbound.
  wke::View engineView() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace orvane

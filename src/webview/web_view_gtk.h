#pragma once
// The web view of the GTK client: a WebKitGTK 4.1 view filling the main
// window. The page's synchronous functions reach the program through the
// program's extension in the page's process and a private channel
// (page_extension_gtk.h, page_channel.h); its console and its errors through
// an injected script (page_bridge_gtk.h). Scripts from the program run
// asynchronously in the order given, with a bounded number in flight; those
// that only call a page function with a JSON argument go to the extension,
// which calls it without compiling a script. Such calls travel in batches:
// while the page's process works through one, those handed over meanwhile
// wait in the view and go together next (before any other script or load).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "webview/web_view.h"

typedef struct _WebKitWebView WebKitWebView;

namespace orvane {

class GtkWebView final : public WebView {
 public:
  // Scripts the page may have in flight before senders are held back.
  static constexpr int kScriptWindow = 64;

  // The extension's folder: "web-extension" beside the running executable.
  static std::string defaultExtensionDirectory();

  GtkWebView();
  // The page processes load the extension from `extensionDirectory`; every
  // shared library in it is loaded, so it holds the extension alone.
  explicit GtkWebView(std::string extensionDirectory);
  ~GtkWebView() override;
  GtkWebView(const GtkWebView&) = delete;
  GtkWebView& operator=(const GtkWebView&) = delete;

  // `window` must be the GTK main window (a GtkWindowHost). Transparent gives
  // the window an RGBA visual and the page a transparent background.
  bool bind(MainWindow& window, bool transparent) override;
  void unbind() override;
  bool isBound() const override;

  // The folder under which the engine keeps local storage (its base data
  // folder). The engine takes it when the view is made: set after bind, it
  // remakes the view, which costs nothing before the first load.
  void setLocalStoragePath(const std::string& directory) override;
  void setConsoleHandler(ConsoleHandler handler) override;
  // Takes effect from the next document loaded. `name` must be a script
  // identifier; other names are ignored. The function is the top frame's
  // alone; a call tells the function the origin of the top frame's document.
  void bindFunction(const std::string& name, NativeFunction function) override;
  void setLoadFinishedHandler(LoadFinishedHandler handler) override;
  void setRightDoubleClickHandler(GestureHandler handler) override;
  void setProcessGoneHandler(ProcessGoneHandler handler) override;
  // A heartbeat script, one a second, finds a page whose process has not
  // come back to its event loop for the hang limit; the process is then
  // ended. The memory limit goes to the engine's memory-pressure handling,
  // which ends the process above it; it takes effect when the engine view is
  // made (set while bound, it remakes the view and loads its page again).
  void setPageGuards(const PageGuards& guards, PageGuardHandler handler) override;

  void load(const std::string& url) override;
  // The text goes to the engine up to its first NUL, if it has one.
  void loadHtml(const std::string& html, const std::string& baseUrl) override;
  // For a transparent view: the opaque colour (0xRRGGBB) it shows where
  // nothing is drawn, from the moment its page process dies or the
  // program's own document is asked for (loadHtml) until a page loaded with
  // load() has finished loading; so the desktop does not show through while
  // a new page process starts. Without one the view stays transparent.
  void setBlankGround(std::uint32_t rgb);
  // An uncaught exception of the script reaches the console handler as an
  // error (level 3) through the page's error event, before `finished` runs.
  void runScript(const std::string& script) override;
  void runScriptThen(const std::string& script, ScriptFinished finished) override;
  void runReportScript(const std::string& script) override;
  bool waitForScriptCapacity(std::chrono::milliseconds timeout) override;

  void moveToCenter() override;
  void setResizable(bool resizable) override;
  void setMinTrackSize(int width, int height) override;
  void setMaxTrackSize(int width, int height) override;
  void showDevTools(const std::string& inspectorPage) override;

  // The engine's view, for tests and diagnostics; null while unbound.
  WebKitWebView* webKitView() const;
  // Scripts handed to the page and not finished yet.
  int scriptsInFlight() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace orvane

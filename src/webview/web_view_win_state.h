#pragma once
// What the wke web view keeps, shared by its two halves: the view object
// (web_view_win.cpp) and the window glue (web_view_window_win.cpp). Private
// to this folder.

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "webview/web_view_win.h"
#include "webview/window_grips.h"
#include "webview/wke_engine_win.h"

namespace orvane {

// The host window's property that names its web view.
inline constexpr const wchar_t* kWebViewProperty = L"wkeEThis";

struct WkeWebView::State : std::enable_shared_from_this<WkeWebView::State> {
  std::string enginePath;
  LogSink log;
  std::shared_ptr<const wke::Engine> engine;
  bool engineMissing = false;

  // Kept across bindings.
  std::string storageDirectory;
  bool resizable = false;
  TrackSize minTrack;
  TrackSize maxTrack;

  // Released by unbind.
  ConsoleHandler console;
  LoadFinishedHandler loadFinished;
  GestureHandler rightDoubleClick;
  ProcessGoneHandler processGone;
  std::map<std::string, NativeFunction> functions;

  // The program's own document (loadHtml) was asked for after the last
  // page (load), and the address its loading-finished event carries: that
  // event is not the page's.
  bool programDocumentLast = false;
  std::string programDocumentAddress;

  // The binding; other threads read only `bound`.
  std::atomic<bool> bound{false};
  HWND window = nullptr;
  wke::View view = nullptr;
  WNDPROC previous = nullptr;

  const wke::Api& api() const { return engine->api; }
};

// Gives the window back as it was (its procedure, no property) and ends the
// engine's view; then drops the handlers. Safe when unbound.
void unbindState(WkeWebView::State& state);

}  // namespace orvane

#pragma once
// The window glue of the wke web view: the subclassed host window's message
// handling, the copy of the engine's drawing onto the window, the Tab key
// hook, and the edge grips and size bounds of a borderless window.

#include <windows.h>

#include "webview/web_view_win.h"
#include "webview/wke_api_win.h"

namespace orvane {

namespace wke_window {

// The window procedure the host window is subclassed with: the property's
// web view handles the message, a window without one gets the default.
LRESULT CALLBACK subclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The engine's paint-updated handler; its parameter is the host window.
void ORVANE_WKE_CALL paintUpdated(wke::View view, void* window, HDC dc, int x, int y, int width,
                                  int height);

// Lets Tab reach the page from loops that would keep it for themselves.
// Installed once per process, on the thread that starts the engine.
void installTabKeyHook();

// The grip under a WM_NCHITTEST point (screen coordinates in lParam).
LRESULT hitTestBorder(HWND window, LPARAM lParam);

// Applies the tracking sizes that apply; false when something was applied.
bool applyMinMaxInfo(const WkeWebView::State& state, MINMAXINFO& info);

}  // namespace wke_window

}  // namespace orvane

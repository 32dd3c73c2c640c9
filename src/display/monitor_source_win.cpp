/*
 * Lists monitors through EnumDisplayMonitors, each with its rectangle and its device name from
 * GetMonitorInfoW, and learns of layout changes from the WM_DISPLAYCHANGE broadcast sent to a
 * hidden top-level window. The constructor stores this object in the window's user data, where the
 * window procedure finds it to run the changed handler. The destructor clears it before destroying
 * the window, so a message arriving in between goes to DefWindowProcW. monitors() and
 * monitorNames() each enumerate anew, so their orders match only while the layout holds still.
 */
#include "display/monitor_source_win.h"

#include <exception>
#include <utility>

#include "sys/wide_text_win.h"

namespace orvane {

namespace {

constexpr const wchar_t* kWindowClass = L"OrvaneMonitorChanges";

struct Found {
  MonitorRect rect;
  std::string name;
};

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT rect, LPARAM data) {
  // Without a device context and a clipping rectangle the system gives the
  // monitor's whole rectangle in virtual-screen coordinates.
  auto* list = reinterpret_cast<std::vector<Found>*>(data);
  if (rect == nullptr) return TRUE;
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  std::string name;
  // szDevice is a fixed wide buffer, read up to CCHDEVICENAME; if GetMonitorInfoW fails, the
  // monitor is still listed, with an empty name.
  if (GetMonitorInfoW(monitor, &info)) name = text::fromWideBuffer(info.szDevice, CCHDEVICENAME);
  list->push_back({{rect->left, rect->top, rect->right, rect->bottom}, std::move(name)});
  return TRUE;
}

std::vector<Found> enumerate() {
  std::vector<Found> found;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

WinMonitorSource::WinMonitorSource() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  // For a second object the class is already registered, so this call fails and the window is made
  // from the existing class.
  RegisterClassExW(&windowClass);
  // Top-level and never shown: a message-only window would miss the
  // broadcast.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_ != nullptr)
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinMonitorSource::~WinMonitorSource() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

std::vector<MonitorRect> WinMonitorSource::monitors() const {
  std::vector<MonitorRect> rects;
  for (const Found& monitor : enumerate()) rects.push_back(monitor.rect);
  return rects;
}

std::vector<std::string> WinMonitorSource::monitorNames() const {
  std::vector<std::string> names;
  for (const Found& monitor : enumerate()) names.push_back(monitor.name);
  return names;
}

void WinMonitorSource::setChangedHandler(std::function<void()> handler) {
  changed_ = std::move(handler);
}

LRESULT CALLBACK WinMonitorSource::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
  auto* self = reinterpret_cast<WinMonitorSource*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == WM_DISPLAYCHANGE) {
    if (self->changed_) {
      // A copy: the handler may replace itself while it runs.
      const auto handler = self->changed_;
      try {
        handler();
      } catch (...) {
        // Nothing may unwind through the system's frames.
        std::terminate();
      }
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace orvane
